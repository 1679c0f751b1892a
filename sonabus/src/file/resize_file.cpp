#include "file/resize_file.h"

#include <unistd.h>

#include "fileio/open.h"
#include "fileio/write.h"

namespace velmora::sonabus {

bool Resize(const char* fileName, int32_t newSize) {
  // Only a regular file: a FIFO or a device cannot be resized and could block the open.
  fileio::UniqueFd fd = fileio::OpenRegularFd(fileName ? fileName : "", fileio::Access::kReadWrite);
  if (!fd) return false;
  // A negative size changes nothing; a length that cannot be set (a file-size limit, a
  // full disk for the metadata) is a failure, not a success.
  if (newSize >= 0 && ftruncate(fd.get(), newSize) != 0) return false;
  return fileio::CloseChecked(fd);
}

}  // namespace velmora::sonabus

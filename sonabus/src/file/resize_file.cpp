#include "file/resize_file.h"

#include <unistd.h>

#include "wav/file_handle.h"

namespace sonabus {

bool Resize(const char* fileName, int32_t newSize) {
  FileHandle f = OpenFile(fileName, "r+b");
  if (!f) return false;
  // Whether the length could be set is not reported (a negative size changes nothing).
  if (newSize >= 0) (void)!ftruncate(fileno(f.get()), newSize);
  return true;
}

}  // namespace sonabus

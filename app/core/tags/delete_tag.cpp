// Deleting a tag: the wave engine library shortens the file by the tag's 128 bytes.
#include <QFile>
#include <QFileInfo>

#include <limits>

#include <sonabus.h>

#include "core/shell/binder.h"
#include "core/tags/id3v1.h"

namespace velmora {

namespace {

BoundFunction<decltype(::ResizeFile)> resizeFile(kSonabusLibrary, "ResizeFile");

}  // namespace

void DeleteTag(const QString& path, const TagErrorReporter& report) {
  if (!HasTagIdentifier(ReadTag(path, report))) return;
  const qint64 newLength = QFileInfo(path).size() - kTagBytes;
  // The library takes a signed 32-bit size; a longer file cannot be cut through it.
  if (newLength > std::numeric_limits<int32_t>::max()) return;
  resizeFile.Call(QFile::encodeName(path).constData(), static_cast<int32_t>(newLength));
}

}  // namespace velmora

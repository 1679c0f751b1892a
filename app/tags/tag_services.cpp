// The parts of the tag operations that reach outside: the message box for failed file
// steps and the wave engine library that shortens a file.
#include <QFile>
#include <QFileInfo>

#include <limits>

#include "frame/binder.h"
#include "frame/message_box.h"
#include "frame/texts.h"
#include "tags/id3v1.h"

namespace velmora {

namespace {

BoundFunction<int32_t(const char*, int32_t)> resizeFile(kSonabusLibrary, "ResizeFile");

}  // namespace

TagErrorReporter MessageBoxTagErrorReporter() {
  return [](const QString& message) { ShowMessage(message, kStyleOk, LoadText(0)); };
}

void DeleteTag(const QString& path) {
  if (!HasTagIdentifier(ReadTag(path))) return;
  const qint64 newLength = QFileInfo(path).size() - kTagBytes;
  // The library takes a signed 32-bit size; a longer file cannot be cut through it.
  if (newLength > std::numeric_limits<int32_t>::max()) return;
  resizeFile.Call(QFile::encodeName(path).constData(), static_cast<int32_t>(newLength));
}

}  // namespace velmora

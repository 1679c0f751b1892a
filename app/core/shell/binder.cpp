/*
 * Loads the project's shared libraries with dlopen on demand and looks up their functions with
 * dlsym. BoundLibrary::Get keeps one instance per file name in a static map. Resolve loads the
 * library on first use, trying each folder of LibrarySearchFolders and then the bare name. One
 * mutex guards both the folder override and the map. ReportBindFailure logs every failure, then
 * passes it to the installed handler or, without one, to the warning output.
 */
#include "core/shell/binder.h"

#include "core/shell/log.h"
#include "core/shell/program_paths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMutex>

#include <dlfcn.h>

namespace velmora {
namespace {

QMutex bindLock;
QString libraryFolderOverride;

// A function-local static, created on first use.
BindFailureHandler& FailureHandler() {
  static BindFailureHandler handler;
  return handler;
}

}  // namespace

QStringList LibrarySearchFolders() {
  QStringList folders;
  {
    QMutexLocker lock(&bindLock);
    if (!libraryFolderOverride.isEmpty()) folders << libraryFolderOverride;
  }
  const QString program = ProgramFolder();
  // cleanPath drops the trailing slash, so it is added back: a program folder of "/opt/v/bin/"
  // gives "/opt/v/lib/velmora/" and "/opt/v/lib/".
  folders << program << QDir::cleanPath(program + QStringLiteral("../lib/velmora")) + u'/'
          << QDir::cleanPath(program + QStringLiteral("../lib")) + u'/';
  return folders;
}

void SetLibraryFolder(const QString& folder) {
  QMutexLocker lock(&bindLock);
  // Adds a missing '/' because Load joins folder and file name directly.
  libraryFolderOverride = folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

BoundLibrary& BoundLibrary::Get(const QString& fileName) {
  static QMap<QString, std::shared_ptr<BoundLibrary>> libraries;
  QMutexLocker lock(&bindLock);
  auto it = libraries.find(fileName);
  // Entries are created on first request and never removed, so the returned reference stays valid.
  if (it == libraries.end()) it = libraries.insert(fileName, std::make_shared<BoundLibrary>(fileName));
  return **it;
}

BoundLibrary::~BoundLibrary() {
  // Left loaded on purpose: threads started inside the library may still be running when
  // static objects are destroyed at exit.
}

bool BoundLibrary::Load(QString* error) {
  if (handle_) return true;
  QStringList tried;
  for (const QString& folder : LibrarySearchFolders()) {
    const QString path = folder + fileName_;
    if (!QFileInfo::exists(path)) continue;
    // RTLD_NOW resolves all symbols at load time, so a missing dependency fails here. RTLD_LOCAL
    // keeps the library's symbols out of the global namespace.
    handle_ = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) {
      loadedPath_ = path;
      return true;
    }
    // Each failed path is kept, with the loader's reason, for the final message.
    tried << QStringLiteral("%1 (%2)").arg(path, QString::fromLocal8Bit(::dlerror()));
  }
  // The bare file name lets the system loader search its own paths.
  handle_ = ::dlopen(QFile::encodeName(fileName_).constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle_) {
    loadedPath_ = fileName_;
    return true;
  }
  tried << QString::fromLocal8Bit(::dlerror());
  if (error)
    *error = QStringLiteral("The library %1 could not be loaded.\n%2").arg(fileName_, tried.join(u'\n'));
  return false;
}

void* BoundLibrary::Resolve(const char* function, QString* error) {
  if (!Load(error)) return nullptr;
  ::dlerror();
  void* address = ::dlsym(handle_, function);
  if (!address && error)
    *error = QStringLiteral("The function %1 was not found in the library %2.")
                 .arg(QLatin1String(function), loadedPath_);
  return address;
}

void SetBindFailureHandler(BindFailureHandler handler) { FailureHandler() = std::move(handler); }

void ReportBindFailure(const QString& message) {
  WriteLog(QStringLiteral("Binding"), message);
  if (FailureHandler()) {
    FailureHandler()(message);
    return;
  }
  qWarning("%s", qPrintable(message));
}

}  // namespace velmora

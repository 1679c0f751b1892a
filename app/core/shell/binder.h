// Run-time binding of the project's libraries: a library is loaded by file name
// (libmp3codec.so, libsonabus.so) and each function looked up at its first call. A missing
// library or function is reported once with a clear message instead of crashing.
//
//   static BoundFunction<int32_t(const char*, WaveFormatInfo*)> getWaveInfo(
//       kMp3CodecLibrary, "GetWaveInfo");
//   if (auto r = getWaveInfo.Call(path, &info)) use(*r); else /* reported, not bound */;
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velmora {

inline constexpr char kMp3CodecLibrary[] = "libmp3codec.so";
inline constexpr char kSonabusLibrary[] = "libsonabus.so";

// One loaded library; shared by every function bound from it.
class BoundLibrary {
 public:
  // The library `fileName` of the program, loaded at the first Resolve.
  static BoundLibrary& Get(const QString& fileName);

  // The address of `function`, or nullptr with the reason in *error.
  void* Resolve(const char* function, QString* error);
  bool Loaded() const { return handle_ != nullptr; }
  QString LoadedPath() const { return loadedPath_; }
  ~BoundLibrary();

  explicit BoundLibrary(const QString& fileName) : fileName_(fileName) {}

 private:
  bool Load(QString* error);

  QString fileName_;
  QString loadedPath_;
  void* handle_ = nullptr;
};

// Folders searched for a library, in order: beside the program, the install's library
// folder (../lib/velmora), the build tree's library folder (../lib), then the system's
// normal search (file name alone).
QStringList LibrarySearchFolders();
// Tests: search only this folder first (empty: normal order).
void SetLibraryFolder(const QString& folder);

// What happens when a function cannot be bound: always a log line, then the handler the
// program passed in (the window program shows a message box; tests record the text).
// Without a handler the reason goes to the standard error output.
using BindFailureHandler = std::function<void(const QString& message)>;
void SetBindFailureHandler(BindFailureHandler handler);
void ReportBindFailure(const QString& message);

template <typename Signature>
class BoundFunction;

template <typename R, typename... Args>
class BoundFunction<R(Args...)> {
 public:
  using Pointer = R (*)(Args...);

  BoundFunction(const char* library, const char* name) : library_(library), name_(name) {}

  // The function's address, looked up once; nullptr (reported once) when it is missing.
  Pointer Get() {
    if (!resolved_) {
      resolved_ = true;
      pointer_ = reinterpret_cast<Pointer>(
          BoundLibrary::Get(QString::fromLatin1(library_)).Resolve(name_, &error_));
      if (!pointer_) ReportBindFailure(error_);
    }
    return pointer_;
  }

  bool Available() { return Get() != nullptr; }
  // Why the function could not be bound (empty when it was, or before the first call).
  const QString& Error() const { return error_; }

  // Calls the function; an empty result when it could not be bound.
  auto Call(Args... args) {
    if constexpr (std::is_void_v<R>) {
      Pointer f = Get();
      if (f) f(args...);
      return f != nullptr;
    } else {
      Pointer f = Get();
      return f ? std::optional<R>(f(args...)) : std::optional<R>();
    }
  }

 private:
  const char* library_;
  const char* name_;
  Pointer pointer_ = nullptr;
  bool resolved_ = false;
  QString error_;
};

}  // namespace velmora

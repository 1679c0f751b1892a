// VELMORA_ENCODER: program entry.
#include "core/shell/binder.h"
#include "gui/shell/artwork.h"
#include "gui/shell/message_dialog.h"
#include "gui/shell/startup.h"
#include "gui/shell/theme.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts when no display can be reached; say so plainly and exit instead.
bool DisplayAvailable() {
  // Any non-empty QT_QPA_PLATFORM, for example offscreen, is taken as enough, without checking
  // DISPLAY or WAYLAND_DISPLAY.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts the same as an unset one.
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

// Exit codes: 2 when no display is reachable, 1 when start-up ends without showing the main
// window, and otherwise the event loop's own code.
int main(int argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fprintf(stderr,
                 "VELMORA_ENCODER: no display available (neither DISPLAY nor WAYLAND_DISPLAY "
                 "is set). Start it from a desktop session.\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VELMORA_ENCODER"));
  QApplication::setOrganizationName(QStringLiteral("VELMORA"));
  QApplication::setDesktopFileName(QStringLiteral("velmora-encoder"));
  QApplication::setWindowIcon(QIcon(velmora::ProgramIcon(64)));
  // The theme and the bind-failure handler are set before RunStartUp, so anything it shows already
  // uses them.
  velmora::ApplyDarkTheme();
  velmora::SetBindFailureHandler(velmora::ShowBindFailure);
  if (velmora::RunStartUp() != velmora::StartupOutcome::MainWindowShown) return 1;
  const int code = app.exec();
  // Program windows are destroyed after the event loop returns, while the QApplication still
  // exists.
  velmora::DestroyProgramWindows();
  return code;
}

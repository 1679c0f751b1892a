// VELMORA_ENCODER: program entry.
#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts when no display can be reached; say so plainly and exit instead.
bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fprintf(stderr,
                 "VELMORA_ENCODER: no display available (neither DISPLAY nor WAYLAND_DISPLAY "
                 "is set). Start it from a desktop session.\n");
    return 2;
  }
  QApplication app(argc, argv);
  QLabel window("VELMORA MP3 Encoder");
  window.show();
  return app.exec();
}

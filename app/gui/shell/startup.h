// Start-up: the splash window SplashScreen with its checks (display, codec library, media
// layer, single instance), the wait with F12 for the log, settings, sound card check,
// drive inventory, the hidden mixer window and then the main window.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;

namespace velmora {

class SplashScreen : public QWidget {
  Q_OBJECT

 public:
  explicit SplashScreen(QWidget* parent = nullptr);

  // Key code of the last key pressed while the splash was up (0: none).
  int lastKey = 0;

  // The picture's place (the window's size without its margin), and the picture.
  void placePicture(const QSize& size);
  void showPicture(const QPixmap& picture);
  // The version line, and the status at the right and bottom edges of the picture.
  void showTexts(const QString& version, const QString& status);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* pictureLabel_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QLabel* statusLabel_ = nullptr;
};

enum class StartupOutcome {
  MainWindowShown,
  DisplayCheckFailed,
  CodecLibraryMissing,
  AlreadyRunning,
};

struct StartupTiming {
  int rounds = 20;          // rounds of the splash wait
  int roundSleepMs = 150;   // sleep of each round
  int finalSleepMs = 500;   // sleep after the rounds
};

// Width at least 800 pixels and more than 8 bits per pixel.
bool DisplayMeetsMinimum(int widthPixels, int depthBits);

// Checks the codec library and the media layer; sets *codecMissing when the library is
// not where the program loads it from (after telling the user). Always answers 0.
int16_t CheckSystemFiles(bool* codecMissing);

// Where the single-instance lock lives.
QString SingleInstanceLockPath();
void ReleaseSingleInstance();

// Runs the start-up sequence. `makeMainWindow` creates the main window (MainWindow by
// default). On MainWindowShown the main window is up; otherwise the caller ends the process.
StartupOutcome RunStartUp(const StartupTiming& timing = {},
                          std::function<QWidget*()> makeMainWindow = {});

// The splash while start-up runs, the main window afterwards (nullptr otherwise).
SplashScreen* SplashWindow();
QWidget* ProgramMainWindow();
// Deletes the main window and the mixer window (tests, orderly end).
void DestroyProgramWindows();

}  // namespace velmora

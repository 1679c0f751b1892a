/*
 * Runs the start-up behind a splash window, stopping with its own outcome when the primary screen
 * fails the minimum, when the codec library is in no library search folder, or when another
 * instance holds the lock file. Past those checks it waits with the splash up while recording
 * keys, and turns the log on for F12. It then loads the settings, logs sound devices and drives,
 * creates the mixer and hands over to the main window. The splash and main window are kept in
 * QPointers that turn null when their widget is deleted; the lock stays held until
 * ReleaseSingleInstance resets it.
 */
#include "gui/shell/startup.h"

#include "gui/browser/main_window.h"
#include "gui/browser/master_volume.h"
#include "core/browser/drives.h"
#include "gui/shell/window_layout.h"
#include "gui/shell/about.h"
#include "gui/shell/artwork.h"
#include "core/shell/binder.h"
#include "gui/shell/help.h"
#include "core/shell/log.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/program_paths.h"
#include "core/shell/settings.h"
#include "core/shell/texts.h"
#include "gui/shell/window_texts.h"
#include "gui/shell/theme.h"

#include <velmora/audio.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLockFile>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QThread>

#include <memory>

namespace velmora {
namespace {

constexpr int kMargin = 6;  // 90 twips
constexpr int kKeyF12 = 123;

QPointer<SplashScreen> splash;
QPointer<QWidget> mainWindow;
std::unique_ptr<QLockFile> instanceLock;

// F1 to F24 map to 112 onward, so F12 gives 112 + 11 = 123, the value of kKeyF12; other keys use
// the native virtual key when the platform supplies one, otherwise Qt's key code.
int VirtualKeyCode(const QKeyEvent* event) {
  if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F24)
    return 112 + (event->key() - Qt::Key_F1);
  return event->nativeVirtualKey() != 0 ? static_cast<int>(event->nativeVirtualKey()) : event->key();
}

int CountWaveOutDevices() { return audio::OutputDeviceCount(); }

void ProcessPending() { QApplication::processEvents(QEventLoop::AllEvents); }

bool AcquireSingleInstance() {
  auto lock = std::make_unique<QLockFile>(SingleInstanceLockPath());
  lock->setStaleLockTime(0);  // only a dead owner makes a lock stale
  // tryLock(0) gives up at once when another process holds the lock; the lock object is kept only
  // on success, so a failed attempt holds nothing.
  if (!lock->tryLock(0)) return false;
  instanceLock = std::move(lock);
  return true;
}

}  // namespace

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SplashScreen"));
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  setFocusPolicy(Qt::StrongFocus);
  // The picture label is created first, so the version and status labels, created after it as
  // siblings, are stacked above it.
  pictureLabel_ = new QLabel(this);
  pictureLabel_->setObjectName(QStringLiteral("picture"));
  pictureLabel_->setProperty("pictureBox", true);
  versionLabel_ = new QLabel(this);
  versionLabel_->setObjectName(QStringLiteral("versionLabel"));
  versionLabel_->move(1, 0);  // left 10, top 0 twips
  versionLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(theme::kMutedText.name()));
  statusLabel_ = new QLabel(this);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  statusLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::kText.name()));
  statusLabel_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  PaintBackground(this);
}

void SplashScreen::placePicture(const QSize& size) {
  pictureLabel_->setGeometry(0, 0, size.width(), size.height());
}

void SplashScreen::showPicture(const QPixmap& picture) { pictureLabel_->setPixmap(picture); }

void SplashScreen::showTexts(const QString& version, const QString& status) {
  versionLabel_->setText(version);
  versionLabel_->adjustSize();
  statusLabel_->setText(status);
  statusLabel_->adjustSize();
  const QRect picture = pictureLabel_->geometry();
  // Placed 8 pixels in from the picture's right edge and 6 up from its bottom, after sizing to its
  // text; a 640x480 picture at 0,0 with a 100x16 label puts it at (639-100-8, 479-16-6) = (531,
  // 457).
  statusLabel_->move(picture.right() - statusLabel_->width() - 8, picture.bottom() - statusLabel_->height() - 6);
}

void SplashScreen::keyPressEvent(QKeyEvent* event) {
  // Only the latest key is kept; each press overwrites lastKey.
  lastKey = VirtualKeyCode(event);
  if (lastKey == kKeyF12) SetLogMode(true);
}

bool DisplayMeetsMinimum(int widthPixels, int depthBits) {
  // A 1024-pixel-wide screen at 8 bits fails, and so does one 799 pixels wide at 32 bits.
  return widthPixels >= 800 && depthBits >= 9;
}

QString SingleInstanceLockPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  // Falls back to the temp folder when the platform has no runtime folder.
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QStringLiteral("/VELMORA_ENCODER.lock");
}

void ReleaseSingleInstance() { instanceLock.reset(); }

int16_t CheckSystemFiles(bool* codecMissing) {
  WriteLog(QStringLiteral("CheckSystemFiles"), QStringLiteral("Check files now"));
  const QString library = QLatin1String(kMp3CodecLibrary);
  bool found = false;
  for (const QString& folder : LibrarySearchFolders())
    if (QFileInfo(folder + library).isFile()) found = true;
  QStringList missing;
  if (!found) {
    missing << library;
    WriteLog(QStringLiteral("CheckSystemFiles:"), library + QStringLiteral(" is not installed"));
  } else {
    WriteLog(QStringLiteral("CheckSystemFiles:"), QStringLiteral("Found ") + library);
  }
  *codecMissing = !missing.isEmpty();
  if (*codecMissing) {
    ShowMessage(LoadText(25023) + u'\n' + LoadText(25024) + u'\n' + missing.join(u'\n') + u'\n' +
                    LoadText(25025),
                kStyleOkOnly, LoadText(0));
    // With the codec missing, the output-device check is skipped.
    return 0;
  }
  // The media layer plays through the audio layer: without any output device (real or
  // virtual) it cannot play.
  if (audio::OutputDeviceCount() <= 0) {
    ShowMessage(LoadText(25026), kStyleOkOnly, LoadText(0));
    WriteLog(QStringLiteral("CheckSystemFiles:"), QStringLiteral("MediaPlayer is not installed!"));
  }
  return 0;
}

SplashScreen* SplashWindow() { return splash.data(); }
QWidget* ProgramMainWindow() { return mainWindow.data(); }

void DestroyProgramWindows() {
  // Deleting through a null pointer does nothing, so this also works when the windows are already
  // gone.
  delete HelpWindow();
  delete mainWindow.data();
  if (MasterVolume* mixer = ProgramMasterVolume()) {
    SetProgramMasterVolume(nullptr);
    delete mixer;
  }
}

StartupOutcome RunStartUp(const StartupTiming& timing, std::function<QWidget*()> makeMainWindow) {
  SetLogMode(false);
  // The unique_ptr owns the splash: every early return destroys it, and the QPointer then turns
  // null.
  auto window = std::make_unique<SplashScreen>();
  splash = window.get();

  // Display check.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, width and depth are 0 and the display check fails.
  const int width = screen ? screen->geometry().width() : 0;
  const int depth = screen ? screen->depth() : 0;
  if (!DisplayMeetsMinimum(width, depth)) {
    ShowMessage(LoadText(0) + LoadText(27000) + QStringLiteral("\n\n"), kStyleOkOnly, LoadText(0));
    return StartupOutcome::DisplayCheckFailed;
  }
  bool codecMissing = false;
  // The return value is always 0, so only the flag decides.
  CheckSystemFiles(&codecMissing);
  if (codecMissing) return StartupOutcome::CodecLibraryMissing;

  // Window set-up.
  BlankControlTexts(window.get());
  const QPixmap picture = Picture(QStringLiteral("STARTSCREEN"));
  const QSize size = picture.deviceIndependentSize().toSize();
  window->placePicture(size);
  AdjustForLargeFonts(window.get());
  // A 500x300 picture gives a 506x306 window.
  window->setFixedSize(size.width() + kMargin, size.height() + kMargin);
  CenterForm(window.get());

  // The lock is tried after layout but before the splash is shown, so a second instance reports
  // itself without showing its splash.
  if (!AcquireSingleInstance()) {
    ShowStandardMessage(LoadText(6), LoadText(0));
    return StartupOutcome::AlreadyRunning;
  }

  QApplication::setOverrideCursor(Qt::WaitCursor);
  window->showPicture(picture);
  window->showTexts(VersionLabel(), LoadText(27200));
  CenterForm(window.get());
  window->show();
  window->activateWindow();
  window->setFocus();
  ProcessPending();
  PlayStartSound();

  // The wait: the window stays responsive and remembers the keys; F12 turns the log on.
  for (int round = 0; round < timing.rounds; ++round) {
    ProcessPending();
    QThread::msleep(static_cast<unsigned long>(timing.roundSleepMs));
    ProcessPending();
  }
  QThread::msleep(static_cast<unsigned long>(timing.finalSleepMs));
  ProcessPending();
  // Only the last key counts: F12 followed by another key still turned the log on in
  // keyPressEvent, but skips this notice.
  if (window->lastKey == kKeyF12) {
    ShowStandardMessage(LoadText(105), QString());
    SetLogMode(true);
  }

  WriteLog(QStringLiteral("HEADER"), QString());
  WriteLog(QStringLiteral("StartInformation"),
           LoadText(0) + QStringLiteral(" Version:") + VersionDigits());
  // Loaded after the wait, once the log mode is settled.
  LoadSettings();

  WriteLog(QStringLiteral("StartInformation"), QStringLiteral("Checking wavedevices"));
  if (CountWaveOutDevices() > 0) {
    WriteLog(QStringLiteral("StartInformation"), QStringLiteral("FoundSoundcard"));
  } else {
    WriteLog(QStringLiteral("StartInformation"), QStringLiteral("no soundcard"));
    ShowMessage(LoadText(102), kStyleOkOnly, LoadText(0));
  }
  for (const char* line : {"Verifying installation of DLLs", "DLL_Check successful",
                           "Verifying installation of Programfiles", "Programfiles_Check successful"})
    WriteLog(QStringLiteral("StartInformation"), QLatin1String(line));
  for (const QString& entry : ListDrives())
    WriteLog(QStringLiteral("frmStartup!Form_Load"), entry);

  window->showPicture(Picture(QStringLiteral("STARTSCREEN")));
  ProcessPending();
  CenterForm(window.get());

  auto* mixer = new MasterVolume;
  // ShutDown and DestroyProgramWindows both clear this global before deleting the mixer.
  SetProgramMasterVolume(mixer);

  window->show();
  ProcessPending();
  // A factory, for tests, replaces the default MainWindow; the QPointer keeps it for
  // ProgramMainWindow.
  QWidget* main = makeMainWindow ? makeMainWindow() : new MainWindow;
  mainWindow = main;
  main->show();
  // The splash closes only after the main window is shown, so a window of the program stays
  // visible during the handover.
  window->close();
  window.reset();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  return StartupOutcome::MainWindowShown;
}

}  // namespace velmora

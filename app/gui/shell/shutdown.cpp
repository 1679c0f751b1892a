/*
 * Ends the program in a fixed order: an optional Yes/No question, then the about box held up for a
 * while with the windows kept painted. The panes' folders are then copied into the settings
 * through the provider the main window registered, and the settings are saved. After that the
 * volume control is closed, the mixer and button pictures are freed, media is stopped when built
 * in, the single-instance lock is released and the event loop is left.
 */
#include "gui/shell/shutdown.h"

#include "gui/browser/master_volume.h"
#include "gui/shell/window_layout.h"
#include "gui/shell/about.h"
#include "core/shell/log.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/settings.h"
#include "gui/shell/startup.h"
#include "core/shell/texts.h"
#include "gui/shell/window_texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#ifdef VELMORA_HAVE_MEDIA
#include <velmora/media.h>
#endif

namespace velmora {
namespace {

// A function-local static, so the provider exists on first use whichever file calls first.
std::function<PaneFolders()>& Provider() {
  static std::function<PaneFolders()> provider;
  return provider;
}

// Keeps the windows painted while the end waits.
void WaitResponsive(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  // Each round takes about 40 ms (up to 20 ms of events, then 20 ms of sleep), so the 2000 ms
  // about-box wait runs roughly 50 rounds and can overrun by up to one round.
  while (clock.elapsed() < milliseconds) {
    // Events for up to 20 ms, then a 20 ms pause, so the wait paints without spinning.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
}

const QString kSection = QStringLiteral("ProgrammBeenden");

}  // namespace

void SetPaneFolderProvider(std::function<PaneFolders()> provider) {
  Provider() = std::move(provider);
}

bool ShutDown(int16_t askFirst) {
  // Only askFirst 1 asks. Any answer but Yes, including a box closed without a button (0), returns
  // before anything has changed.
  if (askFirst == 1 && ShowMessage(LoadText(108), kStyleYesNo, LoadText(0)) != kResultYes)
    return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  {
    // A scoped local, so the about box is destroyed as soon as its wait ends, before the settings
    // are touched.
    AboutDialog about(false);
    about.show();
    QApplication::processEvents();
    WaitResponsive(kShutdownAboutMs);
    about.close();
  }
  // With no provider set, the stored folders stay as they were; the source and target folders go
  // both into the last-folder fields and into dir0/dir1.
  if (Provider()) {
    const PaneFolders panes = Provider()();
    AppSettings& settings = Settings();
    settings.lastSourceFolder = panes.sourceFolder;
    settings.lastTargetFolder = panes.targetFolder;
    settings.lastSourceDrive = panes.sourceDrive;
    settings.lastTargetDrive = panes.targetDrive;
    settings.dir0 = panes.sourceFolder;
    settings.dir1 = panes.targetFolder;
  }
  WriteLog(kSection, QStringLiteral("Show Status"));
  QApplication::processEvents();
  WriteLog(kSection, QStringLiteral("SaveExtrasSet"));
  // Comes after the pane folders are copied, so they are part of what is written.
  SaveSettings();
  CloseVolumeControl();
  QApplication::restoreOverrideCursor();
  WriteLog(kSection, QStringLiteral("End -> thanx! See you next time ;-)"));
  if (MasterVolume* mixer = ProgramMasterVolume()) {
    // The global is cleared before the delete, so nothing reaches the mixer through
    // ProgramMasterVolume while it is destroyed.
    SetProgramMasterVolume(nullptr);
    delete mixer;
  }
  if (QWidget* main = ProgramMainWindow()) ReleaseButtonPictures(main);
#ifdef VELMORA_HAVE_MEDIA
  media::StopAsync();
#endif
  ReleaseSingleInstance();
  // This only asks the event loop to return 0; ShutDown still returns true to its caller first.
  QCoreApplication::exit(0);
  return true;
}

}  // namespace velmora

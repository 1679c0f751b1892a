// Start-up and the orderly end, run for real: splash with its wait and keys, the single
// instance against a running program, the log, and ShutDown declined and confirmed.
#include "gui/browser/main_window.h"
#include "gui/browser/master_volume.h"
#include "core/shell/binder.h"
#include "core/shell/log.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/program_paths.h"
#include "core/shell/settings.h"
#include "gui/shell/shutdown.h"
#include "gui/shell/startup.h"
#include "core/shell/texts.h"

#include <testsupport/tempdir.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace velmora;

namespace {

// Folders of this run, set before the application object exists.
std::unique_ptr<::testsupport::TempDir> runDir;

// Resolves a name inside the run-wide temporary folder. It is valid only after main has created
// runDir.
QString RunPath(const char* name) {
  return QString::fromStdString((runDir->path() / name).string());
}

// Returns an empty array when the file cannot be opened, so a missing log fails the content checks
// instead of stopping the test.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One shared timing, passed to every RunStartUp call in these tests.
constexpr StartupTiming kShortWait{6, 30, 10};

}  // namespace

// Runs the real start-up sequence inside the test process. After each test, cleanup tears down the
// windows, the single-instance lock and log mode, so the next start begins from nothing.
class StartupTest : public QObject {
  Q_OBJECT

 private:
  // Every message that passed through the message handler, as "text|style|title", so a test can
  // compare exactly which dialogs appeared.
  QStringList messages_;
  // The button result that every dialog returns. Tests set it before triggering a question such as
  // the exit prompt.
  int16_t answer_ = kResultOk;
  QString logPath_;

  // Installs a handler that records each message instead of showing a dialog. The lambda captures
  // this and reads answer_ when the dialog comes up, so a value set later by a test still takes
  // effect.
  void Record() {
    messages_.clear();
    SetMessageHandler([this](const QString& text, int style, const QString& title) {
      messages_ << QStringLiteral("%1|%2|%3").arg(text).arg(style).arg(title);
      return answer_;
    });
  }

 private slots:
  // Runs once. It points the library folder at the build's libraries and redirects native settings
  // and the log into the run folder.
  void initTestCase() {
    SetLibraryFolder(QStringLiteral(VELMORA_BUILD_LIB_DIR));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, RunPath("config"));
    logPath_ = RunPath("VELMORA_ENCODER.APL");
    SetLogFilePath(logPath_);
  }
  void init() {
    // The log and the stored settings are deleted, and the counter is reset to 0, before each
    // test. The first log entry is then 0001, and the shut-down tests can tell whether a save
    // happened.
    QFile::remove(logPath_);
    QFile::remove(RunPath("config/VELMORA/VELMORA_ENCODER.conf"));
    SetLogEntryCount(0);
    answer_ = kResultOk;
    Record();
  }
  void cleanup() {
    SetMessageHandler({});
    DestroyProgramWindows();
    ReleaseSingleInstance();
    SetLogMode(false);
  }

  void displayCheck_data() {
    // The boundaries: width 799 fails and 800 passes. Depth 8 fails at 1024, while depths 9, 15
    // and 16 pass.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("passes");
    QTest::newRow("1024x768 at 8 bits") << 1024 << 8 << false;
    QTest::newRow("1024x768 at 15 bits") << 1024 << 15 << true;
    QTest::newRow("1024x768 at 16 bits") << 1024 << 16 << true;
    QTest::newRow("799 wide") << 799 << 32 << false;
    QTest::newRow("800 wide") << 800 << 9 << true;
  }
  void displayCheck() {
    QFETCH(int, width);
    QFETCH(int, depth);
    QFETCH(bool, passes);
    QCOMPARE(DisplayMeetsMinimum(width, depth), passes);
  }

  // Without F12, start-up still reaches the main window, creates the master volume and closes the
  // splash. It never turns on log mode or creates the log file.
  void withoutF12NoLogIsWritten() {
    QCOMPARE(RunStartUp(kShortWait), StartupOutcome::MainWindowShown);
    QVERIFY(!LogMode());
    QVERIFY2(!QFile::exists(logPath_), "a log was written without F12");
    QVERIFY(qobject_cast<MainWindow*>(ProgramMainWindow()));
    QVERIFY(ProgramMainWindow()->isVisible());
    QVERIFY(ProgramMasterVolume());
    QVERIFY(!SplashWindow());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
  }

  void f12DuringTheSplashTurnsTheLogOn() {
    // The timer can only fire while RunStartUp handles events during the splash wait, which is
    // when these keys must reach the splash.
    QTimer::singleShot(20, [] {
      QVERIFY(SplashWindow());
      QVERIFY(SplashWindow()->isVisible());
      QCOMPARE(SplashWindow()->windowFlags() & Qt::SplashScreen, Qt::SplashScreen);
      QTest::keyClick(SplashWindow(), Qt::Key_F12);
      QTest::keyClick(SplashWindow(), Qt::Key_A);  // a later key does not undo it
    });
    QCOMPARE(RunStartUp(kShortWait), StartupOutcome::MainWindowShown);
    QVERIFY(LogMode());
    // F12 was not the last key: no "Logmode ON" message.
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
    const QByteArray log = ReadAll(logPath_);
    // The log must begin with entry 0001, the maker line followed by a " > " line, with CRLF line
    // endings. Entry 0002 carries the version digits.
    QVERIFY2(log.startsWith("0001 : " + LogMakerLine().toUtf8() + "\r\n > \r\n"), log.constData());
    QVERIFY2(log.contains("0002 : StartInformation > VELMORA MP3 Encoder Version:" +
                          VersionDigits().toUtf8() + "\r\n"),
             log.constData());
    // Each listed line must appear somewhere in the log; their order is not checked.
    for (const char* expected :
         {"StartInformation > Checking wavedevices",
          "StartInformation > FoundSoundcard", "StartInformation > Programfiles_Check successful",
          "frmStartup!Form_Load > /", "Mixer:INITMixer > count/choose mixer:",
          "Init_Hauptform > vor Stopfile"})
      QVERIFY2(log.contains(expected), expected);
    // The checks before the header ran while the log was still off.
    QVERIFY(!log.contains("Check files now"));
  }

  // With F12 as the last key pressed, start-up shows "Logmode ON" once, with style -1 and an empty
  // title.
  void f12AsTheLastKeyShowsLogmodeOn() {
    QTimer::singleShot(20, [] {
      QTest::keyClick(SplashWindow(), Qt::Key_A);
      QTest::keyClick(SplashWindow(), Qt::Key_F12);
    });
    QCOMPARE(RunStartUp(kShortWait), StartupOutcome::MainWindowShown);
    QVERIFY(LogMode());
    QCOMPARE(messages_, QStringList({QStringLiteral("Logmode ON|-1|")}));
  }

  void secondInstanceIsRefusedAndTheFirstRunsOn() {
    // Starts the real program as a separate process, offscreen, with virtual audio and its own
    // config folder. It holds the single-instance lock while this process tries to start.
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORA_AUDIO"), QStringLiteral("virtual"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), RunPath("child-config"));
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VELMORA_PROGRAM_PATH), {});
    QVERIFY2(first.waitForStarted(10000), qPrintable(first.errorString()));
    // The program takes its lock right after its checks, before the splash wait.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SingleInstanceLockPath()), 30000);

    // The refusal shows exactly one message and creates no main window. The wait that follows
    // checks that the first process kept running.
    QCOMPARE(RunStartUp(kShortWait), StartupOutcome::AlreadyRunning);
    QCOMPARE(messages_,
             QStringList({QStringLiteral("The program is already running.  It cannot be started "
                                         "twice.|-1|VELMORA MP3 Encoder")}));
    QVERIFY(!ProgramMainWindow());
    QTest::qWait(300);
    QCOMPARE(first.state(), QProcess::Running);

    // Once the first instance is gone (even without cleaning up), the program starts.
    first.kill();
    // Until the child has exited, its lock is still held and the next start would be refused
    // again.
    QVERIFY(first.waitForFinished(10000));
    messages_.clear();
    QCOMPARE(RunStartUp(kShortWait), StartupOutcome::MainWindowShown);
  }

  // Answering No to the exit prompt (style 4) must leave the window, the rescan timer and the
  // master volume running. It must also write no settings file and keep the single-instance lock,
  // so the probe must fail to take it.
  void shutDownDeclinedLeavesEverythingRunning() {
    QCOMPARE(RunStartUp(kShortWait), StartupOutcome::MainWindowShown);
    auto* main = qobject_cast<MainWindow*>(ProgramMainWindow());
    QVERIFY(main);
    answer_ = kResultNo;
    main->closeProgram();
    QCOMPARE(messages_, QStringList({QStringLiteral("Do you want to exit?|4|VELMORA MP3 Encoder")}));
    QVERIFY(main->isVisible());
    QVERIFY(main->rescanTimer().isActive());
    QVERIFY(ProgramMasterVolume());
    QVERIFY(!QFile::exists(RunPath("config/VELMORA/VELMORA_ENCODER.conf")));
    QLockFile probe(SingleInstanceLockPath());
    QVERIFY2(!probe.tryLock(0), "the single-instance lock was given up");
  }

  void shutDownConfirmedSavesAndEnds() {
    // F12 turns logging on, so the shut-down steps can be read from the log afterwards.
    QTimer::singleShot(20, [] { QTest::keyClick(SplashWindow(), Qt::Key_F12); });
    QCOMPARE(RunStartUp(kShortWait), StartupOutcome::MainWindowShown);
    auto* main = qobject_cast<MainWindow*>(ProgramMainWindow());
    QVERIFY(main);
    const QString folder = RunPath("music");
    QDir().mkpath(folder);
    // The folder passed to showFolder(0, ...) is expected in the stored sLastWavePath after the
    // confirmed shut-down, with a trailing slash.
    main->showFolder(0, folder);
    answer_ = kResultYes;
    // ShutDown returns true once confirmed. Afterwards the settings are on disk, the master volume
    // is gone, the log ends with the farewell line and the lock can be taken again.
    QVERIFY(ShutDown(1));
    QSettings stored(RunPath("config/VELMORA/VELMORA_ENCODER.conf"), QSettings::IniFormat);
    QCOMPARE(stored.value("sLastWavePath").toString(), folder + u'/');
    QCOMPARE(stored.value("MP3MaxBitRate").toString(), QStringLiteral("8"));
    QVERIFY(!ProgramMasterVolume());
    const QByteArray log = ReadAll(logPath_);
    QVERIFY(log.contains("ProgrammBeenden > Show Status\r\n"));
    QVERIFY(log.contains("ProgrammBeenden > SaveExtrasSet\r\n"));
    QVERIFY2(log.trimmed().endsWith("ProgrammBeenden > End -> thanx! See you next time ;-)"),
             log.right(200).constData());
    QLockFile probe(SingleInstanceLockPath());
    QVERIFY2(probe.tryLock(0), "the single-instance lock was kept after the end");
  }

  void codecLibraryMissingEndsTheStart() {
    // Neither beside the (test) program nor in its library folders.
    SetLibraryFolder(RunPath("empty-lib"));
    SetProgramFolder(RunPath("empty-program"));
    const StartupOutcome outcome = RunStartUp(kShortWait);
    // Both folders are restored before the checks, because a failing QCOMPARE returns at once and
    // would otherwise leave later tests without the codec library.
    SetProgramFolder(QString());
    SetLibraryFolder(QStringLiteral(VELMORA_BUILD_LIB_DIR));
    QCOMPARE(outcome, StartupOutcome::CodecLibraryMissing);
    QCOMPARE(messages_, QStringList({QStringLiteral(
                            "The following file(s) could\nnot be found on your system\n"
                            "libmp3codec.so\nPlease re-install the decoder.|1|VELMORA MP3 Encoder")}));
    QVERIFY(!ProgramMainWindow());
  }
};

// The runtime folder is put in the environment before QApplication is built. Qt expects that
// folder to be accessible to its owner only, hence the permissions.
int main(int argc, char** argv) {
  runDir = std::make_unique<::testsupport::TempDir>();
  const QString runtime = RunPath("runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  QApplication app(argc, argv);
  StartupTest test;
  const int result = QTest::qExec(&test, argc, argv);
  // Released here, after the tests and before static destruction, while the application object
  // still exists.
  runDir.reset();
  return result;
}

#include "startup_test.moc"

// The main window on real temporary folders: panes, active file, rescans, drive changes,
// the file commands through FileOperation and the freedesktop trash, and the search view.
#include "core/browser/drives.h"
#include "gui/browser/main_window.h"
#include "tests/main_window_widgets.h"

#include "gui/controls/graphic_button.h"
#include "core/shell/binder.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/program_paths.h"
#include "core/shell/settings.h"
#include "gui/shell/theme.h"
#include "core/shell/texts.h"
#include "tests/window_looks.h"

#include <testsupport/signals.h>
#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace velmora;

namespace {

// Converts through the narrow string form, which fromStdString reads as UTF-8, so paths with
// spaces such as "found one.mp3" pass through unchanged.
QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// QVERIFY in a void helper returns only from the helper on failure: the failure is recorded, but
// the calling test carries on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a comparison with a missing file
// compares against empty bytes instead of stopping the test.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Texts are taken in row order, so comparing against a literal list checks both which files a pane
// shows and how it sorts them.
QStringList Entries(const QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names.append(list->item(i)->text());
  return names;
}

// Names come out in row order, not in the order they were clicked, so ctrl-clicking rows 0, 1 and
// 3 gives Alpha, beta, gamma.
QStringList Selected(const QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) names.append(list->item(i)->text());
  return names;
}

// Clicks the centre of the item's rectangle in viewport coordinates, as a user would; the row must
// exist, and its item must be laid out where it can be hit.
void Click(QListWidget* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(list->viewport(), button, mods, list->visualItemRect(list->item(row)).center());
}

// Answers every question of a file operation with yes and counts them.
struct YesDialogs : FileOperationDialogs {
  // Lets a test check that a refused command stopped before asking anything, where the count stays
  // at zero.
  int confirmations = 0;
  Answer confirm(const QString&, const QString&) override {
    ++confirmations;
    return Answer::Yes;
  }
  // Returns true to every progress report and ignores completion and errors, so a file operation
  // never waits on a user.
  bool progress(const QString&, int, int, const QString&) override { return true; }
  void progressDone() override {}
  void error(const QString&, const QString&) override {}
};

// Saves a picture only when VELMORA_SCREENSHOT_DIR is set; otherwise it does nothing. The 200 ms
// wait lets pending paints finish before the grab.
void Snapshot(QWidget* window, const char* name) {
  const QByteArray folder = qgetenv("VELMORA_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QTest::qWait(200);
  window->grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

}  // namespace

// config_ lives for the whole run, while dir_, the folder paths, the drive list and messages_ are
// rebuilt before every test by init, so no test sees another's files.
class BrowserWindowTest : public QObject {
  Q_OBJECT

  testsupport::TempDir config_;
  // Held by pointer so that init can replace the scratch tree with a fresh one for each test.
  std::unique_ptr<testsupport::TempDir> dir_;
  // All three end with a slash, matching how the panes report their folders, so QCOMPARE on
  // folder() works on these strings directly.
  QString src_, dst_, found_;
  // Each message the program shows is recorded here as its text, a bar, then its title. An empty
  // list means the test produced no message.
  QStringList messages_;
  // Owned here; only a raw pointer is handed to SetDriveInventory, so the inventory must be unset
  // before this object is replaced or destroyed.
  std::unique_ptr<FixedDriveInventory> drives_;

  // Builds a fixed layout. The source folder gets four WAV files with mixed-case names and
  // extensions, plus a text file and an MP3 that its pane must not list. The target folder gets
  // three MP3 files and one WAV it must not list, and the found folder gets two MP3s for search
  // results.
  void MakeFixture() {
    dir_ = std::make_unique<testsupport::TempDir>();
    src_ = Str(dir_->path() / "source") + u'/';
    dst_ = Str(dir_->path() / "target") + u'/';
    found_ = Str(dir_->path() / "found") + u'/';
    for (const QString& d : {src_, dst_, found_, Str(dir_->path() / "program")})
      QVERIFY(QDir().mkpath(d));
    const auto tone = testsupport::Tone(440, 8000, 1, 800);
    for (const char* name : {"beta.wav", "Alpha.wav", "gamma.WAV", "delta.wav"})
      testsupport::WritePcm16Wav(dir_->path() / "source" / name, 8000, 1, tone);
    WriteBytes(src_ + "readme.txt", "not a sound");
    WriteBytes(src_ + "song.mp3", "ID3 not listed on the left");
    for (const char* name : {"zulu.mp3", "Echo.mp3", "alpha.mp3"})
      WriteBytes(dst_ + name, QByteArray("mp3 data of ") + name);
    WriteBytes(dst_ + "left.wav", "a wav in the target folder");
    for (const char* name : {"found one.mp3", "found two.mp3"})
      WriteBytes(found_ + name, QByteArray("found ") + name);
    // Moves the program folder into the scratch tree and resets the settings to defaults, so the
    // window opens on exactly the source and target folders set next.
    SetProgramFolder(Str(dir_->path() / "program") + u'/');
    Settings() = AppSettings{};
    Settings().lastSourceFolder = src_;
    Settings().lastTargetFolder = dst_;
    // Only the root drive by default. Tests that need other drives replace the list before opening
    // a window.
    drives_ = std::make_unique<FixedDriveInventory>(
        std::vector<DriveInfo>{DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}}});
    SetDriveInventory(drives_.get());
    messages_.clear();
  }

  // The dialogs are installed before show, so any command a test sends goes through them. Exposure
  // failure only warns, and the test goes on.
  std::unique_ptr<MainWindow> OpenWindow(YesDialogs* dialogs = nullptr) {
    auto w = std::make_unique<MainWindow>();
    if (dialogs) w->fileOperation().setDialogs(dialogs);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
    return w;
  }

 private slots:
  // Runs once. The theme, the config folder, the library folder and the message handler stay in
  // place for every test.
  void initTestCase() {
    ApplyDarkTheme();
    // Settings the windows save (the music search on closing) go to a scratch folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Str(config_.path())));
    // The tests move the program folder; the encoder library is in the build tree.
    SetLibraryFolder(QStringLiteral(VELMORA_BUILD_LIB_DIR));
    // Records each message instead of showing a dialog and answers it with kResultOk, so no test
    // ever blocks on a message box.
    SetMessageHandler([this](const QString& text, int, const QString& title) -> int16_t {
      messages_.append(text + u'|' + title);
      return kResultOk;
    });
  }
  // The handler captures this object, so it is removed before the test object goes away.
  void cleanupTestCase() {
    SetMessageHandler({});
    SetDriveInventory(nullptr);
  }
  void init() { MakeFixture(); }
  // Unsets the inventory before the next init destroys drives_, so the global never points at a
  // freed inventory.
  void cleanup() { SetDriveInventory(nullptr); }

  // The source pane lists .wav in any case and sorts without regard to case: Alpha, beta, delta,
  // gamma.WAV. readme.txt and song.mp3 are left out. The target pane lists only the three MP3s, so
  // left.wav is missing.
  void panesListTheirFilesSorted() {
    auto w = OpenWindow();
    QCOMPARE(w->session().pane(0).folder(), src_);
    QCOMPARE(w->session().pane(1).folder(), dst_);
    QCOMPARE(Entries(Files(w.get(), 0)),
             QStringList({"Alpha.wav", "beta.wav", "delta.wav", "gamma.WAV"}));
    QCOMPARE(Entries(Files(w.get(), 1)), QStringList({"alpha.mp3", "Echo.mp3", "zulu.mp3"}));
    QCOMPARE(w->session().activePane(), 0);
    QCOMPARE(w->commands().sourceFolder(), src_);
    QCOMPARE(w->commands().targetFolder(), dst_);
    QCOMPARE(w->session().sourceView(), SourceView::Folder);
    // Row 1 of the target list, sorted alpha, Echo, zulu, is Echo.mp3. Clicking it makes the
    // target pane active and makes its file the active file.
    Click(Files(w.get(), 1), 1);
    Snapshot(w.get(), "main-window-files.png");
    QCOMPARE(w->session().activePane(), 1);
    QCOMPARE(w->activeFileName(), dst_ + "Echo.mp3");
    QVERIFY(w->fileAvailable());
    QCOMPARE(w->session().activeFile(), dst_ + "Echo.mp3");
    QCOMPARE(Files(w.get(), 1)->toolTip(), QStringLiteral("Echo.mp3"));
    // A folder change in the pane's folder list shows the subfolder's files.
    QVERIFY(QDir().mkpath(src_ + "sub"));
    testsupport::WritePcm16Wav(dir_->path() / "source" / "sub" / "inner.wav", 8000, 1,
                               testsupport::Tone(440, 8000, 1, 80));
    w->refreshFiles(0);
    QVERIFY(w->showFolder(0, src_ + "sub"));
    QCOMPARE(Entries(Files(w.get(), 0)), QStringList({"inner.wav"}));
    // A folder that does not exist is refused, and the pane stays where it was. The folder is
    // stored with a trailing slash even though it was passed without one.
    QVERIFY(!w->showFolder(0, src_ + "missing"));
    QCOMPARE(w->session().pane(0).folder(), src_ + "sub/");
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
  }

  // HOME points at a scratch folder only while the window is built and is restored at once. The
  // stored folders no longer exist, so both panes fall back to that home.
  void deletedStoredFolderOpensTheHomeFolder() {
    const QByteArray home = qgetenv("HOME");
    const QString scratchHome = Str(dir_->path() / "home");
    QVERIFY(QDir().mkpath(scratchHome));
    qputenv("HOME", QFile::encodeName(scratchHome));
    Settings().lastSourceFolder = src_ + "gone";
    Settings().lastTargetFolder = dst_ + "gone";
    auto w = OpenWindow();
    qputenv("HOME", home);
    // The user's home, not the folder the program is installed in.
    QCOMPARE(w->session().pane(0).folder(), scratchHome + u'/');
    QCOMPARE(w->session().pane(1).folder(), scratchHome + u'/');
    QCOMPARE(Files(w.get(), 0)->count(), 0);
    // An empty list: the active file is the folder alone, which is not available.
    QCOMPARE(w->activeFileName(), scratchHome + u'/');
    QVERIFY(!w->fileAvailable());
    QVERIFY(messages_.isEmpty());
  }

  // Starts two levels down in source/sub/deeper. Backspace in the file list and then in the folder
  // list each go up one level, back to the source folder.
  void backspaceShowsTheParentFolderOfTheFocusedPane() {
    QVERIFY(QDir().mkpath(src_ + "sub/deeper"));
    Settings().lastSourceFolder = src_ + "sub/deeper";
    auto w = OpenWindow();
    const QString top = Str(dir_->path()) + u'/';
    Files(w.get(), 0)->setFocus();
    QTest::keyClick(Files(w.get(), 0), Qt::Key_Backspace);
    QCOMPARE(w->session().pane(0).folder(), src_ + "sub/");
    QTest::keyClick(Folders(w.get(), 0), Qt::Key_Backspace);
    QCOMPARE(w->session().pane(0).folder(), src_);
    QCOMPARE(Entries(Files(w.get(), 0)), QStringList({"Alpha.wav", "beta.wav", "delta.wav", "gamma.WAV"}));
    // The target pane goes up when its list has the focus; the source pane stays.
    Click(Files(w.get(), 1), 0);
    QTest::keyClick(Files(w.get(), 1), Qt::Key_Backspace);
    QCOMPARE(w->session().pane(1).folder(), top);
    QCOMPARE(w->session().pane(0).folder(), src_);
    // At the top of the file system there is nowhere to go.
    QVERIFY(w->showFolder(1, QStringLiteral("/")));
    QTest::keyClick(Files(w.get(), 1), Qt::Key_Backspace);
    QCOMPARE(w->session().pane(1).folder(), QStringLiteral("/"));
    // Search results have no parent folder: the view stays.
    w->showSearchResults({found_ + "found one.mp3"});
    Click(Files(w.get(), 0), 0);
    QTest::keyClick(Files(w.get(), 0), Qt::Key_Backspace);
    QCOMPARE(w->session().sourceView(), SourceView::SearchResults);
    QCOMPARE(w->session().pane(0).folder(), src_);
    QVERIFY(messages_.isEmpty());
  }

  // The long volume name makes the entry text wide. EntriesCutInDropDown gives back every entry
  // the drop-down shows cut off, so an empty result in both panes means each entry fits.
  void driveListsShowEveryEntryWhole() {
    const QString stick = Str(dir_->path() / "media" / "a music stick with a long volume name") + u'/';
    QVERIFY(QDir().mkpath(stick));
    drives_->SetDrives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
                        DriveInfo{stick, DriveKind::Removable, QStringLiteral("STICK"), {}, {}}});
    auto w = OpenWindow();
    for (int pane = 0; pane < 2; ++pane) {
      QCOMPARE(Drives(w.get(), pane)->count(), 2);
      const QStringList cut = window_test::EntriesCutInDropDown(Drives(w.get(), pane));
      QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
  }

  // Ctrl-clicking rows 0, 1 and 3 selects Alpha, beta and gamma.WAV, and copySelection buffers all
  // three.
  void selectionSurvivesARescanOnReturnToTheForeground() {
    auto w = OpenWindow();
    Click(Files(w.get(), 0), 0);
    Click(Files(w.get(), 0), 1, Qt::ControlModifier);
    Click(Files(w.get(), 0), 3, Qt::ControlModifier);
    QCOMPARE(Selected(Files(w.get(), 0)), QStringList({"Alpha.wav", "beta.wav", "gamma.WAV"}));
    w->copySelection();
    QCOMPARE(w->fileOperation().sourceCount(), 3);

    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    // A second top-level window takes the activation away, and the main window marks a rescan as
    // pending while it is in the background.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!w->isActiveWindow());
    QTRY_VERIFY_WITH_TIMEOUT(w->session().rescanPending(), 3000);
    // Meanwhile another program changes the folders.
    testsupport::WritePcm16Wav(dir_->path() / "source" / "aardvark.wav", 8000, 1,
                               testsupport::Tone(440, 8000, 1, 80));
    QVERIFY(QFile::remove(src_ + "beta.wav"));
    WriteBytes(dst_ + "new.mp3", "new");
    w->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().rescanPending(), 3000);
    QCOMPARE(Entries(Files(w.get(), 0)),
             QStringList({"aardvark.wav", "Alpha.wav", "delta.wav", "gamma.WAV"}));
    QCOMPARE(Selected(Files(w.get(), 0)), QStringList({"Alpha.wav", "gamma.WAV"}));
    QVERIFY(Entries(Files(w.get(), 1)).contains(QStringLiteral("new.mp3")));
    // Re-reading the source pane forgot the copied selection.
    QCOMPARE(w->fileOperation().sourceCount(), 0);
    QCOMPARE(w->session().activePane(), 0);
  }

  // Row 2 is delta.wav. It is deleted on disk without a rescan, so the list still shows it and the
  // right-click finds the file gone.
  void vanishedFileGivesItsMessage() {
    auto w = OpenWindow();
    Click(Files(w.get(), 0), 2);
    QVERIFY(QFile::remove(src_ + "delta.wav"));
    Click(Files(w.get(), 0), 2, Qt::NoModifier, Qt::RightButton);
    QCOMPARE(messages_, QStringList({"The file\n" + src_ +
                                     "delta.wav is no longer available. Please select a "
                                     "different file|VELMORA MP3 Encoder"}));
    QVERIFY(!w->findChild<QAction*>(QStringLiteral("playAction"))->isEnabled());
    // The context menu is hidden after each right-click so it does not stay open for the next
    // click.
    w->findChild<QMenu*>(QStringLiteral("fileMenu"))->hide();
    // An existing file enables the menu's "Start" entry.
    messages_.clear();
    Click(Files(w.get(), 0), 0, Qt::NoModifier, Qt::RightButton);
    QVERIFY(messages_.isEmpty());
    QVERIFY(w->findChild<QAction*>(QStringLiteral("playAction"))->isEnabled());
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("playAction"))->text(), QStringLiteral("Start"));
    QCOMPARE(w->session().activeFile(), src_ + "Alpha.wav");
    w->findChild<QMenu*>(QStringLiteral("fileMenu"))->hide();
  }

  // Clicking row 0 and then shift-clicking row 2 selects Alpha, beta and delta. Ctrl+C buffers
  // them with Alpha first, and Ctrl+V copies them into the target folder byte for byte.
  void copyAndPasteCopiesTheSelectionOnce() {
    YesDialogs dialogs;
    auto w = OpenWindow(&dialogs);
    Click(Files(w.get(), 0), 0);
    Click(Files(w.get(), 0), 2, Qt::ShiftModifier);
    QTest::keyClick(Files(w.get(), 0), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(w->commands().firstBuffered(), QStringLiteral("Alpha.wav"));
    QTest::keyClick(Files(w.get(), 0), Qt::Key_V, Qt::ControlModifier);
    for (const char* name : {"Alpha.wav", "beta.wav", "delta.wav"}) {
      QVERIFY2(QFile::exists(dst_ + name), name);
      QCOMPARE(ReadBytes(dst_ + name), ReadBytes(src_ + name));
    }
    QVERIFY(!QFile::exists(dst_ + "gamma.WAV"));
    // The target pane lists MP3 files only.
    QCOMPARE(Entries(Files(w.get(), 1)), QStringList({"alpha.mp3", "Echo.mp3", "zulu.mp3"}));
    QCOMPARE(w->fileOperation().sourceCount(), 0);
    // A second paste has nothing to paste.
    QVERIFY(QFile::remove(dst_ + "beta.wav"));
    QTest::keyClick(Files(w.get(), 0), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!QFile::exists(dst_ + "beta.wav"));
    QVERIFY(messages_.isEmpty());
  }

  // Rows 1 and 3 are beta.wav and gamma.WAV. Ctrl+X turns cut mode on, and the paste turns it off,
  // moves both files and rereads the source list.
  void cutAndPasteMovesTheFiles() {
    YesDialogs dialogs;
    auto w = OpenWindow(&dialogs);
    Click(Files(w.get(), 0), 1);
    Click(Files(w.get(), 0), 3, Qt::ControlModifier);
    const QByteArray beta = ReadBytes(src_ + "beta.wav");
    QTest::keyClick(Files(w.get(), 0), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(w->commands().cutMode());
    QTest::keyClick(Files(w.get(), 0), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!w->commands().cutMode());
    QVERIFY(!QFile::exists(src_ + "beta.wav"));
    QVERIFY(!QFile::exists(src_ + "gamma.WAV"));
    QCOMPARE(ReadBytes(dst_ + "beta.wav"), beta);
    QVERIFY(QFile::exists(dst_ + "gamma.WAV"));
    QCOMPARE(Entries(Files(w.get(), 0)), QStringList({"Alpha.wav", "delta.wav"}));
  }

  // With the target folder set to the source folder, the paste is refused with a message. Nothing
  // changes on disk, and no confirmation is asked first.
  void pasteOntoTheSameFolderIsRefused() {
    Settings().lastTargetFolder = src_;
    YesDialogs dialogs;
    auto w = OpenWindow(&dialogs);
    Click(Files(w.get(), 0), 0);
    QTest::keyClick(Files(w.get(), 0), Qt::Key_C, Qt::ControlModifier);
    const QStringList before = QDir(src_).entryList(QDir::Files);
    QTest::keyClick(Files(w.get(), 0), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(messages_, QStringList({"Source path and target path are identical!\nProcess is "
                                     "being aborted!|VELMORA MP3 Encoder"}));
    QCOMPARE(QDir(src_).entryList(QDir::Files), before);
    QCOMPARE(dialogs.confirmations, 0);
  }

  // The target folder is the root of a drive listed as a CD-ROM. F5 is refused with a message, and
  // nothing is written there.
  void pasteToACdRomIsRefused() {
    const QString cd = Str(dir_->path() / "cdrom") + u'/';
    QVERIFY(QDir().mkpath(cd));
    drives_->SetDrives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
                        DriveInfo{cd, DriveKind::CdRom, QStringLiteral("DISC"), {}, {}}});
    Settings().lastTargetFolder = cd;
    YesDialogs dialogs;
    auto w = OpenWindow(&dialogs);
    Click(Files(w.get(), 0), 0);
    QTest::keyClick(Files(w.get(), 0), Qt::Key_F5);
    QCOMPARE(messages_, QStringList({"You cannot save to a CD-ROM. Please select a path on your "
                                     "hard drive from the target files menu. Process is being "
                                     "aborted.|VELMORA MP3 Encoder"}));
    QVERIFY(QDir(cd).entryList(QDir::Files).isEmpty());
  }

  // In the search view the drive drop-down is hidden. Clicking row 1 and then shift-clicking row 0
  // selects both results, and F5 copies them to the target folder.
  void f5CopiesSearchResultsIntoTheTargetFolder() {
    YesDialogs dialogs;
    auto w = OpenWindow(&dialogs);
    w->showSearchResults({found_ + "found one.mp3", found_ + "found two.mp3"});
    QVERIFY((w->session().sourceView() == SourceView::SearchResults));
    QVERIFY(Drives(w.get(), 0)->isHidden());
    Click(Files(w.get(), 0), 1);
    QCOMPARE(w->activeFileName(), found_ + "found two.mp3");
    Click(Files(w.get(), 0), 0, Qt::ShiftModifier);
    QTest::keyClick(Files(w.get(), 0), Qt::Key_F5);
    QCOMPARE(ReadBytes(dst_ + "found one.mp3"), ReadBytes(found_ + "found one.mp3"));
    QVERIFY(QFile::exists(dst_ + "found two.mp3"));
    // The target list is reread and sorted with the copies included. Of the copied names, only
    // "found one.mp3" ends up selected.
    QCOMPARE(Entries(Files(w.get(), 1)), QStringList({"alpha.mp3", "Echo.mp3", "found one.mp3",
                                                  "found two.mp3", "zulu.mp3"}));
    QCOMPARE(Selected(Files(w.get(), 1)), QStringList({"found one.mp3"}));
    // The search view stayed as it was.
    QCOMPARE(Entries(Files(w.get(), 0)).size(), 2);
    QVERIFY(messages_.isEmpty());
  }

  // XDG_DATA_HOME points at a scratch folder, so the trash is data/Trash, with the file under
  // files/ and a .trashinfo under info/. The variable is cleared at the end so later tests use the
  // normal location.
  void deleteMovesTargetFilesToTheTrash() {
    const QString data = Str(dir_->path() / "data");
    QVERIFY(QDir().mkpath(data));
    qputenv("XDG_DATA_HOME", data.toUtf8());
    YesDialogs dialogs;
    auto w = OpenWindow(&dialogs);
    // With the source pane active, Delete does nothing.
    Click(Files(w.get(), 0), 0);
    QTest::keyClick(Files(w.get(), 0), Qt::Key_Delete);
    QVERIFY(QFile::exists(src_ + "Alpha.wav"));
    QCOMPARE(dialogs.confirmations, 0);

    // Row 1 of the target list is Echo.mp3. Delete asks at least once and moves it to the trash,
    // leaving alpha and zulu listed.
    Click(Files(w.get(), 1), 1);
    const QByteArray echo = ReadBytes(dst_ + "Echo.mp3");
    QTest::keyClick(Files(w.get(), 1), Qt::Key_Delete);
    QVERIFY(dialogs.confirmations >= 1);
    QVERIFY(!QFile::exists(dst_ + "Echo.mp3"));
    QCOMPARE(Entries(Files(w.get(), 1)), QStringList({"alpha.mp3", "zulu.mp3"}));
    const QString trashed = data + "/Trash/files/Echo.mp3";
    QCOMPARE(ReadBytes(trashed), echo);
    const QByteArray info = ReadBytes(data + "/Trash/info/Echo.mp3.trashinfo");
    // The info file's Path= line holds the original absolute path, percent-encoded with slashes
    // left as they are, for example "found one.mp3" would become found%20one.mp3.
    QVERIFY2(info.contains("Path=" + QUrl::toPercentEncoding(dst_ + "Echo.mp3", "/")),
             info.constData());
    // Restorable: putting it back where the info says gives the file again.
    QVERIFY(QFile::rename(trashed, dst_ + "Echo.mp3"));
    QCOMPARE(ReadBytes(dst_ + "Echo.mp3"), echo);
    // F8 is the same command.
    w->refreshFiles(1);
    Click(Files(w.get(), 1), 2);
    QTest::keyClick(Files(w.get(), 1), Qt::Key_F8);
    QVERIFY(!QFile::exists(dst_ + "zulu.mp3"));
    qunsetenv("XDG_DATA_HOME");
  }

  // kind is stored as an int and cast back to DriveKind in the test. Both removable rows differ
  // only by device: /dev/sdz1 asks for media, while /dev/fd0 asks for a disk. The network row
  // gives no advice line.
  void emptyDriveIsRetriedThenTheLastGoodFolderReturns_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("advice");
    QTest::newRow("removable") << int(DriveKind::Removable) << "/dev/sdz1"
                               << "\nPlease insert some media in the drive!";
    QTest::newRow("floppy") << int(DriveKind::Removable) << "/dev/fd0"
                            << "\nPlease insert a disk in the disk drive.";
    QTest::newRow("cd-rom") << int(DriveKind::CdRom) << "/dev/sr0"
                            << "\nPlease insert a CD-ROM in the CD-ROM drive!";
    QTest::newRow("network") << int(DriveKind::Network) << "server:/x" << "";
  }
  // The drive's root folder is never created, so choosing the drive fails until it is made further
  // down.
  void emptyDriveIsRetriedThenTheLastGoodFolderReturns() {
    QFETCH(int, kind);
    QFETCH(QString, device);
    QFETCH(QString, advice);
    const QString root = Str(dir_->path() / "media" / "empty") + u'/';
    drives_->SetDrives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
                        DriveInfo{root, DriveKind(kind), {}, device, {}}});
    auto w = OpenWindow();
    // Drive entries begin with the root path followed by a tab, which is how the entry for this
    // drive is found.
    int entry = -1;
    for (int i = 0; i < Drives(w.get(), 0)->count(); ++i)
      if (Drives(w.get(), 0)->itemText(i).startsWith(root + u'\t')) entry = i;
    QVERIFY(entry >= 0);
    QElapsedTimer clock;
    clock.start();
    // Emitting activated runs the handler synchronously. At least 500 ms pass before it returns,
    // which shows the drive was retried before the message came.
    emit Drives(w.get(), 0)->activated(entry);
    QVERIFY(clock.elapsed() >= 500);
    QCOMPARE(messages_, QStringList({"Access to drive [ " + root + " ] unsuccessful!" + advice +
                                     "|VELMORA MP3 Encoder"}));
    // After the failure nothing is left pending: the pane is back in the source folder with its
    // four files, and the drop-down shows the root entry again.
    QVERIFY(!w->session().driveRetryPending());
    QCOMPARE(w->session().pane(0).folder(), src_);
    QVERIFY(Drives(w.get(), 0)->currentText().startsWith(QStringLiteral("/\t")));
    QCOMPARE(Files(w.get(), 0)->count(), 4);
    // A drive that is there opens its root.
    messages_.clear();
    // Once the folder exists, the same entry opens its root without a message and records it as
    // the pane's last good folder.
    QVERIFY(QDir().mkpath(root));
    emit Drives(w.get(), 0)->activated(entry);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(w->session().pane(0).folder(), root);
    QCOMPARE(w->session().pane(0).lastGoodFolder(), root);
  }

  // Toggling with no results gives a message and leaves the window enabled.
  void searchViewToggles() {
    auto w = OpenWindow();
    w->toggleSearchResults();
    QCOMPARE(messages_, QStringList({"There are no files in the search list that can be "
                                     "displayed!|VELMORA MP3 Encoder"}));
    QVERIFY(w->isEnabled());
    messages_.clear();
    const QRect folderGeometry = Files(w.get(), 0)->geometry();
    w->showSearchResults({found_ + "found one.mp3"});
    QCOMPARE(w->session().sourceView(), SourceView::SearchResults);
    QVERIFY(Button(w.get(), "switchViewButton")->isEnabled());
    // In the search view the file list moves up to where the drive drop-down was and grows taller.
    // It also lists full paths instead of bare names.
    QCOMPARE(Files(w.get(), 0)->y(), Drives(w.get(), 0)->y());
    QVERIFY(Files(w.get(), 0)->height() > folderGeometry.height());
    // Re-reading does not touch a search view.
    w->refreshFiles(0);
    QCOMPARE(Entries(Files(w.get(), 0)), QStringList({found_ + "found one.mp3"}));
    // The switch button hides the result and shows it again.
    Button(w.get(), "switchViewButton")->click();
    QCOMPARE(w->session().sourceView(), SourceView::Folder);
    // Switching back puts the list at exactly its old geometry and shows the four folder files
    // again.
    QCOMPARE(Files(w.get(), 0)->geometry(), folderGeometry);
    QVERIFY(!Drives(w.get(), 0)->isHidden());
    QCOMPARE(Entries(Files(w.get(), 0)).size(), 4);
    Button(w.get(), "switchViewButton")->click();
    QCOMPARE(w->session().sourceView(), SourceView::SearchResults);
    QCOMPARE(Entries(Files(w.get(), 0)), QStringList({found_ + "found one.mp3"}));
    Click(Files(w.get(), 0), 0);
    QVERIFY(w->fileAvailable());
    QCOMPARE(w->session().activeFile(), found_ + "found one.mp3");
    QVERIFY(messages_.isEmpty());
  }

  // The header label shows the count of results, and its tooltip is not the folder. Switching
  // views shows the folder path in the tooltip.
  void searchResultsHeaderShowsTheirNumber() {
    auto w = OpenWindow();
    w->showSearchResults({found_ + "found one.mp3", found_ + "found two.mp3"});
    // The header follows the list: the number of results, not the folder behind them.
    QCOMPARE(Label(w.get(), "sourcePathLabel")->text(), QStringLiteral("Files found: 2"));
    QVERIFY(!Label(w.get(), "sourcePathLabel")->toolTip().contains(src_));
    Button(w.get(), "switchViewButton")->click();
    QCOMPARE(Label(w.get(), "sourcePathLabel")->toolTip(), src_);
    Button(w.get(), "switchViewButton")->click();
    QCOMPARE(Label(w.get(), "sourcePathLabel")->text(), QStringLiteral("Files found: 2"));
    // A folder change leaves the results: the header shows the folder again.
    QVERIFY(w->showFolder(0, found_));
    QCOMPARE(Label(w.get(), "sourcePathLabel")->toolTip(), found_);
    QVERIFY(!Drives(w.get(), 0)->isHidden());
    QCOMPARE(Entries(Files(w.get(), 0)), QStringList());
  }

  // The zero-delay timer fires inside the modal event loop that the search button starts. It
  // clicks the dialog's cancel button, found by object name. If no such dialog is showing,
  // cancelled stays false and the test fails.
  void searchCancelShowsTheFolder() {
    auto w = OpenWindow();
    w->showSearchResults({found_ + "found one.mp3", found_ + "found two.mp3"});
    // The search dialog closed with Cancel: the main window hears it and shows the folder.
    bool cancelled = false;
    QTimer::singleShot(0, [&cancelled] {
      QWidget* search = QApplication::activeModalWidget();
      if (!search || search->objectName() != QLatin1String("MusicSearchDialog")) return;
      search->findChild<GraphicButton*>(QStringLiteral("btnAbbrechen"))->click();
      cancelled = true;
    });
    Button(w.get(), "searchButton")->click();
    QVERIFY(cancelled);
    QCOMPARE(w->session().sourceView(), SourceView::Folder);
    QCOMPARE(Entries(Files(w.get(), 0)), QStringList({"Alpha.wav", "beta.wav", "delta.wav", "gamma.WAV"}));
    QVERIFY(!Drives(w.get(), 0)->isHidden());
    // The results are kept for the switch button.
    QVERIFY(Button(w.get(), "switchViewButton")->isEnabled());
    Button(w.get(), "switchViewButton")->click();
    QCOMPARE(Entries(Files(w.get(), 0)).size(), 2);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
  }

  // Passing an empty list ends the search view instead of showing an empty one.
  void emptySearchResultShowsTheFolder() {
    auto w = OpenWindow();
    w->showSearchResults({found_ + "found one.mp3"});
    // A search cancelled before it found anything hands over an empty list: the folder's
    // files are listed again, not an empty list.
    w->showSearchResults({});
    QCOMPARE(w->session().sourceView(), SourceView::Folder);
    QCOMPARE(Entries(Files(w.get(), 0)), QStringList({"Alpha.wav", "beta.wav", "delta.wav", "gamma.WAV"}));
    QVERIFY(!Drives(w.get(), 0)->isHidden());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
  }

  // The test owns the mime data and deletes it only after both events, because sendEvent handles
  // each event synchronously. The drop is sent only after the enter event has been accepted.
  void dropOnTheTargetListConvertsTheDroppedFiles() {
    testsupport::WritePcm16Wav(dir_->path() / "found" / "dropped tune.wav", 44100, 2,
                               testsupport::StereoTones(440, 660, 44100, 22050, 0.3));
    auto w = OpenWindow();
    const QString path = found_ + "dropped tune.wav";
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = Files(w.get(), 1)->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Files(w.get(), 1)->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Files(w.get(), 1)->viewport(), &drop);
    delete mime;
    QCOMPARE(w->session().droppedFiles(), QStringList({path}));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
    // The dropped WAV becomes an MP3 with the same base name in the target folder. A size over
    // 1000 bytes and a first byte of 0xFF show the file starts straight with an audio frame.
    const QByteArray mp3 = ReadBytes(dst_ + "dropped tune.mp3");
    QVERIFY(mp3.size() > 1000);
    QCOMPARE(uint8_t(mp3.at(0)), uint8_t(0xFF));
    QVERIFY(Entries(Files(w.get(), 1)).contains(QStringLiteral("dropped tune.mp3")));
    QVERIFY(w->isEnabled());
  }

  // With epsilon.wav added, the source list is Alpha, beta, delta, epsilon, gamma, so row 3 is
  // epsilon.
  void convertButtonConvertsTheSourceSelection() {
    testsupport::WritePcm16Wav(dir_->path() / "source" / "epsilon.wav", 44100, 2,
                               testsupport::StereoTones(440, 660, 44100, 22050, 0.3));
    auto w = OpenWindow();
    Click(Files(w.get(), 0), 3);
    QCOMPARE(Selected(Files(w.get(), 0)), QStringList({"epsilon.wav"}));
    Button(w.get(), "convertButton")->click();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
    const QByteArray mp3 = ReadBytes(dst_ + "epsilon.mp3");
    QVERIFY(mp3.size() > 1000);
    QCOMPARE(uint8_t(mp3.at(0)), uint8_t(0xFF));
    QVERIFY(Entries(Files(w.get(), 1)).contains(QStringLiteral("epsilon.mp3")));
    // Only the selected file was converted.
    QCOMPARE(QDir(dst_).entryList({QStringLiteral("*.mp3")}, QDir::Files).size(), 4);
    QVERIFY(w->session().droppedFiles().isEmpty());
  }

  // The editor is modal, so the tag button's click returns only after the timer presses Return.
  // The 1600 ms wait keeps the window inactive long enough for the rescan timer to mark a rescan.
  void afterTheTagEditorAClickInTheSourceListCounts() {
    auto w = OpenWindow();
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    Click(Files(w.get(), 0), 0);  // a source entry selected: the tag button may open
    Click(Files(w.get(), 1), 1);  // the tag editor works on the target's Echo.mp3
    QCOMPARE(w->session().activePane(), 1);
    // The editor stays up past a tick of the rescan timer, then OK.
    QTimer::singleShot(1600, [] {
      if (QWidget* editor = QApplication::activeModalWidget()) QTest::keyClick(editor, Qt::Key_Return);
    });
    Button(w.get(), "tagButton")->click();
    QVERIFY2(w->session().rescanPending(), "the rescan timer should have found the window in the background");
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    // A click in the source list after the tag editor must still make the source pane active. It
    // must keep beta.wav selected through the rescan that follows.
    Click(Files(w.get(), 0), 1);  // beta.wav
    QCOMPARE(w->session().activePane(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().rescanPending(), 3000);
    QCOMPARE(w->session().activePane(), 0);
    QCOMPARE(Selected(Files(w.get(), 0)), QStringList({"beta.wav"}));
    messages_.clear();
    Button(w.get(), "convertButton")->click();
    // The convert run must not produce the message text stored under that id.
    QVERIFY2(!messages_.join(u'\n').contains(LoadText(25018)), qPrintable(messages_.join(u'\n')));
    QTRY_VERIFY(Entries(Files(w.get(), 1)).contains(QStringLiteral("beta.mp3")));
  }

  // Tab is pressed from the source drive list until the focus comes back to it. The limit of 40
  // presses ends the loop if the cycle never returns there.
  void tabReachesEveryButtonAndSpacePressesIt() {
    auto w = OpenWindow();
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    Drives(w.get(), 0)->setFocus();
    QStringList reached;
    for (int i = 0; i < 40; ++i) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      if (!reached.isEmpty() && focus == Drives(w.get(), 0)) break;
      reached << focus->objectName();
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    const QStringList expected = {
        "sourceDriveList", "sourceFolderList", "sourceFileList", "targetDriveList",
        "targetFolderList", "targetFileList", "helpButton", "qualityButton", "convertButton",
        "propertiesButton", "tagButton", "playButton", "stopButton", "searchButton",
        "deleteButton", "exitButton"};
    // The switch button is disabled until there are search results: Tab passes it.
    QCOMPARE(reached, expected);
    // A focused button is pressed with Space.
    GraphicButton* convert = Button(w.get(), "convertButton");
    // Space on a focused GraphicButton emits clicked exactly once.
    convert->setFocus();
    QVERIFY(convert->hasFocus());
    QSignalSpy pressed(convert, &GraphicButton::clicked);
    QTest::keyClick(convert, Qt::Key_Space);
    QCOMPARE(pressed.count(), 1);
  }

  // The active list carries a true "active" property that a style sheet can match, and only one
  // list has it at a time.
  void activeListIsMarkedAndPanesShowTheirPath() {
    auto w = OpenWindow();
    QVERIFY(Files(w.get(), 0)->property("active").toBool());
    QVERIFY(!Files(w.get(), 1)->property("active").toBool());
    Click(Files(w.get(), 1), 0);
    QVERIFY(!Files(w.get(), 0)->property("active").toBool());
    QVERIFY(Files(w.get(), 1)->property("active").toBool());
    QCOMPARE(Label(w.get(), "sourcePathLabel")->toolTip(), src_);
    QCOMPARE(Label(w.get(), "targetPathLabel")->toolTip(), dst_);
    QVERIFY(w->showFolder(0, found_));
    QCOMPARE(Label(w.get(), "sourcePathLabel")->toolTip(), found_);
    QVERIFY(!Label(w.get(), "sourcePathLabel")->text().isEmpty());
  }

  // The smallest size is the size the window opens with. Growing by 400×300 gives each file list
  // half the width (200) and the full height (300), moves the target list right by 200, and moves
  // the exit button by the whole amount.
  void windowGrowsWithItsListsAndRemembersItsSize() {
    auto w = OpenWindow();
    const QSize smallest = w->size();
    QCOMPARE(w->minimumSize(), smallest);
    const QRect sourceBefore = Files(w.get(), 0)->geometry();
    const QRect targetBefore = Files(w.get(), 1)->geometry();
    const QPoint exitBefore = Button(w.get(), "exitButton")->pos();
    w->resize(smallest + QSize(400, 300));
    QTRY_COMPARE(w->size(), smallest + QSize(400, 300));
    QCOMPARE(Files(w.get(), 0)->width(), sourceBefore.width() + 200);
    QCOMPARE(Files(w.get(), 0)->height(), sourceBefore.height() + 300);
    QCOMPARE(Files(w.get(), 1)->x(), targetBefore.x() + 200);
    QCOMPARE(Files(w.get(), 1)->height(), targetBefore.height() + 300);
    QCOMPARE(Button(w.get(), "exitButton")->pos(), exitBefore + QPoint(400, 300));
    Snapshot(w.get(), "main-window-large.png");
    // The new size is stored in the settings as soon as the window is resized, before the window
    // closes.
    QCOMPARE(Settings().mainWindowWidth, smallest.width() + 400);
    QCOMPARE(Settings().mainWindowHeight, smallest.height() + 300);
    // Closing this window lets the next one read the stored size. Shrinking 100 pixels below the
    // minimum is clamped back to the minimum.
    w.reset();
    // The next window opens at the remembered size; smaller than the smallest is not allowed.
    auto again = OpenWindow();
    QCOMPARE(again->size(), smallest + QSize(400, 300));
    again->resize(smallest - QSize(100, 100));
    QCOMPARE(again->size(), smallest);
  }

  // Ctrl+A selects all four source files, and backslash moves the focus to the target list.
  void keyTableSelectsAllAndSwitchesPanes() {
    auto w = OpenWindow();
    Click(Files(w.get(), 0), 0);
    QTest::keyClick(Files(w.get(), 0), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(Selected(Files(w.get(), 0)).size(), 4);
    Files(w.get(), 0)->setFocus();
    QTest::keyClick(Files(w.get(), 0), Qt::Key_Backslash);
    QTRY_VERIFY(Files(w.get(), 1)->hasFocus());
    // Down arrow moves the selection and counts as a press in that list.
    Click(Files(w.get(), 1), 0);
    // Down moves from row 0 to row 1. The pane saves that row and becomes the active pane, just as
    // a click would make it.
    QTest::keyClick(Files(w.get(), 1), Qt::Key_Down);
    QCOMPARE(Files(w.get(), 1)->currentRow(), 1);
    QCOMPARE(w->session().pane(1).savedRow(), 1);
    QCOMPARE(w->session().activePane(), 1);
  }
};

// QTEST_MAIN builds the application object and runs every private slot in turn. The .moc include
// is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(BrowserWindowTest)
#include "browser_main_window_test.moc"

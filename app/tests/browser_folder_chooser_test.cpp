// The file chooser: a file name to save under, a folder, invalid names, unreachable drives
// and cancel, on real temporary folders.
#include "core/browser/drives.h"
#include "gui/browser/folder_chooser_dialog.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/message_dialog.h"
#include "tests/find_widget.h"

#include <testsupport/tempdir.h>

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {
// Converts a filesystem path to a QString through its narrow string form.
QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
}  // namespace

#include "gui/shell/theme.h"

#include "dialog_help.h"
#include "window_looks.h"

using velmora::dialog_test::HelpOpensOverTheDialog;
using velmora::window_test::EntriesCutInDropDown;
using velmora::window_test::LooksDark;
using velmora::window_test::SaveScreenshot;

class BrowserLoadSaveTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir_;
  QString base_;
  QStringList messages_;
  std::unique_ptr<FixedDriveInventory> drives_;

 private slots:
  // Every message is recorded as "text|title" and answered Ok at once, so no message box waits for
  // input and tests can compare the exact texts.
  void initTestCase() {
    SetMessageHandler([this](const QString& text, int, const QString& title) -> int16_t {
      messages_.append(text + u'|' + title);
      return kResultOk;
    });
  }
  // Puts back the default handler and unregisters the drive inventory once all tests have run.
  void cleanupTestCase() {
    SetMessageHandler({});
    SetDriveInventory(nullptr);
  }
  // Each test gets a music folder with one subfolder and one file, and a drive list holding only
  // "/".
  void init() {
    dir_ = std::make_unique<testsupport::TempDir>();
    base_ = Str(dir_->path()) + u'/';
    QVERIFY(QDir().mkpath(base_ + "music/sub"));
    QFile f(base_ + "music/Song.mp3");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    drives_ = std::make_unique<FixedDriveInventory>(
        std::vector<DriveInfo>{DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}}});
    SetDriveInventory(drives_.get());
    messages_.clear();
  }

  // The dialog, its folder list and its name field must all follow the dark theme; a screenshot is
  // saved for inspection.
  void followsTheDarkLook() {
    ApplyDarkTheme();
    FileChooserRequest request;
    request.startFolder = base_ + "music";
    request.fileName = QStringLiteral("Song.mp3");
    FolderChooserDialog dialog(ChooserMode::FileName, request);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(LooksDark(&dialog));
    QVERIFY(LooksDark(Widget<QListWidget>(&dialog, "folderList")));
    QVERIFY(LooksDark(Widget<QLineEdit>(&dialog, "fileNameEdit")));
    SaveScreenshot(&dialog, "folder-chooser.png");
  }

  // The proposed name starts selected, so typed text replaces it instead of being appended. Return
  // accepts, and every folder in the request comes back with a trailing slash.
  void fileNameModeProposesTheNameSelectedAndReturnsTheNewOne() {
    FileChooserRequest request;
    request.startFolder = base_ + "music";
    request.fileName = QStringLiteral("Song.mp3");
    FolderChooserDialog dialog(ChooserMode::FileName, request);
    dialog.show();
    QCOMPARE(Widget<QLineEdit>(&dialog, "fileNameEdit")->text(), QStringLiteral("Song.mp3"));
    QCOMPARE(Widget<QLineEdit>(&dialog, "fileNameEdit")->selectedText(), QStringLiteral("Song.mp3"));
    QCOMPARE(Widget<QListWidget>(&dialog, "fileList")->count(), 1);
    QCOMPARE(Widget<QLabel>(&dialog, "titleLabel")->text(), QStringLiteral("Save"));
    // Typing replaces the selected proposal.
    QTest::keyClicks(Widget<QLineEdit>(&dialog, "fileNameEdit"), QStringLiteral("Song (2).mp3"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!request.cancelled);
    QCOMPARE(request.fullPath, base_ + "music/Song (2).mp3");
    QCOMPARE(request.fileName, QStringLiteral("Song (2).mp3"));
    QCOMPARE(request.chosenFolder, base_ + "music/");
    QCOMPARE(request.startFolder, base_ + "music/");
    QVERIFY(messages_.isEmpty());
  }

  // The tooltip holds the full folder path; the visible text is only checked to end with the
  // folder name.
  void showsTheFolderItLists() {
    FileChooserRequest request;
    request.startFolder = base_ + "music";
    FolderChooserDialog dialog(ChooserMode::Folder, request);
    dialog.show();
    auto* path = dialog.findChild<QLabel*>(QStringLiteral("pathLabel"));
    QVERIFY2(path, "the chooser shows no current path");
    QVERIFY(path->isVisible());
    QCOMPARE(path->toolTip(), base_ + "music/");
    QVERIFY(!path->text().isEmpty());
    QVERIFY(dialog.showFolder(base_ + "music/sub"));
    QCOMPARE(path->toolTip(), base_ + "music/sub/");
    QVERIFY(path->text().endsWith(QStringLiteral("sub/")));
  }

  // The first dialog is destroyed at the end of its block before the second opens; help must open
  // from the button and from F1 in the name field, which has focus at opening.
  void helpButtonAndF1OpenTheHelp() {
    FileChooserRequest request;
    request.startFolder = base_ + "music";
    request.fileName = QStringLiteral("Song.mp3");
    {
      FolderChooserDialog dialog(ChooserMode::FileName, request);
      HelpOpensOverTheDialog(dialog, [&dialog] { QTest::mouseClick(Widget<GraphicButton>(&dialog, "helpButton"), Qt::LeftButton); });
    }
    FolderChooserDialog second(ChooserMode::FileName, request);
    // F1 while the name field has the keyboard focus, as it has at opening.
    HelpOpensOverTheDialog(second, [&second] { QTest::keyClick(Widget<QLineEdit>(&second, "fileNameEdit"), Qt::Key_F1); });
    QVERIFY(messages_.isEmpty());
  }

  // A removable drive with a long volume name is added so the drop-down must be wide enough to
  // show every entry in full.
  void driveListShowsEveryEntryWhole() {
    const QString stick = base_ + "media/a music stick with a long volume name/";
    QVERIFY(QDir().mkpath(stick));
    drives_->SetDrives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
                        DriveInfo{stick, DriveKind::Removable, QStringLiteral("STICK"), {}, {}}});
    FileChooserRequest request;
    request.startFolder = base_ + "music";
    FolderChooserDialog dialog(ChooserMode::Folder, request);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(Widget<QComboBox>(&dialog, "driveList")->count(), 2);
    const QStringList cut = EntriesCutInDropDown(Widget<QComboBox>(&dialog, "driveList"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
  }

  // A colon, a leading dot and a slash are refused with a message; an empty name is refused
  // without one.
  void fileNameModeRefusesInvalidAndEmptyNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("message");
    QTest::newRow("colon") << "a:b" << true;
    QTest::newRow("leading dot") << ".hidden" << true;
    QTest::newRow("slash") << "x/y.mp3" << true;
    QTest::newRow("empty") << "" << false;
  }
  void fileNameModeRefusesInvalidAndEmptyNames() {
    QFETCH(QString, name);
    QFETCH(bool, message);
    FileChooserRequest request;
    request.startFolder = base_ + "music";
    FolderChooserDialog dialog(ChooserMode::FileName, request);
    dialog.show();
    Widget<QLineEdit>(&dialog, "fileNameEdit")->setText(name);
    Widget<GraphicButton>(&dialog, "okButton")->click();
    // A refused name keeps the dialog open with no result.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    if (message)
      QCOMPARE(messages_, QStringList({"Saving not possible! Please check: \n-filename\n-save "
                                       "location\n-media\n" + name + "|VELMORA MP3 Encoder"}));
    else
      QVERIFY(messages_.isEmpty());
    // The dialog is still usable: a valid name closes it.
    Widget<QLineEdit>(&dialog, "fileNameEdit")->setText(QStringLiteral("ok.mp3"));
    // A valid name afterwards still accepts, so a refusal leaves the dialog usable.
    dialog.onOk();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(request.fullPath, base_ + "music/ok.mp3");
  }

  void folderModeReturnsTheFolderShown() {
    FileChooserRequest request;
    request.startFolder = base_ + "music";
    FolderChooserDialog dialog(ChooserMode::Folder, request);
    dialog.show();
    // Into the subfolder by its folder list entry.
    const QList<QListWidgetItem*> sub =
        Widget<QListWidget>(&dialog, "folderList")->findItems(QStringLiteral("sub"), Qt::MatchExactly);
    QCOMPARE(sub.size(), 1);
    // The double-click signal is emitted directly, entering "sub" as a user double-click would.
    emit Widget<QListWidget>(&dialog, "folderList")->itemDoubleClicked(sub.first());
    QCOMPARE(dialog.folder(), base_ + "music/sub/");
    QCOMPARE(Widget<QListWidget>(&dialog, "fileList")->count(), 0);
    dialog.onOk();
    QVERIFY(!request.cancelled);
    QCOMPARE(request.chosenFolder, base_ + "music/sub/");
    // In folder mode the full path is the chosen folder itself.
    QCOMPARE(request.fullPath, base_ + "music/sub/");
  }

  void cancelAfterBrowsingKeepsTheFolder() {
    FileChooserRequest request;
    request.startFolder = base_ + "music/sub";
    request.cancelled = false;
    FolderChooserDialog dialog(ChooserMode::Folder, request);
    dialog.show();
    // Item 0 of the folder list is "..", so this goes up from "sub" to "music".
    emit Widget<QListWidget>(&dialog, "folderList")->itemDoubleClicked(Widget<QListWidget>(&dialog, "folderList")->item(0));  // ".."
    QCOMPARE(dialog.folder(), base_ + "music/");
    // A click on a file puts its name into the field.
    emit Widget<QListWidget>(&dialog, "fileList")->itemClicked(Widget<QListWidget>(&dialog, "fileList")->item(0));
    QCOMPARE(Widget<QLineEdit>(&dialog, "fileNameEdit")->text(), QStringLiteral("Song.mp3"));
    // Escape rejects; the request is marked cancelled, keeps the folder browsed to as its start
    // folder and gets no full path.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(request.cancelled);
    QCOMPARE(request.startFolder, base_ + "music/");
    QVERIFY(request.fullPath.isEmpty());
  }

  // A start folder that does not exist leaves the dialog on no folder and shows no message, even
  // before it is shown.
  void unreachableStartFolderLeavesTheListsAlone() {
    FileChooserRequest request;
    request.startFolder = base_ + "nowhere";
    FolderChooserDialog dialog(ChooserMode::Folder, request);
    QVERIFY(dialog.folder().isEmpty());
    QVERIFY(messages_.isEmpty());
  }

  // The CD-ROM drive's root does not exist yet, which counts as a drive with no medium.
  void emptyCdRomDriveIsReportedAndTheDialogStaysUsable() {
    const QString cd = base_ + "cdrom/";
    drives_->SetDrives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
                        DriveInfo{cd, DriveKind::CdRom, {}, QStringLiteral("/dev/sr0"), {}}});
    FileChooserRequest request;
    request.startFolder = base_ + "music";
    FolderChooserDialog dialog(ChooserMode::Folder, request);
    dialog.show();
    int entry = -1;
    // Drive entries start with the root followed by a tab, so the CD-ROM entry is found by that
    // prefix.
    for (int i = 0; i < Widget<QComboBox>(&dialog, "driveList")->count(); ++i)
      if (Widget<QComboBox>(&dialog, "driveList")->itemText(i).startsWith(cd + u'\t')) entry = i;
    QVERIFY(entry >= 0);
    Widget<QComboBox>(&dialog, "driveList")->setCurrentIndex(entry);
    emit Widget<QComboBox>(&dialog, "driveList")->activated(entry);
    // Choosing the empty drive shows one message naming the drive, then the dialog stays enabled
    // on its previous folder, the "/" entry is selected again and no drive root is set.
    QCOMPARE(messages_, QStringList({"Access to drive [ " + cd + " ] was unsuccessful!\nPlease "
                                     "insert a CD-ROM into the CD-ROM drive!|VELMORA MP3 Encoder"}));
    QVERIFY(dialog.isEnabled());
    QCOMPARE(dialog.folder(), base_ + "music/");
    QVERIFY(Widget<QComboBox>(&dialog, "driveList")->currentText().startsWith(QStringLiteral("/\t")));
    QVERIFY(request.driveRoot.isEmpty());
    // With a medium in it the drive opens at its root.
    messages_.clear();
    // Once the root exists, choosing the same entry opens the drive at its root, without a
    // message, and stores that root in the request.
    QVERIFY(QDir().mkpath(cd));
    emit Widget<QComboBox>(&dialog, "driveList")->activated(entry);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(dialog.folder(), cd);
    QCOMPARE(request.driveRoot, cd);
  }
};

QTEST_MAIN(BrowserLoadSaveTest)
#include "browser_folder_chooser_test.moc"

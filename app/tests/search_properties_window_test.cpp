// The music search and file properties windows on the offscreen platform: controls wired
// to the core, messages, hand-over, cancel during a walk, the path ticker, save and delete.
#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "core/browser/drives.h"
#include "core/frame/binder.h"
#include "core/frame/message_codes.h"
#include "core/frame/program_paths.h"
#include "core/frame/settings.h"
#include "core/tags/id3v1.h"
#include "gui/controls/graphic_button.h"
#include "gui/frame/message_dialog.h"
#include "gui/properties/properties_dialog.h"
#include "gui/search/music_search_dialog.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

void WriteBytes(const fs::path& path, size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

template <typename T>
T* Find(QWidget* window, const char* name) {
  T* w = window->findChild<T*>(QString::fromLatin1(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

// With VELMORA_SCREENSHOT_DIR set (a run under Xvfb) the window is saved as a picture.
void Snapshot(QWidget* window, const char* name) {
  const QByteArray folder = qgetenv("VELMORA_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  window->show();
  window->raise();
  QApplication::processEvents();
  QTest::qWait(150);
  QPixmap picture = window->screen()->grabWindow(0, window->x(), window->y(),
                                                 window->frameGeometry().width(),
                                                 window->frameGeometry().height());
  if (picture.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
    picture = window->grab();
  picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

class SearchPropertiesWindowTest : public QObject {
  Q_OBJECT

  testsupport::TempDir dir_;
  std::unique_ptr<FixedDriveInventory> drives_;
  QStringList messages_;
  std::function<void()> onMessage_;

 private slots:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Q(dir_ / "config")));
    SetLibraryFolder(QStringLiteral(VELMORA_BUILD_LIB_DIR));
    SetProgramFolder(Q(dir_ / "program") + u'/');
    const fs::path root = dir_ / "music";
    for (int i = 0; i < 30; ++i) {
      // The folder name is appended to the path rather than joined as strings first:
      // GCC 12 at -O3 misreads `"f" + std::to_string(i)` as an overlapping copy.
      fs::path folder = root / "f";
      folder += std::to_string(i);
      WriteBytes(folder / "Live Song.mp3", 100);
    }
    WriteBytes(root / "Olive.wav", 100);
    drives_ = std::make_unique<FixedDriveInventory>(std::vector<DriveInfo>{
        DriveInfo{Q(root) + u'/', DriveKind::Fixed, QStringLiteral("MUSIC"), {}, {}},
        DriveInfo{QStringLiteral("/media/usb/"), DriveKind::Removable, QStringLiteral("USB"), {}, {}},
    });
    SetDriveInventory(drives_.get());
    SetMessageHandler([this](const QString& text, int, const QString&) -> int16_t {
      messages_ << text;
      if (onMessage_) onMessage_();
      return kResultOk;
    });
  }
  void cleanupTestCase() {
    SetMessageHandler({});
    SetDriveInventory(nullptr);
    SetProgramFolder(QString());
  }
  void init() {
    messages_.clear();
    onMessage_ = {};
    Settings().search = SearchCriteria{};
  }

  void search_defaults_stop_at_no_drive() {
    MusicSearchDialog dialog;
    auto* drives = Find<QListWidget>(&dialog, "lstDrives");
    QCOMPARE(drives->count(), 1);  // the removable drive is left out
    QCOMPARE(drives->item(0)->text(), Q(dir_ / "music") + QStringLiteral("/\tMUSIC"));
    QCOMPARE(Find<QListWidget>(&dialog, "lstFileTypen")->count(), 2);
    QSignalSpy results(&dialog, &MusicSearchDialog::ResultsReady);
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(messages_, QStringList{"You have to select at least one drive to perform a search!"});
    QVERIFY(Find<GraphicButton>(&dialog, "btnOK")->isEnabled());
    QCOMPARE(results.count(), 0);
  }

  void search_finds_hands_over_and_stores_criteria() {
    MusicSearchDialog dialog;
    Find<QCheckBox>(&dialog, "chkSelectAllDrives")->click();
    Find<QCheckBox>(&dialog, "chkSelectAllTypes")->click();
    QTest::keyClicks(Find<QLineEdit>(&dialog, "txtSuchen"), QStringLiteral("live"));
    // Typing in the size field takes digits only.
    QTest::keyClicks(Find<QLineEdit>(&dialog, "txtMinkBGroesse"), QStringLiteral("0a"));
    QCOMPARE(Find<QLineEdit>(&dialog, "txtMinkBGroesse")->text(), QStringLiteral("0"));
    Find<QCheckBox>(&dialog, "chkTag")->setChecked(true);
    Find<QCheckBox>(&dialog, "chkArtist")->setChecked(true);
    Snapshot(&dialog, "music-search.png");
    Find<QCheckBox>(&dialog, "chkArtist")->setChecked(false);
    Find<QCheckBox>(&dialog, "chkTag")->setChecked(false);
    QSignalSpy results(&dialog, &MusicSearchDialog::ResultsReady);
    Find<GraphicButton>(&dialog, "btnOK")->click();
    QCOMPARE(messages_, QStringList{"Files found: 31"});
    QCOMPARE(results.count(), 1);
    QCOMPARE(results[0][0].toStringList().size(), 31);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Settings().search.fileName, QStringLiteral("live"));
    QVERIFY(Settings().search.mp3Ext && Settings().search.wavExt);
    QCOMPARE(Settings().search.lastSearchData, Q(dir_ / "music") + QStringLiteral("/\tMUSIC;"));
    QSettings stored(Q(dir_ / "config" / "VELMORA" / "VELMORA_ENCODER.conf"), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("LastSearchFileName")).toString(), QStringLiteral("live"));

    // The next opening comes back with the same criteria.
    MusicSearchDialog again;
    QCOMPARE(again.Form().driveSelected, std::vector<bool>{true});
    QCOMPARE(Find<QLineEdit>(&again, "txtSuchen")->text(), QStringLiteral("live"));
    QVERIFY(Find<QCheckBox>(&again, "chkSelectAllTypes")->isChecked());
  }

  void search_nothing_found_stays_open() {
    MusicSearchDialog dialog;
    SearchForm form = dialog.Form();
    form.driveSelected = {true};
    form.mp3 = true;
    form.name = QStringLiteral("no such name");
    dialog.SetForm(form);
    QSignalSpy nothing(&dialog, &MusicSearchDialog::NothingFound);
    dialog.StartSearch();
    QCOMPARE(messages_, QStringList{"No files were found."});
    QCOMPARE(nothing.count(), 1);
    QCOMPARE(dialog.result(), 0);
  }

  void search_cancel_during_the_walk_hands_the_partial_list() {
    MusicSearchDialog dialog;
    dialog.show();
    SearchForm form = dialog.Form();
    form.driveSelected = {true};
    form.mp3 = true;
    dialog.SetForm(form);
    // Esc arrives while the walk lets the window's events run.
    QTimer::singleShot(0, &dialog, [&dialog] {
      QVERIFY(dialog.Searching());
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QSignalSpy results(&dialog, &MusicSearchDialog::ResultsReady);
    dialog.StartSearch();
    QCOMPARE(results.count(), 1);
    const int count = int(results[0][0].toStringList().size());
    QVERIFY2(count < 30, qPrintable(QString::number(count)));
    QCOMPARE(messages_, QStringList{QStringLiteral("Files found: %1").arg(count)});
  }

  void search_tag_inputs_follow_their_boxes() {
    MusicSearchDialog dialog;
    auto* tags = Find<QCheckBox>(&dialog, "chkTag");
    auto* artist = Find<QCheckBox>(&dialog, "chkArtist");
    auto* artistText = Find<QLineEdit>(&dialog, "txtArtist");
    QVERIFY(!tags->isChecked());
    QVERIFY(!artist->isEnabled() && !artistText->isEnabled());
    tags->setChecked(true);
    QVERIFY(artist->isEnabled() && !artistText->isEnabled());
    artist->setChecked(true);
    QVERIFY(artistText->isEnabled());
    tags->setChecked(false);
    QVERIFY(!artistText->isEnabled());
  }

  void search_cancel_outside_a_search_closes() {
    MusicSearchDialog dialog;
    QSignalSpy cancelled(&dialog, &MusicSearchDialog::Cancelled);
    Find<GraphicButton>(&dialog, "btnAbbrechen")->click();
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(messages_.isEmpty());
  }

  void properties_mp3_save_and_delete() {
    const fs::path path = dir_ / "props" / "Song.Mp3";
    WriteBytes(path, 4000);
    auto* dialog = new PropertiesDialog;
    QStringList tagErrors;
    dialog->SetTagErrorReporter([&tagErrors](const QString& m) { tagErrors << m; });
    dialog->SetPlayLengthSource([](const QString&) { return int64_t{-1}; });
    dialog->ShowFile(Q(path));
    auto* genre = Find<QComboBox>(dialog, "cmbGenre");
    QCOMPARE(genre->count(), 148);
    QCOMPARE(genre->currentIndex(), -1);
    QVERIFY(Find<QLineEdit>(dialog, "txtTitel")->isEnabled());
    QVERIFY(Find<QPlainTextEdit>(dialog, "lblInfo")->toPlainText().startsWith("MP3 Info:\nFile size 0 MB"));
    Find<QLineEdit>(dialog, "txtTitel")->setText(QStringLiteral("Saved title"));
    genre->setCurrentIndex(9);
    Find<GraphicButton>(dialog, "btnSpeichern")->click();
    Snapshot(dialog, "properties-mp3.png");
    QCOMPARE(fs::file_size(path), uintmax_t{4128});
    const Id3v1Tag tag = ReadTag(Q(path), {});
    QCOMPARE(TagText(tag.title), QStringLiteral("Saved title"));
    QCOMPARE(int(static_cast<unsigned char>(tag.genre)), 9);
    Find<GraphicButton>(dialog, "btnEntfernen")->click();
    QCOMPARE(fs::file_size(path), uintmax_t{4000});
    QVERIFY(Find<QLineEdit>(dialog, "txtTitel")->text().isEmpty());
    QCOMPARE(genre->currentIndex(), 9);  // the selection stays as it was
    QVERIFY2(tagErrors.isEmpty(), qPrintable(tagErrors.join('\n')));
    delete dialog;
  }

  void properties_wav_greys_out_and_other_file_replaces_it() {
    const fs::path wav = dir_ / "props" / "ten.wav";
    testsupport::WriteWav(wav, testsupport::WavSpec{}, testsupport::Bytes(1764000, 0));
    PropertiesDialog dialog;
    dialog.SetPlayLengthSource({});
    dialog.ShowFile(Q(wav));
    QCOMPARE(Find<QPlainTextEdit>(&dialog, "lblInfo")->toPlainText(),
             QStringLiteral("WAV info:\nFile size 1.68 MB\nPlayback time 00:00:10\nCompression: PCM\n"
                            "44100 Hz, \n16 Bit, \nStereo"));
    QVERIFY(!Find<QLineEdit>(&dialog, "txtTitel")->isEnabled());
    QVERIFY(!Find<QComboBox>(&dialog, "cmbGenre")->isEnabled());
    QVERIFY(!Find<GraphicButton>(&dialog, "btnSpeichern")->isEnabled());
    Snapshot(&dialog, "properties-wav.png");
    // Shown again for another file while open: it acts on the new file.
    const fs::path mp3 = dir_ / "props" / "other.mp3";
    WriteBytes(mp3, 500);
    dialog.ShowFile(Q(mp3));
    QCOMPARE(dialog.FilePath(), Q(mp3));
    QVERIFY(Find<QLineEdit>(&dialog, "txtTitel")->isEnabled());
    QVERIFY(Find<GraphicButton>(&dialog, "btnSpeichern")->isEnabled());
  }

  void properties_path_ticker() {
    PropertiesDialog dialog;
    dialog.SetPlayLengthSource({});
    dialog.ShowFile(QStringLiteral("/short.ogg"));
    QVERIFY(!dialog.TickerRunning());
    const QString longPath = QStringLiteral("/") + QString(200, u'x') + QStringLiteral("/song.ogg");
    dialog.ShowFile(longPath);
    QVERIFY(dialog.TickerRunning());
    auto* first = Find<QLabel>(&dialog, "lblFilename0");
    auto* second = Find<QLabel>(&dialog, "lblFilename1");
    QCOMPARE(second->x(), first->x() + first->width());
    const int before = first->x();
    dialog.TickerStep();
    QCOMPARE(first->x(), before - 1);
    // Run until the first label has gone past the left edge: it goes behind the second.
    for (int i = 0; i < first->width() + 1; ++i) dialog.TickerStep();
    QCOMPARE(first->x(), second->x() + second->width());
  }

  void properties_url_opens_web_addresses_only() {
    PropertiesDialog dialog;
    QStringList opened;
    dialog.urlOpener = [&opened](const QString& url) { opened << url; };
    auto* url = Find<QLabel>(&dialog, "lblURL");
    url->setText(QStringLiteral("file:///etc/passwd"));
    QTest::mouseClick(url, Qt::LeftButton);
    url->setText(QStringLiteral("https://example.org/band"));
    QTest::mouseClick(url, Qt::LeftButton);
    QCOMPARE(opened, QStringList{"https://example.org/band"});
  }

  void properties_keys_close() {
    auto* dialog = new PropertiesDialog;
    dialog->show();
    QPointer<PropertiesDialog> alive(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(alive.isNull());  // closed and deleted
  }
};

QTEST_MAIN(SearchPropertiesWindowTest)
#include "search_properties_window_test.moc"

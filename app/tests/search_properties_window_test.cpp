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
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "core/browser/drives.h"
#include "core/shell/binder.h"
#include "core/shell/message_codes.h"
#include "core/shell/program_paths.h"
#include "core/shell/settings.h"
#include "core/tags/id3v1.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/message_dialog.h"
#include "gui/shell/theme.h"
#include "gui/properties/properties_dialog.h"
#include "gui/search/music_search_dialog.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// A path is turned into a QString through its native std::string form.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Parent folders are created first, and the file is filled with `size` 'x' bytes.
void WriteBytes(const fs::path& path, size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// A control is found by its object name. A missing name stops the whole run with qFatal, so a
// renamed control shows up at once instead of as a null pointer dereference.
template <typename T>
T* Find(QWidget* window, const char* name) {
  T* w = window->findChild<T*>(QString::fromLatin1(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

// With VELMORA_SCREENSHOT_DIR set (a run under Xvfb) the window is saved as a picture.
void Snapshot(QWidget* window, const char* name) {
  // Without the environment variable this does nothing, so a normal run neither shows nor waits
  // for the window.
  const QByteArray folder = qgetenv("VELMORA_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  window->show();
  window->raise();
  QApplication::processEvents();
  // The short wait gives the window time to be mapped and painted before it is grabbed.
  QTest::qWait(150);
  QPixmap picture = window->screen()->grabWindow(0, window->x(), window->y(),
                                                 window->frameGeometry().width(),
                                                 window->frameGeometry().height());
  // A grab from the screen includes the frame. On the offscreen platform, or when the screen grab
  // fails, the widget's own rendering is used instead.
  if (picture.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
    picture = window->grab();
  picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

// The largest lightness difference between a pixel of `area` and the colour `ground`.
int Contrast(const QImage& picture, const QRect& area, QRgb ground) {
  // The result is the largest lightness difference found, with both edges of the area included.
  // For example, a ground of lightness 40 and one pixel of lightness 200 give 160.
  int most = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      most = std::max(most, std::abs(QColor(picture.pixel(x, y)).lightness() - QColor(ground).lightness()));
  return most;
}

// The result is the lightness of the brightest pixel in the area, with both edges included.
int Brightest(const QImage& picture, const QRect& area) {
  int most = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      most = std::max(most, QColor(picture.pixel(x, y)).lightness());
  return most;
}

// Where a check box draws its box, in the coordinates of `window`.
QRect IndicatorIn(QWidget* window, QCheckBox* box) {
  // The style is asked where it draws the indicator in the box's own coordinates, and that
  // position is then mapped into the window, so it can be compared against a grab of the whole
  // window.
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  return QRect(box->mapTo(window, r.topLeft()), r.size());
}

}  // namespace

class SearchPropertiesWindowTest : public QObject {
  Q_OBJECT

  testsupport::TempDir dir_;
  std::unique_ptr<FixedDriveInventory> drives_;
  // Each text passed to the message handler is collected here; onMessage_, when set, runs after
  // each message.
  QStringList messages_;
  std::function<void()> onMessage_;

 private slots:
  void initTestCase() {
    // The configuration folder is pointed into the temporary tree, so the settings file lands
    // under config/VELMORA, where the test later reads it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Q(dir_ / "config")));
    SetLibraryFolder(QStringLiteral(VELMORA_BUILD_LIB_DIR));
    SetProgramFolder(Q(dir_ / "program") + u'/');
    const fs::path root = dir_ / "music";
    // Thirty folders each get "Live Song.mp3", and Olive.wav is added below, so the name "live"
    // across both types finds 31 files.
    for (int i = 0; i < 30; ++i) {
      // The folder name is appended to the path rather than joined as strings first:
      // GCC 12 at -O3 misreads `"f" + std::to_string(i)` as an overlapping copy.
      fs::path folder = root / "f";
      folder += std::to_string(i);
      WriteBytes(folder / "Live Song.mp3", 100);
    }
    WriteBytes(root / "Olive.wav", 100);
    // The dialog lists only the first of these drives; the removable one is left out.
    drives_ = std::make_unique<FixedDriveInventory>(std::vector<DriveInfo>{
        DriveInfo{Q(root) + u'/', DriveKind::Fixed, QStringLiteral("MUSIC"), {}, {}},
        DriveInfo{QStringLiteral("/media/usb/"), DriveKind::Removable, QStringLiteral("USB"), {}, {}},
    });
    SetDriveInventory(drives_.get());
    // The handler returns kResultOk at once, so no modal box blocks the test and the dialog
    // carries on as if the user had confirmed.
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
  // Before each test the stored search criteria are reset, so every dialog opens with the
  // defaults, whatever an earlier test stored.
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
    QSignalSpy results(&dialog, &MusicSearchDialog::resultsReady);
    // Return triggers the default OK action. The check for a selected drive fails, so the OK
    // button stays usable and no results are emitted.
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
    // The tag boxes are ticked only for the screenshot and then cleared again, so no tag criterion
    // narrows the search.
    Find<QCheckBox>(&dialog, "chkTag")->setChecked(true);
    Find<QCheckBox>(&dialog, "chkArtist")->setChecked(true);
    Snapshot(&dialog, "music-search.png");
    Find<QCheckBox>(&dialog, "chkArtist")->setChecked(false);
    Find<QCheckBox>(&dialog, "chkTag")->setChecked(false);
    QSignalSpy results(&dialog, &MusicSearchDialog::resultsReady);
    Find<GraphicButton>(&dialog, "btnOK")->click();
    // The count is 31: thirty "Live Song.mp3" files plus Olive.wav.
    QCOMPARE(messages_, QStringList{"Files found: 31"});
    QCOMPARE(results.count(), 1);
    QCOMPARE(results[0][0].toStringList().size(), 31);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Settings().search.fileName, QStringLiteral("live"));
    QVERIFY(Settings().search.mp3Ext && Settings().search.wavExt);
    QCOMPARE(Settings().search.lastSearchData, Q(dir_ / "music") + QStringLiteral("/\tMUSIC;"));
    // The configuration file is read directly, so this checks that the criteria were written to
    // disk and not just kept in memory.
    QSettings stored(Q(dir_ / "config" / "VELMORA" / "VELMORA_ENCODER.conf"), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("LastSearchFileName")).toString(), QStringLiteral("live"));

    // The next opening comes back with the same criteria.
    MusicSearchDialog again;
    // A new dialog takes its form from the stored settings, so the single drive comes back
    // selected.
    QCOMPARE(again.form().driveSelected, std::vector<bool>{true});
    QCOMPARE(Find<QLineEdit>(&again, "txtSuchen")->text(), QStringLiteral("live"));
    QVERIFY(Find<QCheckBox>(&again, "chkSelectAllTypes")->isChecked());
  }

  void search_nothing_found_stays_open() {
    MusicSearchDialog dialog;
    SearchForm form = dialog.form();
    form.driveSelected = {true};
    form.mp3 = true;
    form.name = QStringLiteral("no such name");
    dialog.setForm(form);
    QSignalSpy nothing(&dialog, &MusicSearchDialog::nothingFound);
    dialog.startSearch();
    // The dialog is not accepted, so its result stays 0, and only the nothingFound signal fires.
    QCOMPARE(messages_, QStringList{"No files were found."});
    QCOMPARE(nothing.count(), 1);
    QCOMPARE(dialog.result(), 0);
  }

  void search_cancel_during_the_walk_hands_the_partial_list() {
    MusicSearchDialog dialog;
    dialog.show();
    SearchForm form = dialog.form();
    form.driveSelected = {true};
    form.mp3 = true;
    dialog.setForm(form);
    // Esc arrives while the walk lets the window's events run.
    QTimer::singleShot(0, &dialog, [&dialog] {
      QVERIFY(dialog.searching());
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QSignalSpy results(&dialog, &MusicSearchDialog::resultsReady);
    dialog.startSearch();
    QCOMPARE(results.count(), 1);
    const int count = int(results[0][0].toStringList().size());
    // A full walk would find all 30 mp3 files, since wav is not selected, so any smaller count
    // shows that the walk stopped early.
    QVERIFY2(count < 30, qPrintable(QString::number(count)));
    QCOMPARE(messages_, QStringList{QStringLiteral("Files found: %1").arg(count)});
  }

  void search_dark_look_shows_unchecked_boxes_and_greys_disabled_fields() {
    // The dark theme is applied before the dialog is built, so the dialog is created and drawn
    // with it.
    ApplyDarkTheme();
    MusicSearchDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage picture = dialog.grab().toImage();
    QCOMPARE(picture.size(), dialog.size());
    // Unchecked boxes stand out from the window behind them; disabled ones less so.
    struct Box { const char* name; bool enabled; };
    for (const Box& b : {Box{"chkSelectAllDrives", true}, Box{"chkSelectAllTypes", true},
                         Box{"chkTag", true}, Box{"chkTitel", false}, Box{"chkGenre", false}}) {
      auto* box = Find<QCheckBox>(&dialog, b.name);
      QVERIFY(!box->isChecked());
      QCOMPARE(box->isEnabled(), b.enabled);
      const QRect area = IndicatorIn(&dialog, box);
      // The ground colour is taken 3 pixels left of the indicator, which assumes the box does not
      // start at the window's left edge. Enabled boxes must differ from it by at least 80 in
      // lightness, disabled ones by at least 40.
      const int contrast = Contrast(picture, area, picture.pixel(area.left() - 3, area.center().y()));
      QVERIFY2(contrast >= (b.enabled ? 80 : 40),
               qPrintable(QStringLiteral("%1: contrast %2").arg(b.name).arg(contrast)));
    }
    // The check marks of the drive and type lists, unchecked, against the list's ground.
    for (const char* name : {"lstDrives", "lstFileTypen"}) {
      auto* list = Find<QListWidget>(&dialog, name);
      QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
      const QRect row = list->visualItemRect(list->item(0));
      // The check mark is looked for in the first 22 pixels of the first row. Its ground is
      // sampled 4 pixels in from the right edge of the viewport, away from the row's text.
      const QRect mark(list->viewport()->mapTo(&dialog, row.topLeft()), QSize(22, row.height()));
      const QPoint ground = list->viewport()->mapTo(&dialog, QPoint(list->viewport()->width() - 4, row.center().y()));
      const int contrast = Contrast(picture, mark, picture.pixel(ground));
      QVERIFY2(contrast >= 80, qPrintable(QStringLiteral("%1: contrast %2").arg(name).arg(contrast)));
    }
    // A disabled field is greyed: its ground differs from that of a field that takes input.
    auto fieldGround = [&](const char* name) {
      auto* field = Find<QLineEdit>(&dialog, name);
      // The sample point is 6 pixels in from the right edge at half height, where typed text is
      // unlikely to reach.
      return QColor(picture.pixel(field->mapTo(&dialog, QPoint(field->width() - 6, field->height() / 2))));
    };
    QVERIFY(Find<QLineEdit>(&dialog, "txtSuchen")->isEnabled());
    for (const char* name : {"txtTitle", "txtArtist", "txtYear"}) {
      QVERIFY(!Find<QLineEdit>(&dialog, name)->isEnabled());
      const int difference = std::abs(fieldGround(name).lightness() - fieldGround("txtSuchen").lightness());
      QVERIFY2(difference >= 25, qPrintable(QStringLiteral("%1: %2").arg(name).arg(difference)));
    }
    // The caption of a disabled box is dimmed.
    auto captionLight = [&](const char* name) {
      auto* box = Find<QCheckBox>(&dialog, name);
      const QRect indicator = IndicatorIn(&dialog, box);
      const QRect whole(box->mapTo(&dialog, QPoint(0, 0)), box->size());
      // The area's left edge is moved to 2 pixels past the indicator, so only the caption is
      // measured. For example, a box starting at x = 10 with its indicator ending at x = 25 is
      // measured from x = 27.
      return Brightest(picture, whole.adjusted(indicator.right() - whole.left() + 2, 0, 0, 0));
    };
    QVERIFY2(captionLight("chkTag") - captionLight("chkTitel") >= 50,
             qPrintable(QStringLiteral("%1 against %2").arg(captionLight("chkTag")).arg(captionLight("chkTitel"))));
  }

  // Enabling works in two levels. A criterion's box needs the tag box ticked, and its text field
  // needs both boxes ticked. Unticking the tag box disables the text field again even while the
  // artist box stays ticked.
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

  // Cancel outside a search only emits cancelled; no message is shown.
  void search_cancel_outside_a_search_closes() {
    MusicSearchDialog dialog;
    QSignalSpy cancelled(&dialog, &MusicSearchDialog::cancelled);
    Find<GraphicButton>(&dialog, "btnAbbrechen")->click();
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(messages_.isEmpty());
  }

  // The mixed-case extension ".Mp3" is still treated as mp3, so the tag fields are enabled. Saving
  // appends a tag, taking the file from 4000 to 4128 bytes, and Remove takes it back to 4000. The
  // tag error reporter must stay silent throughout.
  void properties_mp3_save_and_delete() {
    const fs::path path = dir_ / "props" / "Song.Mp3";
    WriteBytes(path, 4000);
    auto* dialog = new PropertiesDialog;
    QStringList tagErrors;
    dialog->setTagErrorReporter([&tagErrors](const QString& m) { tagErrors << m; });
    // A length source returning -1 means no play length is known for the file.
    dialog->setPlayLengthSource([](const QString&) { return int64_t{-1}; });
    dialog->showFile(Q(path));
    auto* genre = Find<QComboBox>(dialog, "cmbGenre");
    // The genre box holds 148 entries. The untagged file selects none of them, so the index is -1.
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

  // The data is 1764000 bytes, and at 44100 Hz × 2 channels × 2 bytes = 176400 bytes a second that
  // makes 10 seconds. About 1764000 / 1048576 gives the "1.68 MB" shown.
  void properties_wav_greys_out_and_other_file_replaces_it() {
    const fs::path wav = dir_ / "props" / "ten.wav";
    testsupport::WriteWav(wav, testsupport::WavSpec{}, testsupport::Bytes(1764000, 0));
    PropertiesDialog dialog;
    dialog.setPlayLengthSource({});
    dialog.showFile(Q(wav));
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
    // Showing another file in the same open window switches the target and re-enables the tag
    // controls that the wav had disabled.
    dialog.showFile(Q(mp3));
    QCOMPARE(dialog.filePath(), Q(mp3));
    QVERIFY(Find<QLineEdit>(&dialog, "txtTitel")->isEnabled());
    QVERIFY(Find<GraphicButton>(&dialog, "btnSpeichern")->isEnabled());
  }

  void properties_each_showing_starts_as_the_first_does() {
    const fs::path tagged = dir_ / "again" / "tagged.mp3";
    const fs::path untagged = dir_ / "again" / "untagged.mp3";
    const fs::path wav = dir_ / "again" / "ten.wav";
    const fs::path other = dir_ / "again" / "song.ogg";
    WriteBytes(tagged, 3000);
    WriteBytes(untagged, 2000);
    WriteBytes(other, 100);
    testsupport::WriteWav(wav, testsupport::WavSpec{}, testsupport::Bytes(17640, 0));
    Id3v1Tag tag = EmptyTag();
    SetTagText(tag.title, QStringLiteral("Tagged"));
    tag.genre = 17;
    WriteTag(Q(tagged), tag, {});
    // The tagged file's bytes are kept so the test can show later that saving the other file left
    // this one untouched.
    std::ifstream taggedStream(tagged, std::ios::binary);
    const std::string taggedBytes{std::istreambuf_iterator<char>(taggedStream), {}};

    PropertiesDialog dialog;
    dialog.setPlayLengthSource([](const QString&) { return int64_t{-1}; });
    auto* genre = Find<QComboBox>(&dialog, "cmbGenre");
    dialog.showFile(Q(tagged));
    // The combo index equals the genre number stored in the tag, here 17.
    QCOMPARE(genre->currentIndex(), 17);
    // Another file while the window is open: no genre of the previous file, and Save writes
    // into the file shown, with genre 0 for no selection.
    dialog.showFile(Q(untagged));
    QCOMPARE(genre->currentIndex(), -1);
    QVERIFY(Find<QLineEdit>(&dialog, "txtTitel")->text().isEmpty());
    Find<QLineEdit>(&dialog, "txtTitel")->setText(QStringLiteral("Untagged no more"));
    Find<GraphicButton>(&dialog, "btnSpeichern")->click();
    const Id3v1Tag written = ReadTag(Q(untagged), {});
    QCOMPARE(TagText(written.title), QStringLiteral("Untagged no more"));
    QCOMPARE(int(static_cast<unsigned char>(written.genre)), 0);
    std::ifstream again(tagged, std::ios::binary);
    QVERIFY2(std::string(std::istreambuf_iterator<char>(again), {}) == taggedBytes,
             "the previous file was written to");

    // Whatever was shown before, each file shows as it does in a fresh window.
    const fs::path before[] = {tagged, wav, untagged};
    for (const fs::path& first : before) {
      for (const fs::path& file : {tagged, untagged, wav, other}) {
        dialog.showFile(Q(first));
        dialog.showFile(Q(file));
        // The fresh dialog is built inside the loop, so every comparison is against a window with
        // no earlier state.
        PropertiesDialog fresh;
        fresh.setPlayLengthSource([](const QString&) { return int64_t{-1}; });
        fresh.showFile(Q(file));
        const QString step = Q(first.filename()) + QStringLiteral(" then ") + Q(file.filename());
        QVERIFY2(genre->currentIndex() == Find<QComboBox>(&fresh, "cmbGenre")->currentIndex(),
                 qPrintable(step + ": genre"));
        for (const char* name : {"txtTitel", "txtKuenstler", "txtAlbum", "txtJahr", "txtKommentar"}) {
          auto* shown = Find<QLineEdit>(&dialog, name);
          auto* expected = Find<QLineEdit>(&fresh, name);
          QVERIFY2(shown->text() == expected->text() && shown->isEnabled() == expected->isEnabled() &&
                       shown->isReadOnly() == expected->isReadOnly(),
                   qPrintable(step + u':' + QLatin1String(name)));
        }
        for (const char* name : {"cmbGenre", "btnSpeichern", "btnEntfernen"})
          QVERIFY2(Find<QWidget>(&dialog, name)->isEnabled() == Find<QWidget>(&fresh, name)->isEnabled(),
                   qPrintable(step + u':' + QLatin1String(name)));
      }
    }
  }

  void properties_path_ticker() {
    PropertiesDialog dialog;
    dialog.setPlayLengthSource({});
    dialog.showFile(QStringLiteral("/short.ogg"));
    // A short path fits its label, so the ticker is not started; the 200-character path below does
    // start it.
    QVERIFY(!dialog.tickerRunning());
    const QString longPath = QStringLiteral("/") + QString(200, u'x') + QStringLiteral("/song.ogg");
    dialog.showFile(longPath);
    QVERIFY(dialog.tickerRunning());
    auto* first = Find<QLabel>(&dialog, "lblFilename0");
    auto* second = Find<QLabel>(&dialog, "lblFilename1");
    // The two labels sit end to end, so one can follow the other across the window.
    QCOMPARE(second->x(), first->x() + first->width());
    const int before = first->x();
    // Each step moves the labels 1 pixel to the left.
    dialog.tickerStep();
    QCOMPARE(first->x(), before - 1);
    // Run until the first label has gone past the left edge: it goes behind the second.
    for (int i = 0; i < first->width() + 1; ++i) dialog.tickerStep();
    // Once the first label has moved more than its own width to the left, it wraps round to sit
    // straight after the second.
    QCOMPARE(first->x(), second->x() + second->width());
  }

  void properties_url_opens_web_addresses_only() {
    PropertiesDialog dialog;
    QStringList opened;
    dialog.urlOpener = [&opened](const QString& url) { opened << url; };
    auto* url = Find<QLabel>(&dialog, "lblURL");
    // A file: address is not passed to urlOpener, while the https address is, so only the latter
    // ends up in `opened`.
    url->setText(QStringLiteral("file:///etc/passwd"));
    QTest::mouseClick(url, Qt::LeftButton);
    url->setText(QStringLiteral("https://example.org/band"));
    QTest::mouseClick(url, Qt::LeftButton);
    QCOMPARE(opened, QStringList{"https://example.org/band"});
  }

  void properties_keys_close() {
    auto* dialog = new PropertiesDialog;
    dialog->show();
    // QPointer becomes null when the dialog is deleted, and QTRY_VERIFY keeps polling until that
    // happens or its timeout expires.
    QPointer<PropertiesDialog> alive(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(alive.isNull());  // closed and deleted
  }
};

// The window tests need a full QApplication for their widgets, which QTEST_MAIN creates.
QTEST_MAIN(SearchPropertiesWindowTest)
#include "search_properties_window_test.moc"

// A real conversion shown in the real progress dialog, with the real quality dialog and
// tag editor feeding it. With VELMORA_SCREENSHOT_DIR set (a run under Xvfb), the dialogs
// and the conversion in progress are saved there as pictures.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "tests/find_widget.h"
#include "gui/shell/theme.h"

#include <testsupport/signals.h>
#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "core/browser/drives.h"
#include "core/convert/batch_conversion.h"
#include "core/convert/headless_ports.h"
#include "gui/convert/conversion_glue.h"
#include "gui/convert/quality_dialog.h"
#include "gui/convert/conversion_progress_dialog.h"
#include "core/convert/mp3codec_encoder.h"
#include "core/shell/binder.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/settings.h"
#include "gui/tags/tag_editor_dialog.h"
#include "core/tags/id3v1.h"

using namespace velmora;

namespace {

// Converts through std::string, the path's native narrow form.
QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Does nothing unless VELMORA_SCREENSHOT_DIR is set, so ordinary runs save no pictures. The raise,
// event processing and 150 ms wait give the window time to paint. It then grabs the screen area
// under the window's frame. A null picture or the offscreen platform falls back to window->grab(),
// which renders the widget itself without a frame.
void Snapshot(QWidget* window, const char* name) {
  const QByteArray folder = qgetenv("VELMORA_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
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

class ConvertRunWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> config_;

 private slots:
  // Applies the dark theme before any dialog is made. The message handler turns every message
  // dialog into a warning and answers OK, so a message during the run is reported without
  // blocking.
  void initTestCase() {
    ApplyDarkTheme();
    // OK in the quality dialog saves the settings: keep them in a folder of the test.
    config_ = std::make_unique<testsupport::TempDir>();
    // Points the settings location at the test's own folder before any dialog saves, so a run
    // never writes the user's configuration.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->path().string()));
    SetMessageHandler([](const QString& text, int, const QString&) -> int16_t {
      qWarning("unexpected message: %s", qPrintable(text));
      return kResultOk;
    });
  }
  // Removes the handler so that the captured lambda does not outlive the test case.
  void cleanupTestCase() { SetMessageHandler({}); }

  void dialogsFeedARunShownInTheProgressDialog() {
    testsupport::TempDir dir;
    const auto src = dir.path() / "Concert Recording.wav";
    testsupport::WritePcm16Wav(src, 44100, 2,
                               testsupport::StereoTones(440, 660, 44100, 44100 * 90, 0.3));
    const auto out = dir.path() / "out";
    std::filesystem::create_directories(out);
    // Installs a single fixed drive at "/" for the run. The inventory is a local, so it is unset
    // again right after Run, before any check that could leave the function.
    FixedDriveInventory drives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}}});
    SetDriveInventory(&drives);
    // Resets the settings to defaults so that nothing saved earlier changes what the dialogs start
    // from.
    Settings() = AppSettings{};

    QualityDialog quality;
    quality.show();
    // Stereo mode index 1 and maximum bit-rate index 10 are the choices that the header checks at
    // the end read back as joint stereo and 192 kbps. onOk then saves them.
    Widget<QComboBox>(&quality, "stereoModeList")->setCurrentIndex(1);
    Widget<QComboBox>(&quality, "maxBitRateList")->setCurrentIndex(10);
    Snapshot(&quality, "quality-dialog.png");
    quality.onOk();

    TagEditorDialog tags;
    tags.show();
    Widget<QLineEdit>(&tags, "titleEdit")->setText(QStringLiteral("Opening Night"));
    Widget<QLineEdit>(&tags, "artistEdit")->setText(QStringLiteral("The Velmora Quartet"));
    Widget<QLineEdit>(&tags, "yearEdit")->setText(QStringLiteral("2026"));
    // Genre index 32 is expected back unchanged as the genre byte of the ID3v1 tag.
    Widget<QComboBox>(&tags, "genreList")->setCurrentIndex(32);
    Snapshot(&tags, "tag-editor-dialog.png");
    tags.onOk();

    HeadlessWindow window;
    window.SetTargetFolder(Str(out) + QLatin1Char('/'));
    window.selected = {Str(src)};
    ConversionProgressDialog progress;
    MessageBoxDialogs dialogs({});
    // The batch reaches the quality and tag choices through these two callbacks, both pointing at
    // the dialogs set up above.
    DialogChoices choices([&] { return &quality; }, [&] { return &tags; });
    Mp3CodecEncoder encoder;

    QString seenPercent, seenSpeed, seenElapsed, seenRemaining;
    int seenBar = 0;
    // Records the first update that shows a real percentage, skipping "--". After that it returns
    // at once, so all five figures and the picture come from the same moment.
    window.onEvents = [&] {
      if (!seenPercent.isEmpty() || progress.PercentText() == QLatin1String("--")) return;
      seenPercent = progress.PercentText();
      seenSpeed = Widget<QLabel>(&progress, "speedLabel")->text();
      seenElapsed = Widget<QLabel>(&progress, "elapsedLabel")->text();
      seenRemaining = Widget<QLabel>(&progress, "remainingLabel")->text();
      seenBar = Widget<QProgressBar>(&progress, "progressBar")->value();
      Snapshot(&progress, "conversion-progress-dialog.png");
    };

    // The five ports are handed over in one braced list. All checks below run on what the callback
    // captured and on the files once Run has returned.
    BatchConversion run({&window, &dialogs, &progress, &choices, &encoder});
    run.Run();
    SetDriveInventory(nullptr);

    QVERIFY2(!seenPercent.isEmpty(), "the dialog never showed an update");
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,3}%$")).match(seenPercent).hasMatch(),
             qPrintable(seenPercent));
    // The bar's value must equal the number in the percent text: "37%" chopped of its sign gives
    // 37.
    QCOMPARE(seenBar, seenPercent.chopped(1).toInt());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d x$")).match(seenSpeed).hasMatch(),
             qPrintable(seenSpeed));
    // The first update has to come within the first ten seconds of elapsed time.
    QVERIFY2(seenElapsed.startsWith(QStringLiteral("00:00:0")), qPrintable(seenElapsed));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(seenRemaining).hasMatch(),
             qPrintable(seenRemaining));
    QCOMPARE(Widget<QLabel>(&progress, "fileNumberLabel")->text(), QStringLiteral("1"));
    QCOMPARE(Widget<QLabel>(&progress, "fileCountLabel")->text(), QStringLiteral("1"));
    QVERIFY(Widget<QLabel>(&progress, "detailsLabel")->text().contains(QStringLiteral(" will be converted to:")));
    QVERIFY(progress.isHidden());
    QCOMPARE(window.refreshes, 1);

    const auto mp3 = out / "Concert Recording.mp3";
    QVERIFY(std::filesystem::exists(mp3));
    const testsupport::Bytes bytes = testsupport::ReadFileBytes(mp3);
    // Reading bytes 2 and 3 as header fields assumes the MP3 starts directly with a frame header,
    // with no tag in front.
    QCOMPARE(int(bytes[2] >> 4), 11);  // 192 kbps in an MPEG-1 header
    QCOMPARE(int((bytes[3] >> 6) & 3), 1);  // joint stereo
    Id3v1Tag tag;
    // The ID3v1 block is the file's last 128 bytes, copied straight into the Id3v1Tag struct.
    std::memcpy(&tag, bytes.data() + bytes.size() - 128, 128);
    QCOMPARE(TagText(tag.title), QStringLiteral("Opening Night"));
    QCOMPARE(TagText(tag.artist), QStringLiteral("The Velmora Quartet"));
    QCOMPARE(QByteArray(tag.year, 4), QByteArray("2026"));
    QCOMPARE(int(tag.genre), 32);
    // After the run, the tag editor's entries are expected to hold no text.
    QVERIFY(tags.entries().AllTextsEmpty());
  }
};

QTEST_MAIN(ConvertRunWindowTest)
#include "convert_run_window_test.moc"

// Playback from the main window on the virtual sound device: position slider and label,
// the end of a file, dragging the knob, long files starting at 300 ms, the volume slider.
#include "core/browser/drives.h"
#include "gui/browser/main_window.h"
#include "tests/main_window_widgets.h"
#include "gui/browser/playback.h"
#include "gui/browser/master_volume.h"
#include "gui/controls/picture_slider.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/program_paths.h"
#include "core/shell/settings.h"

#include <velmora/media.h>

#include <testsupport/signals.h>
#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {

// Converts a filesystem path to a QString through its narrow string form.
QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// "MM:SS" with the minutes counted through the hours.
QString Clock(int ms) {
  // Minutes are ms / 60000 without taking hours out, so 3723004 ms gives "62:03"; seconds are the
  // remainder within the minute, and both parts are padded to two digits.
  return QStringLiteral("%1:%2")
      .arg(ms / 60000, 2, 10, QLatin1Char('0'))
      .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

// Presses the knob, moves it by `dx` pixels and reports the label while still pressed.
QString DragKnob(PictureSlider* s, QLabel* label, int dx) {
  // The knob is a child label of the slider; the press, move and release all go to it.
  QLabel* knob = s->knobLabel();
  QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  const QPointF to(5 + dx, 5);
  // Built by hand so the move carries the held left button; the global position is mapped from the
  // knob's local point.
  QMouseEvent move(QEvent::MouseMove, to, knob->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(knob, &move);
  // Read between the move and the release, while the label shows the dragged time; with no label
  // this returns an empty string.
  const QString during = label ? label->text() : QString();
  QTest::mouseRelease(knob, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  return during;
}

}  // namespace

class BrowserPlaybackTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir_;
  // Ends with '/', holds both WAV files and serves as program, source and target folder.
  QString src_;
  std::unique_ptr<FixedDriveInventory> drives_;
  // Every text sent to the message handler; the tests require it to stay empty.
  QStringList messages_;

  // Returns a shown main window; if the window is not exposed in time, this only warns and the
  // test goes on.
  std::unique_ptr<MainWindow> OpenWindow() {
    auto w = std::make_unique<MainWindow>();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
    return w;
  }

 private slots:
  void initTestCase() {
    // The virtual device's clock runs five times faster than real time.
    qputenv("VELMORA_AUDIO_SPEED", "5");
    // Points configuration lookups at a folder that does not exist, so no configuration from the
    // user's home is read.
    qputenv("XDG_CONFIG_HOME", QByteArray("/nonexistent-velmora-config"));
    // Records each message text and answers every one with kResultOk.
    SetMessageHandler([this](const QString& text, int, const QString&) -> int16_t {
      messages_.append(text);
      return kResultOk;
    });
    dir_ = std::make_unique<testsupport::TempDir>();
    src_ = Str(dir_->path()) + u'/';
    // 20 s and 4 min, mono 8 kHz to keep the files small.
    testsupport::WritePcm16Wav(dir_->path() / "a 20 s.wav", 8000, 1,
                               testsupport::Tone(440, 8000, 1, 8000 * 20, 0.3));
    testsupport::WritePcm16Wav(dir_->path() / "b 4 min.wav", 8000, 1,
                               testsupport::Tone(330, 8000, 1, 8000 * 240, 0.3));
    // Program, source and target folders are all src_, so the first list shows both files, "a 20
    // s.wav" as item 0 and "b 4 min.wav" as item 1.
    SetProgramFolder(src_);
    // Settings are reset to defaults first, then only the two folders are set.
    Settings() = AppSettings{};
    Settings().lastSourceFolder = src_;
    Settings().lastTargetFolder = src_;
    drives_ = std::make_unique<FixedDriveInventory>(
        std::vector<DriveInfo>{DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}}});
    SetDriveInventory(drives_.get());
  }
  void cleanupTestCase() {
    // Removes the handler, which captures this, before the test object is destroyed.
    SetMessageHandler({});
    SetDriveInventory(nullptr);
  }

  void shortFilePlaysFromTheStartUntilItsEnd() {
    auto w = OpenWindow();
    // A click on the first item makes the 20 s file the active file.
    QTest::mouseClick(Files(w.get(), 0)->viewport(), Qt::LeftButton, {},
                      Files(w.get(), 0)->visualItemRect(Files(w.get(), 0)->item(0)).center());
    QCOMPARE(w->activeFileName(), src_ + "a 20 s.wav");
    QVector<QPair<QString, int>> seen;
    // Samples the label and slider on every status timer tick; it is connected before playback
    // starts so the first tick is seen too.
    connect(&w->playback().statusTimer(), &QTimer::timeout, this, [&] {
      seen.append({Label(w.get(), "positionLabel")->text(), Slider(w.get(), "positionSlider")->value()});
    });
    QTest::keyClick(Files(w.get(), 0), Qt::Key_Return);
    QVERIFY(w->playback().isPlaying());
    QCOMPARE(w->playback().playingFile(), src_ + "a 20 s.wav");
    QCOMPARE(Button(w.get(), "playButton")->property("playPictures").toString(), QStringLiteral("PRESSED"));
    // The slider's maximum is the file's length in milliseconds, allowed to differ from 20000 by
    // at most 50.
    QVERIFY(qAbs(Slider(w.get(), "positionSlider")->maximum() - 20000) <= 50);
    QVERIFY(w->playback().statusTimer().isActive());
    QCOMPARE(PlaybackDevice().Mode(), media::kModePlaying);
    // 20 s at five times speed: about 4 s, then the next tick notices the end.
    QTRY_VERIFY_WITH_TIMEOUT(!w->playback().isPlaying(), 9000);
    // After the end: label back at 00:00, slider at 0, play button unpressed and status timer
    // stopped.
    QCOMPARE(Label(w.get(), "positionLabel")->text(), QStringLiteral("00:00"));
    QCOMPARE(Slider(w.get(), "positionSlider")->value(), 0);
    QCOMPARE(Button(w.get(), "playButton")->property("playPictures").toString(), QStringLiteral("UNPRESSED"));
    QVERIFY(!w->playback().statusTimer().isActive());
    QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
    int last = -1;
    for (int i = 0; i + 1 < seen.size(); ++i) {  // the last tick ran the stop command
      // For each tick but the last, the label equals Clock of the slider value, and slider values
      // rise strictly.
      QCOMPARE(seen[i].first, Clock(seen[i].second));
      QVERIFY(seen[i].second > last);
      last = seen[i].second;
    }
    // At least 4000 ms of the file were shown before the end was noticed.
    QVERIFY(last >= 4000);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
  }

  void longFileStartsAt300MsAndTheKnobMovesIt() {
    auto w = OpenWindow();
    QTest::mouseClick(Files(w.get(), 0)->viewport(), Qt::LeftButton, {},
                      Files(w.get(), 0)->visualItemRect(Files(w.get(), 0)->item(1)).center());
    // Starts playback through play() instead of a key.
    w->play();
    QVERIFY(w->playback().isPlaying());
    QVERIFY(qAbs(Slider(w.get(), "positionSlider")->maximum() - 240000) <= 50);
    // The four-minute file starts at 300 ms or later; below 3000 ms shows it did not start
    // anywhere else.
    QVERIFY(Slider(w.get(), "positionSlider")->value() >= 300);
    QVERIFY(PlaybackDevice().PositionMs() >= 300);
    QVERIFY(PlaybackDevice().PositionMs() < 3000);
    QCOMPARE(Button(w.get(), "playButton")->property("playPictures").toString(), QStringLiteral("PRESSED"));
    // Waits until a timer tick moves the label off 00:00.
    QTRY_VERIFY_WITH_TIMEOUT(Label(w.get(), "positionLabel")->text() != QStringLiteral("00:00"), 4000);

    // Drag the knob well to the right: the label shows the new time while dragging, the
    // status timer rests, and the release continues playback from there.
    QTest::mousePress(Slider(w.get(), "positionSlider")->knobLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    // Half the slider's width to the right of the knob; on a 240000 ms range this must land beyond
    // 60000 ms.
    const QPointF to(5 + Slider(w.get(), "positionSlider")->width() / 2, 5);
    QMouseEvent move(QEvent::MouseMove, to, Slider(w.get(), "positionSlider")->knobLabel()->mapToGlobal(to),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Slider(w.get(), "positionSlider")->knobLabel(), &move);
    const int dragged = Slider(w.get(), "positionSlider")->value();
    QVERIFY2(dragged > 60000, qPrintable(QString::number(dragged)));
    QCOMPARE(Label(w.get(), "positionLabel")->text(), Clock(dragged));
    // The status timer is stopped during the drag and running again after the release, with the
    // device positioned at or after the dragged time.
    QVERIFY(!w->playback().statusTimer().isActive());
    QTest::mouseRelease(Slider(w.get(), "positionSlider")->knobLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(w->playback().statusTimer().isActive());
    QVERIFY(PlaybackDevice().PositionMs() >= dragged);
    QTRY_VERIFY_WITH_TIMEOUT(Slider(w.get(), "positionSlider")->value() > dragged, 4000);
    // Playback has moved on from the dragged time, but by less than 20 s.
    QVERIFY(Slider(w.get(), "positionSlider")->value() < dragged + 20000);

    // Left arrow stops; the device is closed.
    QTest::keyClick(Files(w.get(), 0), Qt::Key_Left);
    QVERIFY(!w->playback().isPlaying());
    QVERIFY(!PlaybackDevice().IsOpen());
    QCOMPARE(Label(w.get(), "positionLabel")->text(), QStringLiteral("00:00"));
    // Space plays again, space stops.
    QTest::keyClick(Files(w.get(), 0), Qt::Key_Space);
    QVERIFY(w->playback().isPlaying());
    QTest::keyClick(Files(w.get(), 0), Qt::Key_Space);
    QVERIFY(!w->playback().isPlaying());
    QVERIFY(messages_.isEmpty());
  }

  void playWaveNormalResults() {
    // A missing file returns 3 and leaves the device closed; an existing file returns 0 and plays;
    // an empty path returns 0 and closes the device.
    QCOMPARE(PlayWaveNormal(src_ + "missing.wav"), int16_t(3));
    QVERIFY(!PlaybackDevice().IsOpen());
    QCOMPARE(PlayWaveNormal(src_ + "a 20 s.wav"), int16_t(0));
    QCOMPARE(PlaybackDevice().Mode(), media::kModePlaying);
    QCOMPARE(PlayWaveNormal(QString()), int16_t(0));
    QVERIFY(!PlaybackDevice().IsOpen());
    // More than five minutes: restarted at 300 ms right after opening.
    testsupport::TempDir longDir;
    // 2000 * 360 samples at 2000 Hz make 360 s, six minutes of silence.
    testsupport::WritePcm16Wav(longDir.path() / "six.wav", 2000, 1,
                               testsupport::Silence(1, 2000 * 360));
    QCOMPARE(PlayWaveNormal(Str(longDir.path() / "six.wav")), int16_t(0));
    QVERIFY(PlaybackDevice().PositionMs() >= 300);
    // An empty path closes the device again after the check.
    PlayWaveNormal(QString());
  }

  void volumeFollowsADragButNotAGlide() {
    // Installs a local mixer object program-wide; with no mixer available it is uninstalled and
    // the test is skipped.
    MasterVolume mixer;
    SetProgramMasterVolume(&mixer);
    if (!mixer.mixer()) {
      SetProgramMasterVolume(nullptr);
      QSKIP("no mixer on the virtual device");
    }
    // The window's volume slider starts with the mixer's volume.
    mixer.setVolume(30000);
    auto w = OpenWindow();
    QCOMPARE(Slider(w.get(), "volumeSlider")->value(), int(mixer.volume()));
    const uint32_t before = mixer.volume();
    // A click on the far end of the track glides the knob there.
    QTest::mousePress(Slider(w.get(), "volumeSlider")->trackLabel(), Qt::LeftButton, {},
                      QPoint(Slider(w.get(), "volumeSlider")->width() - 2, 5));
    QTest::mouseRelease(Slider(w.get(), "volumeSlider")->trackLabel(), Qt::LeftButton, {},
                        QPoint(Slider(w.get(), "volumeSlider")->width() - 2, 5));
    QTRY_COMPARE_WITH_TIMEOUT(Slider(w.get(), "volumeSlider")->value(), 65535, 5000);
    QCOMPARE(mixer.volume(), before);
    // A drag of the knob sets the volume.
    DragKnob(Slider(w.get(), "volumeSlider"), nullptr, -Slider(w.get(), "volumeSlider")->width() / 3);
    QVERIFY(Slider(w.get(), "volumeSlider")->value() < 65535);
    QCOMPARE(int(mixer.volume()), Slider(w.get(), "volumeSlider")->value());
    // The window is destroyed before the local mixer is uninstalled.
    w.reset();
    SetProgramMasterVolume(nullptr);
  }
};

QTEST_MAIN(BrowserPlaybackTest)
#include "browser_playback_test.moc"

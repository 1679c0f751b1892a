// PictureSlider: placing, dragging, track clicks with their glide, and the disabled state,
// driven through real mouse events on the control's pictures.
#include "gui/controls/picture_slider.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

// Fills a pixmap of the given size. The slider takes its size from the track pixmap, and its
// travel is the track length minus the knob length.
QPixmap Solid(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::darkBlue);
  return p;
}

// Horizontal 0..100 slider: background 210x20, knob 10x20, so the travel is 200 pixels.
std::unique_ptr<PictureSlider> Horizontal() {
  auto s = std::make_unique<PictureSlider>();
  s->setOrientation(Qt::Horizontal);
  s->setTrackPixmap(Solid(210, 20));
  s->setKnobPixmap(Solid(10, 20));
  s->setInteractive(true);
  s->show();
  return s;
}

// Presses the knob 5 px in, moves to knobX in the knob's own coordinates, then releases. The knob
// therefore shifts by knobX - 5. The move is built as a QMouseEvent so that it carries the held
// left button.
void Drag(PictureSlider& s, int knobX) {
  QLabel* knob = s.knobLabel();
  QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(knobX, 10), knob->mapToGlobal(QPointF(knobX, 10)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(knob, &move);
  QTest::mouseRelease(knob, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
}

}  // namespace

class SliderTest : public QObject {
  Q_OBJECT

 private slots:
  // setValue(50) puts the knob at half of the 200 pixel travel, x 100. It emits valueChanged once
  // and sliderMoved not at all, because a value set in code is not a user move.
  void valueFiftyPlacesTheKnobMidTravelAndSignalsOnce() {
    auto s = Horizontal();
    QSignalSpy automatic(s.get(), &PictureSlider::valueChanged);
    QSignalSpy user(s.get(), &PictureSlider::sliderMoved);
    s->setValue(50);
    QCOMPARE(s->knobLabel()->x(), 100);
    QCOMPARE(s->knobLabel()->y(), 0);
    QCOMPARE(automatic.count(), 1);
    QCOMPARE(user.count(), 0);
    // The control takes exactly the size of its track picture.
    QCOMPARE(s->size(), QSize(210, 20));
  }

  // A value above the maximum is clamped, so 150 becomes 100 with the knob at the end of travel, x
  // 200. A maximum below 1 is raised to 1.
  void limits() {
    auto s = Horizontal();
    s->setValue(150);
    QCOMPARE(s->value(), 100);
    QCOMPARE(s->knobLabel()->x(), 200);
    s->setValue(-20);  // below Min is stored as given
    QCOMPARE(s->value(), -20);
    s->setMaximum(0);
    QCOMPARE(s->maximum(), 1);
    s->setMaximum(-5);
    QCOMPARE(s->maximum(), 1);
  }

  // No orientation is set here, and the test expects the vertical layout. Track 20x110 with a
  // 10x10 knob gives 100 pixels of travel, and the knob is centred across at x (20-10)/2 = 5. The
  // value runs upward: y = 100 - value, so 100 gives y 0, 0 gives y 100 and 25 gives y 75.
  void verticalPlacesMaxAtTheTop() {
    PictureSlider s;
    s.setTrackPixmap(Solid(20, 110));
    s.setKnobPixmap(Solid(10, 10));
    s.setValue(100);
    QCOMPARE(s.knobLabel()->pos(), QPoint(5, 0));
    s.setValue(0);
    QCOMPARE(s.knobLabel()->pos(), QPoint(5, 100));
    s.setValue(25);
    QCOMPARE(s.knobLabel()->y(), 75);
  }

  // The 15 px track with a 10 px knob leaves 5 pixels of travel. 5 * 50 / 100 = 2.5, and the knob
  // must land on 2, not 3.
  void roundingHalvesToEven() {
    auto s = Horizontal();
    s->setTrackPixmap(Solid(15, 20));  // travel 5: 50 % gives 2.5 -> 2
    s->setValue(50);
    QCOMPARE(s->knobLabel()->x(), 2);
  }

  // A drag past either end clamps to 0 or the maximum, and sliderMoved counts only drags that
  // really change the value.
  void dragPastEitherEndGivesMinOrMaxAndChangedOnlyOnChange() {
    auto s = Horizontal();
    s->setValue(50);
    QSignalSpy user(s.get(), &PictureSlider::sliderMoved);
    // From x 100 the knob would move to 100 + 400 - 5 = 495, beyond the end at 200, so the value
    // clamps to 100.
    Drag(*s, 400);  // far right of the control
    QCOMPARE(s->value(), 100);
    QCOMPARE(user.count(), 1);
    Drag(*s, 300);  // further right again: no change, no event
    QCOMPARE(s->value(), 100);
    QCOMPARE(user.count(), 1);
    // 200 - 500 - 5 is far below 0, so the knob stops at x 0 and the value is 0, which counts as a
    // change.
    Drag(*s, -500);
    QCOMPARE(s->value(), 0);
    QCOMPARE(user.count(), 2);
    QCOMPARE(s->knobLabel()->x(), 0);
    // Knob from 0: a drag with the mouse 55 px into the knob puts its centre at 50 -> 25.
    Drag(*s, 55);
    QCOMPARE(s->value(), 25);
  }

  // A track press at x 150 aims at 150 / 200 * 100 = 75 and glides there in steps of 10 every 50
  // ms. The last step is cut to the target, so 70 is followed by 75, not 80.
  void trackClickGlidesInEightTicks() {
    auto s = Horizontal();
    s->setValue(0);
    QSignalSpy automatic(s.get(), &PictureSlider::valueChanged);
    QSignalSpy down(s.get(), &PictureSlider::sliderPressed);
    QTest::mousePress(s->trackLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    QCOMPARE(down.count(), 1);
    QVERIFY(s->gliding());
    QCOMPARE(s->glideTarget(), 75);
    QCOMPARE(s->glideStep(), 10);
    QCOMPARE(s->glideTimer()->interval(), 50);
    // The timer is stopped so that only the hand-run loop drives ticks. It is restarted before
    // each manual tick so each tick runs with the timer active, as in a real glide. The 20-tick
    // cap ends the loop if the glide never stops.
    s->glideTimer()->stop();  // ticks are run by hand so they can be counted
    QList<int> seen;
    int ticks = 0;
    do {
      s->glideTimer()->start();
      s->glideTick();
      ++ticks;
      seen << s->value();
    } while (s->gliding() && ticks < 20);
    QCOMPARE(ticks, 8);
    QCOMPARE(seen, QList<int>({10, 20, 30, 40, 50, 60, 70, 75}));
    QCOMPARE(s->knobLabel()->x(), 150);
    // Across all eight ticks valueChanged fires once; glideRunsOnItsTimer shows that it comes when
    // the glide has ended.
    QCOMPARE(automatic.count(), 1);
  }

  // Lets the real 50 ms timer drive the glide from 100 to the target 0, about ten ticks and well
  // inside the 2 s wait. When valueChanged arrives, the value is already 0 and the glide is over.
  void glideRunsOnItsTimer() {
    auto s = Horizontal();
    s->setValue(100);
    QSignalSpy automatic(s.get(), &PictureSlider::valueChanged);
    QTest::mousePress(s->trackLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 10));
    QVERIFY(automatic.wait(2000));
    QCOMPARE(s->value(), 0);
    QVERIFY(!s->gliding());
  }

  // With maximum 3, a press at x 205 lies past the 200 pixel travel and aims at the maximum. The
  // step is still 1 rather than 0, so the glide reaches 3 within the ten ticks allowed.
  void smallRangeStillEnds() {
    auto s = Horizontal();
    s->setMaximum(3);
    s->setValue(0);
    QTest::mousePress(s->trackLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(205, 10));
    QCOMPARE(s->glideStep(), 1);
    for (int i = 0; i < 10 && s->gliding(); ++i) s->glideTick();
    QCOMPARE(s->value(), 3);
  }

  // setInteractive(false) ignores both a knob drag and a track press and shows the disabled cursor
  // on the knob. Turning it back on restores the knob cursor.
  void disabledIgnoresDragAndClickAndShowsItsCursor() {
    auto s = Horizontal();
    s->setKnobCursor(QCursor(Qt::OpenHandCursor));
    s->setDisabledCursor(QCursor(Qt::ForbiddenCursor));
    s->setValue(40);
    s->setInteractive(false);
    QCOMPARE(s->knobLabel()->cursor().shape(), Qt::ForbiddenCursor);
    QSignalSpy user(s.get(), &PictureSlider::sliderMoved);
    QSignalSpy down(s.get(), &PictureSlider::sliderPressed);
    Drag(*s, 400);
    QTest::mousePress(s->trackLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    QCOMPARE(s->value(), 40);
    QVERIFY(!s->gliding());
    QCOMPARE(user.count(), 0);
    QCOMPARE(down.count(), 0);
    s->setInteractive(true);
    QCOMPARE(s->knobLabel()->cursor().shape(), Qt::OpenHandCursor);
  }

  // A knob press shows the pressed cursor. The release restores the knob cursor and emits
  // sliderReleased, and a double click emits knobDoubleClicked.
  void pressedCursorAndKnobEvents() {
    auto s = Horizontal();
    s->setKnobCursor(QCursor(Qt::OpenHandCursor));
    s->setPressedCursor(QCursor(Qt::ClosedHandCursor));
    QSignalSpy up(s.get(), &PictureSlider::sliderReleased);
    QSignalSpy knobDouble(s.get(), &PictureSlider::knobDoubleClicked);
    QTest::mousePress(s->knobLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(s->knobLabel()->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(s->knobLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(s->knobLabel()->cursor().shape(), Qt::OpenHandCursor);
    QCOMPARE(up.count(), 1);
    QTest::mouseDClick(s->knobLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(knobDouble.count(), 1);
  }

  // writeProperties returns a QVariantMap that readProperties restores. It carries maximum, value,
  // orientation, the tool tip (also put on the knob label) and the interactive flag.
  void propertiesRoundTripAndMissingEntries() {
    auto s = Horizontal();
    s->setMaximum(500);
    s->setValue(120);
    s->setToolTipText(QStringLiteral("Volume"));
    const QVariantMap stored = s->writeProperties();
    PictureSlider copy;
    copy.readProperties(stored);
    QCOMPARE(copy.maximum(), 500);
    // 120 survives because the stored maximum 500 is in place when the value is applied. Against
    // the default maximum 100 it would be clamped, as limits shows.
    QCOMPARE(copy.value(), 120);
    QCOMPARE(copy.orientation(), Qt::Horizontal);
    QCOMPARE(copy.toolTipText(), QStringLiteral("Volume"));
    QCOMPARE(copy.knobLabel()->toolTip(), QStringLiteral("Volume"));
    QVERIFY(copy.isInteractive());
    PictureSlider fresh;
    QVERIFY(!fresh.isInteractive());  // a new control starts disabled for the user
    // Only a "Max" entry is given, and its text does not parse as a number, so the default 100
    // stays.
    fresh.readProperties({{QStringLiteral("Max"), QStringLiteral("not a number")}});
    QCOMPARE(fresh.maximum(), 100);
    QVERIFY(fresh.isInteractive());  // missing in stored properties: true
  }
};

// QTEST_MAIN supplies main and creates the QApplication that the slider's widgets need.
QTEST_MAIN(SliderTest)
#include "controls_picture_slider_test.moc"

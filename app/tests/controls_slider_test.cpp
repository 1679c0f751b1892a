// ctlSchieber: placing, dragging, track clicks with their glide, and the disabled state,
// driven through real mouse events on the control's pictures.
#include "gui/controls/ctl_schieber.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

// Fills a pixmap of the given size. ctlSchieber sizes itself from the background picture, and the
// knob's travel is the background length minus the knob length.
QPixmap Solid(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::darkBlue);
  return p;
}

// Horizontal 0..100 slider: background 210x20, knob 10x20, so the travel is 200 pixels.
std::unique_ptr<ctlSchieber> Horizontal() {
  auto s = std::make_unique<ctlSchieber>();
  s->setMode(ctlSchieber::kModeHorizontal);
  s->setPicHintergrund(Solid(210, 20));
  s->setPicKnopf(Solid(10, 20));
  s->setMEnabled(true);
  s->show();
  return s;
}

// Presses imgKnopf 5 px in, moves to knobX in the knob's own coordinates, then releases, so the
// knob shifts by knobX - 5. The move is built as a QMouseEvent so it carries the held left button.
void Drag(ctlSchieber& s, int knobX) {
  QLabel* knob = s.imgKnopf();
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
  // setValue(50) places the knob at half of the 200 pixel travel, x 100. It raises ChangedAuto
  // once and Changed not at all, because Changed is kept for user moves.
  void valueFiftyPlacesTheKnobMidTravelAndSignalsOnce() {
    auto s = Horizontal();
    QSignalSpy automatic(s.get(), &ctlSchieber::ChangedAuto);
    QSignalSpy user(s.get(), &ctlSchieber::Changed);
    s->setValue(50);
    QCOMPARE(s->imgKnopf()->x(), 100);
    QCOMPARE(s->imgKnopf()->y(), 0);
    QCOMPARE(automatic.count(), 1);
    QCOMPARE(user.count(), 0);
    // The control takes the size of its background picture.
    QCOMPARE(s->size(), QSize(210, 20));
  }

  // Values above Max are clamped: 150 gives 100 and puts the knob at x 200. setMax with 0 or a
  // negative number leaves Max at 1.
  void limits() {
    auto s = Horizontal();
    s->setValue(150);
    QCOMPARE(s->Value(), 100);
    QCOMPARE(s->imgKnopf()->x(), 200);
    s->setValue(-20);  // below Min is stored as given
    QCOMPARE(s->Value(), -20);
    s->setMax(0);
    QCOMPARE(s->Max(), 1);
    s->setMax(-5);
    QCOMPARE(s->Max(), 1);
  }

  // The mode is left at its default, and the test expects a vertical layout. A 20x110 background
  // with a 10x10 knob gives 100 pixels of travel and a horizontal offset of (20-10)/2 = 5. Max
  // sits at the top, so y = 100 - value: 100 gives 0, 0 gives 100 and 25 gives 75.
  void verticalPlacesMaxAtTheTop() {
    ctlSchieber s;
    s.setPicHintergrund(Solid(20, 110));
    s.setPicKnopf(Solid(10, 10));
    s.setValue(100);
    QCOMPARE(s.imgKnopf()->pos(), QPoint(5, 0));
    s.setValue(0);
    QCOMPARE(s.imgKnopf()->pos(), QPoint(5, 100));
    s.setValue(25);
    QCOMPARE(s.imgKnopf()->y(), 75);
  }

  // The 15 px background with a 10 px knob leaves 5 pixels of travel, so 50 % is 2.5, which must
  // place the knob at 2.
  void roundingHalvesToEven() {
    auto s = Horizontal();
    s->setPicHintergrund(Solid(15, 20));  // travel 5: 50 % gives 2.5 -> 2
    s->setValue(50);
    QCOMPARE(s->imgKnopf()->x(), 2);
  }

  // Drags beyond either end clamp to 0 or Max, and Changed is raised only when a drag alters
  // Value.
  void dragPastEitherEndGivesMinOrMaxAndChangedOnlyOnChange() {
    auto s = Horizontal();
    s->setValue(50);
    QSignalSpy user(s.get(), &ctlSchieber::Changed);
    // From x 100 the knob would move to 100 + 400 - 5 = 495, past the end at 200, so Value becomes
    // 100.
    Drag(*s, 400);  // far right of the control
    QCOMPARE(s->Value(), 100);
    QCOMPARE(user.count(), 1);
    // The knob is already at 200, so this drag leaves Value at 100 and raises nothing.
    Drag(*s, 300);  // further right again: no change, no event
    QCOMPARE(s->Value(), 100);
    QCOMPARE(user.count(), 1);
    // 200 - 500 - 5 is below 0, so the knob stops at x 0 and Value becomes 0.
    Drag(*s, -500);
    QCOMPARE(s->Value(), 0);
    QCOMPARE(user.count(), 2);
    QCOMPARE(s->imgKnopf()->x(), 0);
    // Knob from 0: a drag with the mouse 55 px into the knob puts its centre at 50 -> 25.
    Drag(*s, 55);
    QCOMPARE(s->Value(), 25);
  }

  // A press on imgHintergrund at x 150 sets the glide target to 150 / 200 * 100 = 75, with steps
  // of 10 on a 50 ms Tmr. The last step is shortened to land on 75 instead of 80.
  void trackClickGlidesInEightTicks() {
    auto s = Horizontal();
    s->setValue(0);
    QSignalSpy automatic(s.get(), &ctlSchieber::ChangedAuto);
    QSignalSpy down(s.get(), &ctlSchieber::MouseDown);
    QTest::mousePress(s->imgHintergrund(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    QCOMPARE(down.count(), 1);
    QVERIFY(s->gliding());
    QCOMPARE(s->glideTarget(), 75);
    QCOMPARE(s->glideStep(), 10);
    QCOMPARE(s->Tmr()->interval(), 50);
    // Tmr is stopped so that only the hand-run loop moves the knob. It is restarted before each
    // manual glideTick so each tick sees the timer active. The cap of 20 ticks stops the loop
    // should the glide never end.
    s->Tmr()->stop();  // ticks are run by hand so they can be counted
    QList<int> seen;
    int ticks = 0;
    do {
      s->Tmr()->start();
      s->glideTick();
      ++ticks;
      seen << s->Value();
    } while (s->gliding() && ticks < 20);
    QCOMPARE(ticks, 8);
    QCOMPARE(seen, QList<int>({10, 20, 30, 40, 50, 60, 70, 75}));
    QCOMPARE(s->imgKnopf()->x(), 150);
    // Over eight ticks ChangedAuto fires a single time; glideRunsOnItsTimer shows it arrives once
    // the target is reached.
    QCOMPARE(automatic.count(), 1);
  }

  // Lets Tmr run for real: from 100 to 0 in steps of 10 takes about ten 50 ms ticks, well within
  // the 2 s wait. By the time ChangedAuto arrives, the glide has stopped.
  void glideRunsOnItsTimer() {
    auto s = Horizontal();
    s->setValue(100);
    QSignalSpy automatic(s.get(), &ctlSchieber::ChangedAuto);
    QTest::mousePress(s->imgHintergrund(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 10));
    QVERIFY(automatic.wait(2000));
    QCOMPARE(s->Value(), 0);
    QVERIFY(!s->gliding());
  }

  // With Max 3, a press at x 205 lies beyond the 200 pixel travel and aims at Max. The step stays
  // at 1 rather than 0, so ten ticks are enough to reach 3.
  void smallRangeStillEnds() {
    auto s = Horizontal();
    s->setMax(3);
    s->setValue(0);
    QTest::mousePress(s->imgHintergrund(), Qt::LeftButton, Qt::NoModifier, QPoint(205, 10));
    QCOMPARE(s->glideStep(), 1);
    for (int i = 0; i < 10 && s->gliding(); ++i) s->glideTick();
    QCOMPARE(s->Value(), 3);
  }

  // setMEnabled(false) ignores both a knob drag and a background press and shows the disabled
  // cursor. setMEnabled(true) brings back the knob cursor.
  void disabledIgnoresDragAndClickAndShowsItsCursor() {
    auto s = Horizontal();
    s->setCursorKnopf(QCursor(Qt::OpenHandCursor));
    s->setCursorDisabled(QCursor(Qt::ForbiddenCursor));
    s->setValue(40);
    s->setMEnabled(false);
    QCOMPARE(s->imgKnopf()->cursor().shape(), Qt::ForbiddenCursor);
    QSignalSpy user(s.get(), &ctlSchieber::Changed);
    QSignalSpy down(s.get(), &ctlSchieber::MouseDown);
    Drag(*s, 400);
    QTest::mousePress(s->imgHintergrund(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    QCOMPARE(s->Value(), 40);
    QVERIFY(!s->gliding());
    QCOMPARE(user.count(), 0);
    QCOMPARE(down.count(), 0);
    s->setMEnabled(true);
    QCOMPARE(s->imgKnopf()->cursor().shape(), Qt::OpenHandCursor);
  }

  // A knob press switches to the pressed cursor. The release restores the knob cursor and raises
  // MouseUp, and a double click raises KnobDblClick.
  void pressedCursorAndKnobEvents() {
    auto s = Horizontal();
    s->setCursorKnopf(QCursor(Qt::OpenHandCursor));
    s->setCursorPressed(QCursor(Qt::ClosedHandCursor));
    QSignalSpy up(s.get(), &ctlSchieber::MouseUp);
    QSignalSpy knobDouble(s.get(), &ctlSchieber::KnobDblClick);
    QTest::mousePress(s->imgKnopf(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(s->imgKnopf()->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(s->imgKnopf(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(s->imgKnopf()->cursor().shape(), Qt::OpenHandCursor);
    QCOMPARE(up.count(), 1);
    QTest::mouseDClick(s->imgKnopf(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(knobDouble.count(), 1);
  }

  // WriteProperties gives a QVariantMap that ReadProperties turns back into Max, Value, Mode, tool
  // tip text (also set on imgKnopf) and the enabled flag.
  void propertiesRoundTripAndMissingEntries() {
    auto s = Horizontal();
    s->setMax(500);
    s->setValue(120);
    s->setMToolTipText(QStringLiteral("Volume"));
    const QVariantMap stored = s->WriteProperties();
    ctlSchieber copy;
    copy.ReadProperties(stored);
    QCOMPARE(copy.Max(), 500);
    // 120 is kept only because the stored Max 500 is already applied when Value is read. Against
    // the default Max 100 it would clamp to 100.
    QCOMPARE(copy.Value(), 120);
    // Mode returns an int, so the enumerator is converted for the comparison.
    QCOMPARE(copy.Mode(), int(ctlSchieber::kModeHorizontal));
    QCOMPARE(copy.mToolTipText(), QStringLiteral("Volume"));
    QCOMPARE(copy.imgKnopf()->toolTip(), QStringLiteral("Volume"));
    QVERIFY(copy.mEnabled());
    ctlSchieber fresh;
    QVERIFY(!fresh.mEnabled());  // a new control starts disabled for the user
    // The only entry is a Max that is not a number, so Max stays 100.
    fresh.ReadProperties({{QStringLiteral("Max"), QStringLiteral("not a number")}});
    QCOMPARE(fresh.Max(), 100);
    QVERIFY(fresh.mEnabled());  // missing in stored properties: true
  }
};

// QTEST_MAIN provides main with the QApplication that the control's widgets require.
QTEST_MAIN(SliderTest)
#include "controls_slider_test.moc"

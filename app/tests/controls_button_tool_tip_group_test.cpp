// GraphicButton looks and clicks, ToolTipGroup registration, delays and width, and the window
// text helpers that work on them.
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/window_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

// Fills a 20x20 pixmap with one colour. The tests read pixel (0,0) of the button's current picture
// to tell which picture is showing, and the button takes its 20x20 size from the normal picture.
QPixmap Solid(QColor color) {
  QPixmap p(20, 20);
  p.fill(color);
  return p;
}

}  // namespace

class ButtonTooltipTest : public QObject {
  Q_OBJECT

 private slots:
  // Walks the button through its three looks with synthetic events. An enter gives Over with the
  // green hover picture, a left press gives Pushed with the blue pressed picture, and a leave
  // returns to Normal with the red picture even though the press was never released.
  void looksFollowTheMouse() {
    QWidget window;
    GraphicButton button(&window);
    button.setNormalPixmap(Solid(Qt::red));
    button.setHoverPixmap(Solid(Qt::green));
    button.setPressedPixmap(Solid(Qt::blue));
    window.show();
    // No size is set on the button, so this 20x20 can only come from the normal pixmap.
    QCOMPARE(button.size(), QSize(20, 20));
    QCOMPARE(button.look(), GraphicButton::Look::Normal);
    // The enter event is built and sent directly; its local and scene positions are both (5,5),
    // inside the 20x20 button.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.look(), GraphicButton::Look::Over);
    QCOMPARE(button.currentPicture().toImage().pixelColor(0, 0), QColor(Qt::green));
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(button.look(), GraphicButton::Look::Pushed);
    QCOMPARE(button.currentPicture().toImage().pixelColor(0, 0), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(button.look(), GraphicButton::Look::Normal);
    QCOMPARE(button.currentPicture().toImage().pixelColor(0, 0), QColor(Qt::red));
  }

  // Checks that clicked fires only when press and release both land inside an enabled button, and
  // that the cursor follows the enabled state between the hover and disabled shapes.
  void clickRunsTheCommandOnlyWhenEnabled() {
    QWidget window;
    GraphicButton button(&window);
    button.setNormalPixmap(Solid(Qt::red));
    button.setHoverCursor(QCursor(Qt::PointingHandCursor));
    button.setDisabledCursor(QCursor(Qt::ForbiddenCursor));
    window.show();
    QSignalSpy clicks(&button, &GraphicButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    // Released outside: no command.
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // (50,50) lies outside the 20x20 button, so this press and release pair must not count as a
    // click.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(clicks.count(), 1);
    button.setEnabled(false);
    // Disabling alone swaps the cursor to the disabled one; no mouse event is needed.
    QCOMPARE(button.cursor().shape(), Qt::ForbiddenCursor);
    // A full click on the disabled button leaves the count at 1.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
  }

  // Registration rules: addTool fails before create, create can be called twice on the same
  // dialog, a button can be registered only once, and an empty text is still a valid registration.
  void tooltipRegistration() {
    QWidget dialog;
    GraphicButton a(&dialog), b(&dialog);
    ToolTipGroup tips;
    QVERIFY2(!tips.addTool(&a, QStringLiteral("x")), "a tool was added before Create");
    QVERIFY(tips.create(&dialog));
    // A second create on the same parent still returns true.
    QVERIFY(tips.create(&dialog));
    QVERIFY(tips.addTool(&a, QStringLiteral("Show Help")));
    // The duplicate is refused, and the first text, not "again", stays with the button.
    QVERIFY2(!tips.addTool(&a, QStringLiteral("again")), "the same button was registered twice");
    QCOMPARE(tips.toolCount(), 1);
    QCOMPARE(tips.toolText(&a), QStringLiteral("Show Help"));
    // An empty QString is accepted and counts as a second tool.
    QVERIFY(tips.addTool(&b, QString()));
    QCOMPARE(tips.toolText(&b), QString());
    QCOMPARE(tips.toolCount(), 2);
  }

  // setDelayTime picks its slot from an index. A later call for the same slot overwrites the
  // earlier value, and setting one slot leaves the others as they were.
  void delaysAndWidth() {
    QWidget dialog;
    ToolTipGroup tips;
    tips.create(&dialog);
    tips.setDelayTime(ToolTipGroup::kInitial, 500);
    tips.setDelayTime(ToolTipGroup::kReshow, 200);
    // This overwrites the 500 set two lines above, so initialDelay reads 200.
    tips.setDelayTime(ToolTipGroup::kInitial, 200);
    tips.setMaxTipWidth(200);
    QCOMPARE(tips.initialDelay(), 200);
    QCOMPARE(tips.reshowDelay(), 200);
    QCOMPARE(tips.maxTipWidth(), 200);
    tips.setDelayTime(7, 321);  // 7 modulo 4 = 3: the initial delay
    QCOMPARE(tips.initialDelay(), 321);
    // Index 2 sets the auto-pop delay.
    tips.setDelayTime(2, 4000);
    QCOMPARE(tips.autoPopDelay(), 4000);
    // A width of 0 is stored and read back as -1, not 0.
    tips.setMaxTipWidth(0);
    QCOMPARE(tips.maxTipWidth(), -1);
  }

  // The tip must not appear on the enter event itself, but must appear within two seconds once the
  // 50 ms initial delay has run. Its long text has to wrap so the tip label stays no wider than
  // the 200 pixel maximum.
  void tipShowsAfterTheInitialDelay() {
    QWidget dialog;
    GraphicButton button(&dialog);
    button.setNormalPixmap(Solid(Qt::red));
    dialog.show();
    ToolTipGroup tips;
    tips.create(&dialog);
    tips.setDelayTime(ToolTipGroup::kInitial, 50);
    tips.setMaxTipWidth(200);
    tips.addTool(&button, QStringLiteral("Initiate process with a text long enough to wrap "
                                         "across more than one line of the tip window"));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&button, &enter);
    // Right after the enter event the initial delay has not run yet.
    QVERIFY(!tips.isTipVisible());
    QTRY_VERIFY_WITH_TIMEOUT(tips.isTipVisible(), 2000);
    QVERIFY(tips.shownText().startsWith(QStringLiteral("Initiate process")));
    // The tip window is looked up by object name as a QLabel child of the dialog passed to create.
    QLabel* window = dialog.findChild<QLabel*>(QStringLiteral("toolTipGroupWindow"));
    QVERIFY(window);
    // On failure, the message shows the actual width.
    QVERIFY2(window->width() <= 200, qPrintable(QString::number(window->width())));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    // The leave event hides the tip at once, with no delay.
    QVERIFY(!tips.isTipVisible());
  }

  // BlankControlTexts writes "--" over texts and tool tips of the window's controls. A label with
  // text and a tip gets both replaced, while a label with neither keeps both empty. A picture
  // label keeps its tip, list entries stay, and a push button with no text keeps an empty text but
  // still gets "--" as its tip.
  void blankControlTexts() {
    QWidget window;
    auto* caption = new QLabel(QStringLiteral("Source files"), &window);
    caption->setToolTip(QStringLiteral("tip"));
    auto* emptyLabel = new QLabel(&window);
    auto* picture = new QLabel(&window);
    picture->setPixmap(Solid(Qt::red));
    picture->setToolTip(QStringLiteral("logo"));
    auto* edit = new QLineEdit(QStringLiteral("abc"), &window);
    auto* check = new QCheckBox(QStringLiteral("Copyright"), &window);
    auto* list = new QListWidget(&window);
    list->addItem(QStringLiteral("entry"));
    auto* button = new GraphicButton(&window);
    button->setText(QStringLiteral("OK"));
    auto* push = new QPushButton(&window);
    BlankControlTexts(&window);
    QCOMPARE(caption->text(), QStringLiteral("--"));
    QCOMPARE(caption->toolTip(), QStringLiteral("--"));
    QCOMPARE(emptyLabel->text(), QString());
    QCOMPARE(emptyLabel->toolTip(), QString());
    QCOMPARE(picture->toolTip(), QStringLiteral("logo"));  // picture boxes are passed over
    QCOMPARE(edit->text(), QStringLiteral("--"));
    QCOMPARE(edit->toolTip(), QStringLiteral("--"));
    QCOMPARE(check->text(), QStringLiteral("--"));
    QCOMPARE(list->item(0)->text(), QStringLiteral("entry"));  // list boxes keep their entries
    QCOMPARE(list->toolTip(), QStringLiteral("--"));
    QCOMPARE(button->text(), QStringLiteral("--"));
    QCOMPARE(push->text(), QString());
    QCOMPARE(push->toolTip(), QStringLiteral("--"));
  }

  // ReleaseButtonPictures clears the three pictures, both cursors, the text and the tool tip of a
  // GraphicButton under the given window.
  void releaseButtonPictures() {
    QWidget window;
    auto* button = new GraphicButton(&window);
    button->setNormalPixmap(Solid(Qt::red));
    button->setHoverPixmap(Solid(Qt::green));
    button->setPressedPixmap(Solid(Qt::blue));
    button->setHoverCursor(QCursor(Qt::PointingHandCursor));
    button->setText(QStringLiteral("OK"));
    button->setToolTipText(QStringLiteral("Confirm"));
    ReleaseButtonPictures(&window);
    QVERIFY(button->normalPixmap().isNull() && button->hoverPixmap().isNull() && button->pressedPixmap().isNull());
    // Only the hover cursor was set, yet both cursor flags must read false afterwards.
    QVERIFY(!button->hasHoverCursor() && !button->hasDisabledCursor());
    QCOMPARE(button->text(), QString());
    QCOMPARE(button->toolTipText(), QString());
  }
};

// QTEST_MAIN supplies main and creates the QApplication that the widgets need.
QTEST_MAIN(ButtonTooltipTest)
#include "controls_button_tool_tip_group_test.moc"

/*
 * Holds the dark look: a proxy over Fusion that draws check box indicators itself, the shared
 * style sheets, and helpers for dialog buttons and backgrounds. ApplyDarkTheme installs the proxy
 * style, the palette and an application-wide sheet. The sheets returned under theme are set on
 * single widgets, and where both set the same property the widget's own sheet wins over the
 * application's.
 */
#include "gui/shell/theme.h"

#include "gui/controls/graphic_button.h"
#include "gui/shell/artwork.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace velmora {
namespace {

// Fusion draws a check box from the palette: a frame a shade darker than the window, filled
// with the base colour. On dark windows and lists that frame vanishes, and an unchecked box
// cannot be seen. The dark look draws its own: a light frame, a dark (greyed when disabled)
// fill and a light tick.
class DarkStyle : public QProxyStyle {
 public:
  // QProxyStyle takes ownership of the Fusion style it wraps.
  explicit DarkStyle(QStyle* fusion) : QProxyStyle(fusion) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // Only the check box indicator and the check of an item view row are drawn here; every other
    // element goes to Fusion.
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const bool enabled = option->state & State_Enabled;
    // Inset 1.5 px each side so the 1.2 px antialiased frame stays inside the rectangle; a 13x13
    // rect gives a 10x10 box starting at 1.5.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(enabled ? theme::kMutedText : QColor(0x6e, 0x78, 0x8c), 1.2));
    painter->setBrush(enabled ? theme::kBase : QColor(0x34, 0x3a, 0x48));
    painter->drawRoundedRect(box, 2, 2);
    const QColor mark = enabled ? theme::kText : QColor(0x8a, 0x96, 0xa8);
    // The tick's three points are fractions of the box, so it scales with the indicator; in a
    // 10-pixel box at 1.5 it runs (3.7, 6.7), (5.8, 8.9), (9.5, 4.3).
    if (option->state & State_On) {
      QPainterPath tick;
      tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
      tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.74);
      tick.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.28);
      painter->setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    } else if (option->state & State_NoChange) {
      // The partly checked state, reached only when not On, is a bar 2 px high across the middle,
      // 3 px in from each side: the top moves down by half the height less 1 and the bottom up by
      // half less 1.
      painter->fillRect(box.adjusted(3, box.height() / 2 - 1, -3, -box.height() / 2 + 1), mark);
    }
    painter->restore();
  }
};

}  // namespace

namespace theme {

QString ListStyleSheet() {
  // The hex colours repeat kBase, kText, kBorder, kAccent and kAmber by hand, so a change to those
  // constants has to be copied here.
  return QStringLiteral(
      "QListWidget, QComboBox, QLineEdit { background: #0d1424; color: #e8eef5;"
      " border: 1px solid #34506e; selection-background-color: #1f8a94; }"
      "QListWidget:focus, QComboBox:focus, QLineEdit:focus { border: 2px solid #f2a93b; }"
      "QComboBox QAbstractItemView { background: #0d1424; color: #e8eef5; }");
}

QString OptionStyleSheet() {
  return QStringLiteral(
      "QCheckBox, QRadioButton { color: white; background: transparent; }"
      "QCheckBox:disabled, QRadioButton:disabled { color: #8a8cb0; }"
      "QCheckBox::indicator, QRadioButton::indicator { width: 12px; height: 12px;"
      " border: 1px solid #c8cae8; background: #23254a; }"
      "QRadioButton::indicator { border-radius: 7px; }"
      "QCheckBox::indicator:checked, QRadioButton::indicator:checked {"
      " background: rgb(116,132,38); border: 1px solid #e8f0c0; }"
      "QCheckBox::indicator:disabled { border: 1px solid #6a6c90; }");
}

}  // namespace theme

void ApplyDarkTheme() {
  // If Fusion cannot be created the current style stays, and the palette and sheet below still
  // apply.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(new DarkStyle(fusion));
  QPalette p;
  p.setColor(QPalette::Window, theme::kWindow);
  p.setColor(QPalette::WindowText, theme::kText);
  p.setColor(QPalette::Base, theme::kBase);
  p.setColor(QPalette::AlternateBase, QColor(0x16, 0x20, 0x36));
  p.setColor(QPalette::Text, theme::kText);
  p.setColor(QPalette::Button, QColor(0x1c, 0x27, 0x40));
  p.setColor(QPalette::ButtonText, theme::kText);
  p.setColor(QPalette::Highlight, theme::kAccent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe0));
  p.setColor(QPalette::ToolTipText, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::Link, QColor(0x6f, 0xc8, 0xd2));
  p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x96, 0xa8));
  // The disabled state gets one grey for window, field and button text.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x6a, 0x74, 0x88));
  // A disabled field is greyed, not as dark as one that takes input.
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x34, 0x3a, 0x48));
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2a, 0x30, 0x3e));
  QApplication::setPalette(p);
  // setStyleSheet replaces any earlier application sheet, so calling again does not stack rules;
  // the zero-sized add-line and sub-line remove the scroll bar arrows.
  qApp->setStyleSheet(QStringLiteral(
      "QScrollBar { background: #0b101e; border: none; }"
      "QScrollBar:vertical { width: 12px; } QScrollBar:horizontal { height: 12px; }"
      "QScrollBar::handle { background: #34506e; border-radius: 4px; min-height: 20px;"
      " min-width: 20px; margin: 2px; }"
      "QScrollBar::handle:hover { background: #4a6c8e; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
      "QComboBox QAbstractItemView { background: #0d1424; color: #e8eef5;"
      " selection-background-color: #1f8a94; border: 1px solid #34506e; }"
      "QTextBrowser { background: #0d1424; color: #e8eef5; border: 1px solid #34506e; }"));
}

void PaintDialogButton(GraphicButton* button, ButtonSymbol symbol) {
  // Any symbol other than Ok and Cancel gets the HELP pictures.
  const char* icon = symbol == ButtonSymbol::Ok       ? "OK"
                     : symbol == ButtonSymbol::Cancel ? "CANCEL"
                                                      : "HELP";
  const ButtonPictures pictures = ButtonPicturesFor(QString::fromLatin1(icon));
  button->setNormalPixmap(pictures.normal);
  button->setHoverPixmap(pictures.over);
  button->setPressedPixmap(pictures.pushed);
  // Sized in device-independent pixels, so a pixmap with a pixel ratio of 2 and 200 pixels wide
  // gives a 100-wide button; the text is cleared so only the picture shows.
  button->resize(pictures.normal.deviceIndependentSize().toSize());
  button->setText(QString());
}

QPixmap DialogBackground(const QSize& size, const QColor& base) {
  QPixmap picture(size);
  QPainter p(&picture);
  QLinearGradient shade(0, 0, 0, size.height());
  // The top is 25% lighter than base and the bottom about 15% darker.
  shade.setColorAt(0, base.lighter(125));
  shade.setColorAt(1, base.darker(115));
  p.fillRect(picture.rect(), shade);
  p.setPen(QPen(base.lighter(170), 1));
  // Shrunk by one pixel on the right and bottom so drawRect's 1 px outline stays inside the
  // picture.
  p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  return picture;
}

}  // namespace velmora

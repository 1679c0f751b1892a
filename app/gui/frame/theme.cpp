/*
 * Installs the program's dark appearance for the whole application: a Fusion-based proxy style
 * that repaints only check-box indicators, a dark palette with greyed disabled roles, and a style
 * sheet for scroll bars, drop-down lists and text browsers. ApplyDarkTheme sets all three. The
 * indicator fills match the palette's enabled and disabled Base colours, so check boxes share the
 * shade of input fields.
 */
#include "gui/frame/theme.h"

#include <QApplication>
#include <QColor>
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
  explicit DarkStyle(QStyle* fusion) : QProxyStyle(fusion) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // Every other element, radio indicators included, is drawn by Fusion unchanged.
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const bool enabled = option->state & State_Enabled;
    // The box is inset by 1.5 pixels so the 1.2-pixel antialiased frame stays inside the indicator
    // rectangle.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    // save and restore keep the pen, brush and render hint from affecting the caller's later
    // drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(enabled ? QColor(0xb8, 0xc4, 0xd6) : QColor(0x6e, 0x78, 0x8c), 1.2));
    painter->setBrush(enabled ? QColor(0x0d, 0x14, 0x24) : QColor(0x34, 0x3a, 0x48));
    painter->drawRoundedRect(box, 2, 2);
    const QColor mark = enabled ? QColor(0xe8, 0xee, 0xf5) : QColor(0x8a, 0x96, 0xa8);
    if (option->state & State_On) {
      QPainterPath tick;
      // Tick points are fractions of the box. In a 10-pixel box the tick runs from (2.2, 5.2) down
      // to (4.3, 7.4) and up to (8.0, 2.8), relative to the box's corner.
      tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
      tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.74);
      tick.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.28);
      painter->setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    } else if (option->state & State_NoChange) {
      // A partly checked box shows a bar 2 pixels high across the middle, 3 pixels in from each
      // side.
      painter->fillRect(box.adjusted(3, box.height() / 2 - 1, -3, -box.height() / 2 + 1), mark);
    }
    painter->restore();
  }
};

}  // namespace

void ApplyDarkTheme() {
  // If Fusion cannot be created, the current style stays, but the palette and style sheet below
  // are still applied.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(new DarkStyle(fusion));
  const QColor window(0x10, 0x16, 0x29);
  const QColor base(0x0d, 0x14, 0x24);
  const QColor text(0xe8, 0xee, 0xf5);
  const QColor accent(0x1f, 0x8a, 0x94);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x16, 0x20, 0x36));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x1c, 0x27, 0x40));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe0));
  p.setColor(QPalette::ToolTipText, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::Link, QColor(0x6f, 0xc8, 0xd2));
  p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x96, 0xa8));
  // Disabled text in all three roles shares one mid grey.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x6a, 0x74, 0x88));
  // A disabled field is greyed, not as dark as one that takes input.
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x34, 0x3a, 0x48));
  // Disabled buttons also get a lighter fill than enabled ones.
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2a, 0x30, 0x3e));
  QApplication::setPalette(p);
  // This replaces any application style sheet set earlier. Scroll-bar arrow buttons shrink to zero
  // size, and the drop-down view takes the palette's base, text and accent colours.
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

}  // namespace velmora

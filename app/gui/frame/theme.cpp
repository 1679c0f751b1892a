#include "gui/frame/theme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

namespace velmora {

void ApplyDarkTheme() {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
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
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x6a, 0x74, 0x88));
  QApplication::setPalette(p);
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

/*
 * Helpers for placing and scaling windows. They centre a window on the available screen area,
 * measure twips per pixel from the primary screen's logical DPI, and shrink a window and its
 * children at 12 twips per pixel. Others switch repaints off, close a window titled Volume
 * Control, and choose a list's horizontal scroll bar.
 */
#include "gui/frame/window_layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace velmora {

void CenterForm(QWidget* window) {
  if (!window) return;
  // Uses the window's own screen, else the primary one; available geometry leaves out task bars,
  // and the frame size includes the title bar. A 426 by 306 frame on an area at (0,0) sized 1920
  // by 1040 moves to (746, 366).
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

int TwipsPerPixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
  // 1440 divided by the logical DPI, rounded: 96 gives 15, 120 gives 12 and 144 gives 10. No
  // screen, or a DPI of zero, counts as 96.
  return static_cast<int>(std::lround(1440.0 / (dpi > 0 ? dpi : 96.0)));
}

void AdjustForLargeFonts(QWidget* window) {
  // Acts only at exactly 12 twips per pixel; at any other DPI the window is left untouched.
  if (!window || TwipsPerPixel() != 12) return;
  constexpr double kFactor = 1.25;
  // findChildren is recursive, so nested widgets are scaled inside parents that are themselves
  // scaled.
  for (QWidget* child : window->findChildren<QWidget*>()) {
    const bool textBearing = qobject_cast<QLabel*>(child) || qobject_cast<QLineEdit*>(child) ||
                             qobject_cast<QAbstractButton*>(child) ||
                             qobject_cast<QComboBox*>(child) || qobject_cast<QListWidget*>(child) ||
                             qobject_cast<QGroupBox*>(child);
    if (textBearing) {
      QFont font = child->font();
      // Point-sized fonts shrink by 1.25, so 10 pt becomes 8 pt; pixel-sized fonts report -1 and
      // keep their size.
      if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() / kFactor);
      child->setFont(font);
    }
    const QRect g = child->geometry();
    const auto* label = qobject_cast<QLabel*>(child);
    const bool keepsPictureSize = label && !label->pixmap().isNull();
    // Lists and labels that show a picture are only moved and keep their size. Other widgets have
    // all four values divided: (200, 24, 180, 24) becomes (160, 19, 144, 19).
    if (qobject_cast<QComboBox*>(child)) {
      child->move(qRound(g.x() / kFactor), qRound(g.y() / kFactor));
    } else if (keepsPictureSize) {
      child->move(qRound(g.x() / kFactor), qRound(g.y() / kFactor));
    } else {
      child->setGeometry(qRound(g.x() / kFactor), qRound(g.y() / kFactor),
                         qRound(g.width() / kFactor), qRound(g.height() / kFactor));
    }
  }
  window->resize(qRound(window->width() / kFactor), qRound(window->height() / kFactor));
}

void LockUpdates(QWidget* window, bool lock) {
  if (window) window->setUpdatesEnabled(!lock);
}

bool CloseVolumeControl() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // Closes only the first visible top-level window whose title is exactly Volume Control.
    if (top->isVisible() && top->windowTitle() == u"Volume Control") {
      top->close();
      return true;
    }
  }
  return false;
}

void FitHorizontalExtent(QListWidget* list) {
  if (!list) return;
  const QFontMetrics metrics(list->font());
  int widest = 0;
  for (int i = 0; i < list->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
  // The horizontal bar is shown only when the widest item text is wider than the viewport.
  list->setHorizontalScrollBarPolicy(widest > list->viewport()->width() ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
}
}  // namespace velmora

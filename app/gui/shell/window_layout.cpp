/*
 * Layout helpers shared by the windows: centring on a screen, undoing the large-font scale,
 * locking repaints, closing a window found by its title, and widening list and drop-down views so
 * their entries show whole. Each one that takes a widget returns at once when given null.
 */
#include "gui/shell/window_layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// A drop-down entry drawn as one plain text. The menu-like list some styles use takes the
// text after a tab for a shortcut column and cuts it at the right edge (a drive entry then
// shows "[D" of its kind); here the tab is a run of blanks.
class WholeEntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override {
    // Each tab becomes four blanks, so no shortcut column is split off.
    return QStyledItemDelegate::displayText(value, locale).replace(u'\t', QStringLiteral("    "));
  }
};

}  // namespace

void CenterForm(QWidget* window) {
  if (!window) return;
  // Prefers the window's own screen; with no screen at all the window is left where it is.
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  // A 400x300 frame on a 1920x1040 area at 0,0 centres at (959,519) and moves to (759,369); the
  // frame includes title bar and border.
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

int TwipsPerPixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
  // 96 dpi gives 15, 120 gives 12 and 144 gives 10; a dpi of 0 or less counts as 96.
  return static_cast<int>(std::lround(1440.0 / (dpi > 0 ? dpi : 96.0)));
}

void AdjustForLargeFonts(QWidget* window) {
  // Runs only when the rounding gives exactly 12, that is for about 116 to 125 dpi.
  if (!window || TwipsPerPixel() != 12) return;
  constexpr double kFactor = 1.25;
  // findChildren is recursive, so nested children are scaled too, each within its own parent.
  for (QWidget* child : window->findChildren<QWidget*>()) {
    const bool textBearing = qobject_cast<QLabel*>(child) || qobject_cast<QLineEdit*>(child) ||
                             qobject_cast<QAbstractButton*>(child) ||
                             qobject_cast<QComboBox*>(child) || qobject_cast<QListWidget*>(child) ||
                             qobject_cast<QGroupBox*>(child);
    if (textBearing) {
      QFont font = child->font();
      // A font set in pixels reports a point size of -1 and keeps its size.
      if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() / kFactor);
      child->setFont(font);
    }
    const QRect g = child->geometry();
    const auto* label = qobject_cast<QLabel*>(child);
    const bool keepsPictureSize = label && !label->pixmap().isNull();
    // Combo boxes and labels showing a picture only move; every other child also shrinks, so one
    // at (125,250) of 100x25 becomes (100,200) of 80x20.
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
    // Only the first visible top-level window with exactly this title is closed; the answer says
    // whether one was found.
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
  // The horizontal bar is off unless the widest text is wider than the viewport, and then it is
  // left to the list.
  list->setHorizontalScrollBarPolicy(widest > list->viewport()->width() ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
}

void ShowDropDownEntriesWhole(QComboBox* box) {
  if (!box) return;
  // The delegate is installed once, parented to the box; a later call finds it and keeps it.
  if (!dynamic_cast<WholeEntryDelegate*>(box->itemDelegate()))
    box->setItemDelegate(new WholeEntryDelegate(box));
  QAbstractItemView* view = box->view();
  // Polished first, so the size hints below use the view's final style and font.
  view->ensurePolished();
  view->setTextElideMode(Qt::ElideNone);
  int widest = 0;
  for (int row = 0; row < box->count(); ++row)
    widest = std::max(widest,
                      view->sizeHintForIndex(box->model()->index(row, box->modelColumn())).width());
  // Room for the frame and a vertical scroll bar, so a long list does not cut its entries.
  const int scrollBar =
      view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
  // With a 1-pixel frame and a 12-pixel scroll bar this is 2+12+8 = 22, so a widest entry of 180
  // asks for 202; the view is never narrower than the box itself.
  const int frame = 2 * view->frameWidth() + scrollBar + 8;
  view->setMinimumWidth(std::max(widest + frame, box->width()));
}

}  // namespace velmora

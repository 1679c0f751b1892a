/*
 * Tracks a left-button drag in global coordinates and moves the window by each step's offset; a
 * move without the left button held ends the drag.
 */
#include "gui/shell/window_drag.h"

#include <QMouseEvent>
#include <QWidget>

namespace velmora {

void WindowDragger::press(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragStart_ = event->globalPosition().toPoint();
  }
}

void WindowDragger::move(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
    dragging_ = false;
    return;
  }
  const QPoint now = event->globalPosition().toPoint();
  window_->move(window_->pos() + (now - dragStart_));
  // Taking the new point as the start keeps offsets from adding up: press at (100,100), move to
  // (105,98), and the window moves (5,-2).
  dragStart_ = now;
}

}  // namespace velmora

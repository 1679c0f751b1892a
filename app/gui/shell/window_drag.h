// Moves a borderless window while the user drags its background with the left button.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace velmora {

class WindowDragger {
 public:
  explicit WindowDragger(QWidget* window) : window_(window) {}

  // Forward the window's mouse press and move events.
  void press(QMouseEvent* event);
  void move(QMouseEvent* event);

 private:
  QWidget* window_;
  QPoint dragStart_;
  bool dragging_ = false;
};

}  // namespace velmora

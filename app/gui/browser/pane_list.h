// The file list of a pane: the window sees its keys first, presses are reported after the
// list has moved its selection, the entry under the mouse becomes the tooltip, and a list
// with a drop handler takes drops of files.
#pragma once

#include <QListWidget>
#include <QStringList>

#include <functional>

namespace velmora {

class PaneList : public QListWidget {
 public:
  PaneList(int index, QWidget* parent);

  int index() const { return index_; }
  // The window's keyboard table; true when it consumed the key.
  std::function<bool(QKeyEvent*)> onKey;
  // A mouse press (left or right) after the list handled it; also the Up and Down keys.
  std::function<void(Qt::MouseButton, const QPoint&)> onPress;
  // Files dropped onto the list (local paths, in drop order).
  std::function<void(const QStringList&)> onDrop;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int index_;
};

}  // namespace velmora

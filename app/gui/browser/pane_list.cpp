/*
 * A QListWidget that passes keys, presses and file drops to callbacks set by its owner, and
 * reports a press only after the base list has handled it.
 */
#include "gui/browser/pane_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace velmora {

PaneList::PaneList(int index, QWidget* parent) : QListWidget(parent), index_(index) {
  setMouseTracking(true);
}

void PaneList::keyPressEvent(QKeyEvent* event) {
  if (onKey && onKey(event)) return;
  // Control combinations that the window did not take never reach the list, so they move nothing.
  if (event->modifiers() & Qt::ControlModifier) return;
  QListWidget::keyPressEvent(event);
  // Arrow moves are reported as a left press with an empty point, after the selection has already
  // moved.
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && onPress)
    onPress(Qt::LeftButton, QPoint());
}

void PaneList::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);
  if (onPress) onPress(event->button(), event->position().toPoint());
}

void PaneList::mouseMoveEvent(QMouseEvent* event) {
  QListWidget::mouseMoveEvent(event);
  if (QListWidgetItem* item = itemAt(event->position().toPoint())) setToolTip(item->text());
}

void PaneList::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here the drop is never delivered; with no onDrop set, drops are refused.
  if (onDrop && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PaneList::dragMoveEvent(QDragMoveEvent* event) {
  if (onDrop && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PaneList::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  event->acceptProposedAction();
  if (onDrop && !paths.isEmpty()) onDrop(paths);
}

}  // namespace velmora

/*
 * Walks all descendants of a window and replaces their captions, tooltips and edit texts with
 * "--". It skips menus, picture boxes and the inner parts of composite controls. A separate pass
 * strips the pictures from each GraphicButton.
 */
#include "gui/shell/window_texts.h"

#include "gui/controls/graphic_button.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeView>

namespace velmora {
namespace {

const QString kBlank = QStringLiteral("--");

// A widget with the pictureBox property set counts without any check of its type. A label counts
// only while it holds a non-null pixmap, so a label that shows text is still blanked.
bool IsPictureBox(QWidget* widget) {
  if (widget->property("pictureBox").toBool()) return true;
  auto* label = qobject_cast<QLabel*>(widget);
  return label && !label->pixmap().isNull();
}

}  // namespace

void BlankControlTexts(QWidget* window) {
  if (!window) return;
  // findChildren searches recursively, so the list also holds widgets nested inside other
  // controls; the parent test below filters those out.
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (qobject_cast<QMenu*>(control) || IsPictureBox(control)) continue;
    // Inner parts of composite controls (a combo box's line edit, a list's viewport) are
    // not controls of the window.
    QWidget* parent = control->parentWidget();
    if (parent && parent != window &&
        (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractScrollArea*>(parent) ||
         qobject_cast<QAbstractScrollArea*>(parent->parentWidget())))
      continue;
    // Labels keep empty captions and empty tooltips empty, and the continue skips the
    // unconditional tooltip step below.
    if (auto* label = qobject_cast<QLabel*>(control)) {
      if (!label->text().isEmpty()) label->setText(kBlank);
      if (!label->toolTip().isEmpty()) label->setToolTip(kBlank);
      continue;
    }
    control->setToolTip(kBlank);
    if (auto* button = qobject_cast<GraphicButton*>(control)) {
      if (!button->text().isEmpty()) button->setText(kBlank);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      if (!button->text().isEmpty()) button->setText(kBlank);
    } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
      if (!box->title().isEmpty()) box->setTitle(kBlank);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // Edit contents are replaced even when they are empty. A combo box is touched only when it
      // is editable, and its items are left as they are.
      edit->setText(kBlank);
    } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
      edit->setPlainText(kBlank);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
      edit->setPlainText(kBlank);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      if (combo->isEditable()) combo->setEditText(kBlank);
    }
  }
}

void ReleaseButtonPictures(QWidget* window) {
  if (!window) return;
  for (GraphicButton* button : window->findChildren<GraphicButton*>()) button->releasePictures();
}

}  // namespace velmora

/*
 * A picture button that chooses among normal, hover and pressed pictures by a look state kept by
 * the mouse handlers, and draws text and a focus ring over the picture. It emits clicked on a left
 * release inside the button, on Space or Enter, or through click(). A change of the enabled state
 * resets any press and picks the hover or disabled cursor set through the setters.
 */
#include "gui/controls/graphic_button.h"

#include "gui/shell/theme.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmora {

GraphicButton::GraphicButton(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  // Reached with Tab (a click leaves the focus where it was, so the lists keep their keys);
  // Space or Enter presses the focused button.
  setFocusPolicy(Qt::TabFocus);
}

void GraphicButton::setNormalPixmap(const QPixmap& picture) {
  normal_ = picture;
  // Only a button with no size yet takes the picture's size; a button that already has a size
  // keeps it and the picture is scaled to fit.
  if (!picture.isNull() && size().isEmpty()) resize(picture.deviceIndependentSize().toSize());
  update();
}
void GraphicButton::setHoverPixmap(const QPixmap& picture) { over_ = picture; update(); }
void GraphicButton::setPressedPixmap(const QPixmap& picture) { pushed_ = picture; update(); }

void GraphicButton::setHoverCursor(const QCursor& cursor) {
  mouseIcon_ = cursor;
  hasMouseIcon_ = true;
  updateCursor();
}

void GraphicButton::setDisabledCursor(const QCursor& cursor) {
  mouseIconDisabled_ = cursor;
  hasMouseIconDisabled_ = true;
  updateCursor();
}

void GraphicButton::clearCursors() {
  hasMouseIcon_ = hasMouseIconDisabled_ = false;
  mouseIcon_ = mouseIconDisabled_ = QCursor();
  updateCursor();
}

void GraphicButton::setText(const QString& text) {
  text_ = text;
  update();
}

// A missing hover or pressed picture falls back to the normal one.
const QPixmap& GraphicButton::currentPicture() const {
  if (look_ == Look::Pushed && !pushed_.isNull()) return pushed_;
  if (look_ == Look::Over && !over_.isNull()) return over_;
  return normal_;
}

void GraphicButton::releasePictures() {
  normal_ = over_ = pushed_ = QPixmap();
  clearCursors();
  text_.clear();
  setToolTip(QString());
  update();
}

QSize GraphicButton::sizeHint() const {
  // 32 by 32 until a normal picture supplies its own size.
  return normal_.isNull() ? QSize(32, 32) : normal_.deviceIndependentSize().toSize();
}

void GraphicButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPixmap& picture = currentPicture();
  // A disabled button draws its picture and text at 0.45 opacity; the focus ring goes back to full
  // opacity.
  if (!isEnabled()) painter.setOpacity(0.45);
  if (!picture.isNull()) painter.drawPixmap(rect(), picture);
  if (!text_.isEmpty()) {
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }
  if (hasFocus()) {
    // The keyboard focus mark: an amber ring inside the button's edge.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::kAmber, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
  }
}

void GraphicButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void GraphicButton::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void GraphicButton::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void GraphicButton::enterEvent(QEnterEvent*) {
  // Coming back in with the left button still held shows the pushed picture again.
  if (isEnabled()) setLook(pressed_ ? Look::Pushed : Look::Over);
}

void GraphicButton::leaveEvent(QEvent*) { setLook(Look::Normal); }

void GraphicButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled() || event->button() != Qt::LeftButton) return;
  pressed_ = true;
  setLook(Look::Pushed);
}

void GraphicButton::mouseReleaseEvent(QMouseEvent* event) {
  // Qt keeps sending mouse events to the widget that took the press, so a release outside still
  // arrives here and only cancels the press.
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  const bool inside = rect().contains(event->position().toPoint());
  setLook(inside ? Look::Over : Look::Normal);
  if (inside && isEnabled()) emit clicked();
}

void GraphicButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    if (!isEnabled()) {
      // Disabling drops a held press, so a later release emits nothing.
      pressed_ = false;
      setLook(Look::Normal);
    }
    updateCursor();
  }
  QWidget::changeEvent(event);
}

void GraphicButton::setLook(Look look) {
  // Repaints only when the look really changes.
  if (look_ == look) return;
  look_ = look;
  update();
}

void GraphicButton::updateCursor() {
  // A disabled widget still shows its cursor in Qt, so the disabled pointer is set here.
  if (isEnabled() ? hasMouseIcon_ : hasMouseIconDisabled_)
    setCursor(isEnabled() ? mouseIcon_ : mouseIconDisabled_);
  else
    unsetCursor();
}

void GraphicButton::click() {
  if (isEnabled()) emit clicked();
}

}  // namespace velmora

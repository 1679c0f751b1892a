// GraphicButton: an image button with three pictures by state (at rest, mouse over,
// pressed), an enabled state, mouse pointers for enabled and disabled, and one command
// signal, clicked().
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QWidget>

namespace velmora {

class GraphicButton : public QWidget {
  Q_OBJECT

 public:
  enum class Look { Normal, Over, Pushed };

  explicit GraphicButton(QWidget* parent = nullptr);

  void setNormalPixmap(const QPixmap& picture);
  void setHoverPixmap(const QPixmap& picture);
  void setPressedPixmap(const QPixmap& picture);
  const QPixmap& normalPixmap() const { return normal_; }
  const QPixmap& hoverPixmap() const { return over_; }
  const QPixmap& pressedPixmap() const { return pushed_; }
  // Pointers over an enabled and over a disabled button; an empty cursor means the arrow.
  void setHoverCursor(const QCursor& cursor);
  void setDisabledCursor(const QCursor& cursor);
  bool hasHoverCursor() const { return hasMouseIcon_; }
  bool hasDisabledCursor() const { return hasMouseIconDisabled_; }
  void clearCursors();

  void setText(const QString& text);
  QString text() const { return text_; }
  void setToolTipText(const QString& text) { setToolTip(text); }
  QString toolTipText() const { return toolTip(); }

  Look look() const { return look_; }
  // The picture the button shows now.
  const QPixmap& currentPicture() const;
  // Releases the pictures and pointers and empties text and tooltip.
  void releasePictures();

  QSize sizeHint() const override;

  // Performs a click as the mouse would: clicked() when the button is enabled.
  void click();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void setLook(Look look);
  void updateCursor();

  QPixmap normal_, over_, pushed_;
  QCursor mouseIcon_, mouseIconDisabled_;
  bool hasMouseIcon_ = false;
  bool hasMouseIconDisabled_ = false;
  QString text_;
  Look look_ = Look::Normal;
  bool pressed_ = false;
};

}  // namespace velmora

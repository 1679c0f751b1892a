/*
 * Builds the artwork shared by the conversion and tag dialogs: each image button gets three state
 * pictures from the program's button artwork, and each dialog gets a shaded background picture
 * drawn from one base colour.
 */
#include "gui/convert/dialog_art.h"

#include <QLinearGradient>
#include <QPainter>

#include "gui/controls/graphic_button.h"
#include "gui/frame/artwork.h"

namespace velmora {

void PaintDialogButton(GraphicButton* button, ButtonSymbol symbol) {
  // Each ButtonSymbol value picks the name of one artwork set, and any value other than Ok or
  // Cancel gets the help pictures.
  const char* icon = symbol == ButtonSymbol::Ok       ? "OK"
                     : symbol == ButtonSymbol::Cancel ? "CANCEL"
                                                      : "HELP";
  const ButtonPictures pictures = ButtonPicturesFor(QString::fromLatin1(icon));
  button->setNormalPixmap(pictures.normal);
  button->setHoverPixmap(pictures.over);
  button->setPressedPixmap(pictures.pushed);
  // The button takes the normal picture's device-independent size, so on a scaled screen its
  // logical size still matches the picture.
  button->resize(pictures.normal.deviceIndependentSize().toSize());
  button->setText(QString());
}

QPixmap DialogBackground(const QSize& size, const QColor& base) {
  QPixmap picture(size);
  QPainter p(&picture);
  // The gradient runs from y 0 to the full height: 25% lighter than base at the top, darker at the
  // bottom.
  QLinearGradient shade(0, 0, 0, size.height());
  shade.setColorAt(0, base.lighter(125));
  shade.setColorAt(1, base.darker(115));
  p.fillRect(picture.rect(), shade);
  p.setPen(QPen(base.lighter(170), 1));
  // Shrinking the rectangle by one pixel keeps the one-pixel frame's right and bottom edges inside
  // the pixmap.
  p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  return picture;
}

}  // namespace velmora

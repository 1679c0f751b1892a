// Pictures of the conversion and tag dialogs: the image buttons' three states (the
// program's button artwork) and the dialogs' background.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

namespace velmora {

class GraphicButton;

enum class ButtonSymbol { Ok, Cancel, Help };

// Gives the button its pictures at rest, under the mouse and pressed.
void PaintDialogButton(GraphicButton* button, ButtonSymbol symbol);

// A background picture of the given size: a soft vertical gradient from `base`.
QPixmap DialogBackground(const QSize& size, const QColor& base);

}  // namespace velmora

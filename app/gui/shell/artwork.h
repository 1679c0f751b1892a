// The program's pictures, drawn in code so they stay sharp at any device pixel ratio.
// Pictures are asked for by name, as the windows name their bitmap resources.
#pragma once

#include <QPixmap>
#include <QString>

namespace velmora {

// Known names: "STARTSCREEN", "LOGO_MAINSCREEN", "ABOUTSCREEN", "MBOX_BACKGROUND",
// "MAIN_BACKGROUND", "SLIDER_TRACK", "SLIDER_KNOB", "FRM_DECODER_BUTTON_PLAY_PRESSED",
// "FRM_DECODER_BUTTON_PLAY_UNPRESSED", "FRM_DECODER_BUTTON_PLAY_MOVE", and the buttons
// "BUTTON_<ICON>_<STATE>" with ICON one of YES NO OK HELP EXIT STOP SEARCH DELETE SWITCH
// QUALITY CONVERT PROPERTIES TAG CANCEL and STATE one of NORMAL OVER PUSHED.
// An unknown name gives a null pixmap. `dpr` 0 means the primary screen's ratio.
QPixmap Picture(const QString& name, qreal dpr = 0);
// The main window's background ("MAIN_BACKGROUND") drawn for a window of another size.
QPixmap MainBackgroundPicture(QSize size, qreal dpr = 0);

// The three looks of a button icon, for GraphicButton::setBmp*.
struct ButtonPictures {
  QPixmap normal, over, pushed;
};
ButtonPictures ButtonPicturesFor(const QString& icon, qreal dpr = 0);

// Fills a window's margin around its background picture in the pictures' colour.
void PaintBackground(class QWidget* window);

// The program's icon (also installed as the desktop icon).
QPixmap ProgramIcon(int size, qreal dpr = 0);

}  // namespace velmora

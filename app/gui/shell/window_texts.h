// Window text helpers: blanking every caption and tooltip before a window sets its texts
// from the table, and releasing the image buttons' pictures before a window closes.
#pragma once

class QWidget;

namespace velmora {

// For every control except picture boxes and menus: a non-empty caption becomes "--";
// a label's non-empty tooltip becomes "--"; every other control's tooltip becomes "--";
// every control that is not a list box gets the text "--". A picture box is a QLabel
// holding a pixmap or any widget with the property "pictureBox" set.
void BlankControlTexts(QWidget* window);

// For every GraphicButton of the window: pictures and pointers released, text and
// tooltip emptied.
void ReleaseButtonPictures(QWidget* window);

}  // namespace velmora

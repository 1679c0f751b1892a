// The program's look in one place: the colours of the dark theme, the window colour of the
// dialogs, the style sheets the windows share, the dialogs' background picture and their
// picture buttons. ApplyDarkTheme gives every window (Qt's own included) the Fusion style
// with check boxes that show on dark ground, a dark palette whose disabled fields are greyed,
// and a few style rules; the program calls it once after creating the application object.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velmora {

class GraphicButton;

namespace theme {

inline const QColor kWindow(0x10, 0x16, 0x29);      // windows' background
inline const QColor kBase(0x0d, 0x14, 0x24);        // lists and text boxes
inline const QColor kNavy(0x1b, 0x23, 0x3d);        // the painted pictures' body
inline const QColor kText(0xe8, 0xee, 0xf5);        // text on dark ground
inline const QColor kMutedText(0xb8, 0xc4, 0xd6);   // paths, version lines
inline const QColor kAccent(0x1f, 0x8a, 0x94);      // selection, the active list
inline const QColor kAmber(0xf2, 0xa9, 0x3b);       // keyboard focus, captions
inline const QColor kBorder(0x34, 0x50, 0x6e);      // frames of lists and boxes
// The window colour of the quality, tag, progress, properties and search dialogs.
inline const QColor kDialogWindow(53, 55, 99);

// White text on a dialog's painted background.
inline constexpr const char* kDialogLabelStyle = "color: white; background: transparent;";
// Lists, drop-down lists and text boxes on dark ground; the focus has an amber frame.
QString ListStyleSheet();
// Option and check boxes on a dialog's background: light text, visible indicators, greyed
// text when disabled.
QString OptionStyleSheet();

}  // namespace theme

void ApplyDarkTheme();

enum class ButtonSymbol { Ok, Cancel, Help };

// Gives a dialog button its pictures at rest, under the mouse and pressed.
void PaintDialogButton(GraphicButton* button, ButtonSymbol symbol);

// A dialog's background picture of the given size: a soft vertical gradient from `base`.
QPixmap DialogBackground(const QSize& size, const QColor& base = theme::kDialogWindow);

}  // namespace velmora

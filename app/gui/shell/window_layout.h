// Window placement helpers: centring, the large-font adjustment, twips, update locks, the
// horizontal extent of a list and the width of a drop-down list.
#pragma once

class QComboBox;
class QWidget;
class QListWidget;

namespace velmora {

void CenterForm(QWidget* window);
// Runs only on 120-dpi screens (12 twips per pixel); shrinks fonts and geometry by 1.25.
void AdjustForLargeFonts(QWidget* window);
// Twips per pixel of the primary screen (15 at 96 dpi, 12 at 120 dpi).
int TwipsPerPixel();
void LockUpdates(QWidget* window, bool lock);
// Closes our own top-level window titled "Volume Control" if one exists; true when it did.
bool CloseVolumeControl();
void FitHorizontalExtent(QListWidget* list);
// Makes the box's drop-down list show every entry whole: drawn as one text (a tab as
// blanks) in a list as wide as its longest entry. A drive entry ends in its kind, which
// would be cut off otherwise. Call after filling the box.
void ShowDropDownEntriesWhole(QComboBox* box);

}  // namespace velmora

// Window placement helpers: centring, the large-font adjustment, twips, update locks and
// the horizontal extent of a list.
#pragma once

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

}  // namespace velmora

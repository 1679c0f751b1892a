// The program's dark look for every window, including Qt's own (file chooser, message
// boxes, help window, drop-down lists, scroll bars): the Fusion style with check boxes that
// show on dark ground, a dark palette whose disabled fields are greyed, and a few style
// rules. The program calls it once after creating the application object.
#pragma once

namespace velmora {

void ApplyDarkTheme();

}  // namespace velmora

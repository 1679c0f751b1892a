// The help command: the in-app help window on the help file "Velmora-Encoder.hlp" (HTML)
// in the program folder.
#pragma once

#include <QString>

class QTextBrowser;

namespace velmora {

inline constexpr char kHelpFileName[] = "Velmora-Encoder.hlp";

// Opens the help window on the help file, or tells the user that it is missing.
void ShowHelp();
// The help window while it exists (tests).
QTextBrowser* HelpWindow();

}  // namespace velmora

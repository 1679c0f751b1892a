// The orderly end of the program: every way of leaving the main window goes through
// ShutDown.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora {

// The panes' folders and drives that the end stores in the settings.
struct PaneFolders {
  QString sourceFolder, targetFolder, sourceDrive, targetDrive;
};
// The main window tells where its panes are (empty function: nothing to take over).
void SetPaneFolderProvider(std::function<PaneFolders()> provider);

// How long the about box stays up at the end.
inline constexpr int kShutdownAboutMs = 2000;

// askFirst 1: asks "Do you want to exit?" first. Answers false when the user declines
// (everything keeps running); otherwise shows the about box, stores the panes' folders,
// saves all settings, ends the event loop and answers true.
bool ShutDown(int16_t askFirst);

}  // namespace velmora

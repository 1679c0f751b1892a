// Where the program's own files live: the folder of the executable (help file, start.wav,
// Favorites/, libraries) and the user's folders.
#pragma once

#include <QString>

namespace velmora {

// The folder of the executable with "/" appended.
QString ProgramFolder();
// The program's file name without folder and extension ("VELMORA_ENCODER").
QString ProgramBaseName();
// The user's home folder with "/" appended: the default of the panes' folders.
QString UserHomeFolder();
// Tests point the program folder somewhere else; an empty text restores the real one.
void SetProgramFolder(const QString& folder);

// The program version (major, minor, revision).
struct ProgramVersion {
  int major;
  int minor;
  int revision;
};
ProgramVersion Version();
// "01.00.66" for 1.0.66.
QString VersionLabel();
// "010066" for 1.0.66.
QString VersionDigits();

}  // namespace velmora

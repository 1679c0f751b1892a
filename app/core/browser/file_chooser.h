// What the program's own file chooser is asked and what it answers: another folder to save
// into, or another file name to save under. The caller fills a request, the chooser
// window answers in it.
#pragma once

#include <QString>

namespace velmora {

// The numbers are those the conversion has always passed for the two questions.
enum class ChooserMode {
  FileName = 2,  // a file name to save under (in a folder of the user's choice)
  Folder = 3,    // a folder
};

struct FileChooserRequest {
  QString startFolder;   // in: shown at opening; out: the folder shown last
  QString fileName;      // in: proposed name; out on OK: the name entered
  QString pattern;       // file list pattern (empty: all files)
  bool cancelled = true;
  QString fullPath;      // out on OK: folder with "/" + name field
  QString chosenFolder;  // out on OK: the folder shown
  QString driveRoot;     // out after a drive change: the new drive's root
};

}  // namespace velmora

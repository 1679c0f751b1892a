// The user's trash as the freedesktop trash rules describe it: $XDG_DATA_HOME/Trash
// (by default ~/.local/share/Trash) with its files/ and info/ folders, made when missing.
// Nothing is ever written anywhere else: when that trash cannot be made or used, the
// caller learns it and decides (the file operations then ask before deleting for good).
#pragma once

#include <QString>

namespace velmora {

// The trash folder ("<data home>/Trash", no "/" at the end). Empty when no data home
// can be found (neither XDG_DATA_HOME nor HOME is set to an absolute path).
QString TrashFolder();

// Makes sure the trash with files/ and info/ exists (mode 0700 for what it creates).
bool EnsureTrash(QString* error = nullptr);

// Moves `path` (file, link or folder) into the trash with its .trashinfo record. A path on
// another file system is copied into the trash and then removed. False, and the path left
// as it was, when the trash cannot be made or the move fails.
bool MoveToTrash(const QString& path, QString* error = nullptr);

}  // namespace velmora

// One pane of the file browser as plain data and rules: the folder it shows, its file
// pattern, the drive holding the folder, the row its list was on, and the listing of the
// folder that keeps the user's selection by name. The main window holds two (source and
// target) and only mirrors them into its lists.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// What the source pane shows: its folder, or the results of a music search (full paths).
enum class SourceView { Folder, SearchResults };

inline constexpr int kSourcePane = 0;
inline constexpr int kTargetPane = 1;

class FilePane {
 public:
  // `pattern` as a file list takes it ("*.wav").
  explicit FilePane(QString pattern);

  const QString& pattern() const { return pattern_; }
  // The folder shown, with "/" (empty before the first open).
  const QString& folder() const { return folder_; }
  // The last folder that opened; a drive that turns out empty returns there.
  const QString& lastGoodFolder() const { return lastGoodFolder_; }
  // The drive (mount point with "/") that holds the folder; "/" when none does.
  QString drive() const;

  // Opens `folder` (cleaned, "/" appended); false, and the pane unchanged, when it is no
  // existing folder.
  bool open(const QString& folder);

  // ".." followed by the folder's subfolders by name.
  QStringList subfolders() const;
  // The folder's files that match the pattern, sorted by name ignoring case.
  QStringList files() const;

  // The list index the pane returns to when nothing better is known.
  int savedRow() const { return savedRow_; }
  void setSavedRow(int row) { savedRow_ = row; }

  // A re-read of the folder that keeps what the user chose: the selected entries still
  // present stay selected (found by name), and the current entry is found again by name
  // (else the saved row). The current entry is to be selected only when nothing was kept,
  // so a re-read never adds an entry the user did not choose to a selection that copy or
  // delete would use.
  struct Listing {
    QStringList names;
    QList<int> keptRows;  // rows to select
    int currentRow = -1;  // -1: no entries (or the saved row lies beyond them)
  };
  Listing relist(const QStringList& selectedNames, const QString& currentName) const;

 private:
  QString pattern_;
  QString folder_;
  QString lastGoodFolder_;
  int savedRow_ = 0;
};

}  // namespace velmora

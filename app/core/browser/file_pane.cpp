/*
 * Implements the pane rules. open accepts a folder only if it exists, and only then updates both
 * the shown folder and lastGoodFolder. The lists are read from disk on every call. relist re-reads
 * the file list and finds the selection and current row again by name.
 */
#include "core/browser/file_pane.h"

#include "core/browser/drives.h"
#include "core/browser/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace velmora {

FilePane::FilePane(QString pattern) : pattern_(std::move(pattern)) {}

QString FilePane::drive() const {
  const QString root = DriveOfPath(folder_);
  return root.isEmpty() ? QStringLiteral("/") : root;
}

bool FilePane::open(const QString& rawFolder) {
  // Cleaning comes before the "/" is added, so "a/b/../" becomes "a/". relist relies on that slash
  // when it builds folder_ + name.
  const QString folder = EnsureTrailingSlash(QDir::cleanPath(rawFolder));
  if (!QDir(folder).exists()) return false;
  folder_ = folder;
  lastGoodFolder_ = folder;
  return true;
}

QStringList FilePane::subfolders() const {
  QStringList names{QStringLiteral("..")};
  if (!folder_.isEmpty())
    names += QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  return names;
}

QStringList FilePane::files() const {
  if (folder_.isEmpty()) return {};
  return QDir(folder_).entryList({pattern_}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

FilePane::Listing FilePane::relist(const QStringList& selectedNames,
                                   const QString& currentName) const {
  Listing listing;
  listing.names = files();
  const QSet<QString> chosen(selectedNames.begin(), selectedNames.end());
  for (int row = 0; row < listing.names.size(); ++row) {
    const QString& name = listing.names[row];
    if (chosen.contains(name) && QFileInfo(folder_ + name).isFile()) listing.keptRows.append(row);
  }
  // An empty listing keeps currentRow at -1.
  if (listing.names.isEmpty()) return listing;
  int row = savedRow_;
  // The current name wins over savedRow. If neither gives a valid row, currentRow stays -1. For
  // example, savedRow 5 with three names gives -1.
  if (!currentName.isEmpty()) {
    const qsizetype same = listing.names.indexOf(currentName);
    if (same >= 0) row = static_cast<int>(same);
  }
  if (row >= 0 && row < listing.names.size()) listing.currentRow = row;
  return listing;
}

}  // namespace velmora

// The music search window: criteria in, the found files handed to the main window. The
// walk, the checks and the stored criteria live in core/search/music_search.h; this window
// only shows, wires and lets its events run once per folder so the cancel button works.
#pragma once

#include <QDialog>
#include <QStringList>

#include <atomic>

#include "core/search/music_search.h"
#include "gui/frame/window_drag.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace velmora {

class GraphicButton;

class MusicSearchDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MusicSearchDialog(QWidget* owner = nullptr);

  // The controls as a form, and a form into the controls.
  SearchForm Form() const;
  void SetForm(const SearchForm& form);

  void StartSearch();
  // During a search: ask the walk to stop; otherwise leave without a result.
  void CancelOrAbort();
  bool Searching() const { return searching_; }

 signals:
  // Files were found or the search was cancelled: the main window shows the list.
  void ResultsReady(const QStringList& paths);
  // Nothing found: the main window leaves its search view.
  void NothingFound();
  // Closed without searching: the main window drops its search-result flag.
  void Cancelled();
  void HelpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetTexts();
  void UpdateTagInputs();
  void SetInputsEnabled(bool enabled);
  void CloseWithSettings();

  QListWidget* drives_ = nullptr;
  QCheckBox* allDrives_ = nullptr;
  QListWidget* types_ = nullptr;
  QCheckBox* allTypes_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* size_ = nullptr;
  QCheckBox* considerTags_ = nullptr;
  QCheckBox* check_[6] = {};    // title, artist, album, year, comment, genre
  QLineEdit* text_[5] = {};     // title, artist, album, year, comment
  QComboBox* genre_ = nullptr;
  QLabel* descriptions_[7] = {};
  QLabel* progress_ = nullptr;
  QLabel* foundCount_ = nullptr;
  GraphicButton* ok_ = nullptr;
  GraphicButton* cancel_ = nullptr;
  GraphicButton* help_ = nullptr;
  std::atomic<bool> abort_{false};
  bool searching_ = false;
  WindowDragger dragger_{this};
};

}  // namespace velmora

// The music search window: criteria in, the found files handed to the main window. The
// walk, the checks and the stored criteria live in core/search/music_search.h; this window
// only shows, wires and lets its events run once per folder so the cancel button works.
#pragma once

#include <QDialog>
#include <QStringList>

#include <array>
#include <atomic>

#include "core/search/music_search.h"
#include "gui/shell/window_drag.h"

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
  SearchForm form() const;
  void setForm(const SearchForm& form);

  void startSearch();
  // During a search: ask the walk to stop; otherwise leave without a result.
  void cancelOrAbort();
  bool searching() const { return searching_; }

 signals:
  // Files were found or the search was cancelled: the main window shows the list.
  void resultsReady(const QStringList& paths);
  // Nothing found: the main window leaves its search view.
  void nothingFound();
  // Closed without searching: the main window drops its search-result flag.
  void cancelled();
  void helpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTexts();
  void updateTagInputs();
  void setInputsEnabled(bool enabled);
  void closeWithSettings();

  QListWidget* drives_ = nullptr;
  QCheckBox* allDrives_ = nullptr;
  QListWidget* types_ = nullptr;
  QCheckBox* allTypes_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* size_ = nullptr;
  QCheckBox* considerTags_ = nullptr;
  // Each tag field: whether the search compares it, and the text (or genre) it looks for.
  QCheckBox* titleCheck_ = nullptr;
  QCheckBox* artistCheck_ = nullptr;
  QCheckBox* albumCheck_ = nullptr;
  QCheckBox* yearCheck_ = nullptr;
  QCheckBox* commentCheck_ = nullptr;
  QCheckBox* genreCheck_ = nullptr;
  QLineEdit* titleEdit_ = nullptr;
  QLineEdit* artistEdit_ = nullptr;
  QLineEdit* albumEdit_ = nullptr;
  QLineEdit* yearEdit_ = nullptr;
  QLineEdit* commentEdit_ = nullptr;
  QComboBox* genre_ = nullptr;
  QLabel* descriptions_[7] = {};
  QLabel* progress_ = nullptr;
  QLabel* foundCount_ = nullptr;
  GraphicButton* ok_ = nullptr;
  GraphicButton* cancel_ = nullptr;
  GraphicButton* help_ = nullptr;
  std::atomic<bool> abort_{false};
  bool searching_ = false;

  // The six tag fields in list order: check box, and the text box or genre list.
  struct TagField {
    QCheckBox* check;
    QWidget* input;
  };
  std::array<TagField, 6> tagFields() const;
  WindowDragger dragger_{this};
};

}  // namespace velmora

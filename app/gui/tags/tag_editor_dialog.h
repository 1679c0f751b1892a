// The tag editor: the ID3v1 entries the conversion writes into the next MP3 file it
// creates. It holds the entries until the conversion takes and clears them. Widgets are
// private: tests find them by object name (titleEdit, genreList, genreCaption, okButton, ...).
#pragma once

#include <QDialog>
#include <QPoint>

#include "gui/shell/window_drag.h"

#include "core/tags/tag_handover.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace velmora {

class GraphicButton;
class ToolTipGroup;

class TagEditorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TagEditorDialog(QWidget* owner = nullptr);

  // The five texts and the genre list index as they stand (-1: typed text that is no entry).
  TagEntries entries() const;
  // Empties the five texts and the genre text, leaving the list without selection.
  void clearEntries();
  // The main window's pre-fill: title = the file's name, "Unknown" for album, artist and
  // comment, "Unk." as year, genre 12.
  void preFill(const QString& fileNameWithExtension);

  void onOk();
  void onCancel();
  // The help button and F1: the help window, over this dialog.
  void onHelp();

 signals:
  void helpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void applyTexts();
  QLineEdit* titleEdit_ = nullptr;
  QLineEdit* artistEdit_ = nullptr;
  QLineEdit* albumEdit_ = nullptr;
  QLineEdit* yearEdit_ = nullptr;
  QLineEdit* commentEdit_ = nullptr;
  QComboBox* genreList_ = nullptr;
  GraphicButton* okButton_ = nullptr;
  GraphicButton* cancelButton_ = nullptr;
  GraphicButton* helpButton_ = nullptr;
  QLabel* captions_[6] = {};

  ToolTipGroup* tooltips_ = nullptr;
  WindowDragger dragger_{this};
};

}  // namespace velmora

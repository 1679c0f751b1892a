// The tag editor: the ID3v1 entries the conversion writes into the next MP3 file it
// creates. It holds the entries until the conversion takes and clears them.
#pragma once

#include <QDialog>
#include <QPoint>

#include "gui/frame/window_drag.h"

#include "core/tags/tag_handover.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace velmora {

class GraphicButton;
class cTooltip;

class frmMP3tag : public QDialog {
  Q_OBJECT

 public:
  explicit frmMP3tag(QWidget* owner = nullptr);

  // The five texts and the genre list index as they stand (-1: typed text that is no entry).
  TagEntries Entries() const;
  // Empties the five texts and the genre text, leaving the list without selection.
  void ClearEntries();
  // The main window's pre-fill: title = the file's name, "Unknown" for album, artist and
  // comment, "Unk." as year, genre 12.
  void PreFill(const QString& fileNameWithExtension);

  void OnOK();
  void OnCancel();

  QLabel* lblCaption[6] = {};
  QLineEdit* txtTitle = nullptr;
  QLineEdit* txtArtist = nullptr;
  QLineEdit* txtAlbum = nullptr;
  QLineEdit* txtYear = nullptr;
  QLineEdit* txtComment = nullptr;
  QComboBox* cmbGenre = nullptr;
  GraphicButton* btnOK = nullptr;
  GraphicButton* btnAbbrechen = nullptr;
  GraphicButton* btnHilfe = nullptr;

 signals:
  void HelpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void settexte();

  cTooltip* tooltips_ = nullptr;
  WindowDragger dragger_{this};
};

}  // namespace velmora

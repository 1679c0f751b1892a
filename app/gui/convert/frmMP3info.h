// The quality settings dialog: constant or variable bit rate, stereo mode, bit rates,
// quality levels and the header flags. It edits Mp3QualitySettings; OK saves them.
#pragma once

#include <QDialog>

#include "core/frame/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace velmora {

class GraphicButton;
class cTooltip;

class frmMP3info : public QDialog {
  Q_OBJECT

 public:
  explicit frmMP3info(QWidget* owner = nullptr);

  // The controls as they stand, as the conversion reads them (-1: a list without selection).
  Mp3QualitySettings CurrentChoice() const;
  // Sets every control from the record and applies the enabling rule.
  void SetFromSettings(const Mp3QualitySettings& quality);

  void OnOK();
  void OnCancel();
  void OnHelp();

  QLabel* lblCaption[5] = {};
  QComboBox* cmbStereoMode = nullptr;
  QComboBox* cmbMinBitRate = nullptr;
  QComboBox* cmbMaxBitrate = nullptr;
  QComboBox* cmbQuality = nullptr;
  QComboBox* cmbVBRQuality = nullptr;
  QRadioButton* optCBR = nullptr;
  QRadioButton* optVBR = nullptr;
  QCheckBox* chkWriteVBR = nullptr;
  QCheckBox* chkCopyright = nullptr;
  QCheckBox* chkPrivate = nullptr;
  QCheckBox* chkOriginal = nullptr;
  QCheckBox* chkCRC = nullptr;
  GraphicButton* btnOK = nullptr;
  GraphicButton* btnAbbrechen = nullptr;
  GraphicButton* btnHelp = nullptr;

 signals:
  // Help button or F1: the owner runs the help command.
  void HelpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void settexte();
  void ApplyEnablingRule();
  void Leave();

  cTooltip* tooltips_ = nullptr;
};

}  // namespace velmora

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
class ToolTipGroup;

class QualityDialog : public QDialog {
  Q_OBJECT

 public:
  explicit QualityDialog(QWidget* owner = nullptr);

  // The controls as they stand, as the conversion reads them (-1: a list without selection).
  Mp3QualitySettings currentChoice() const;
  // Sets every control from the record and applies the enabling rule.
  void setFromSettings(const Mp3QualitySettings& quality);

  void onOk();
  void onCancel();
  void onHelp();

  QLabel* captions[5] = {};
  QComboBox* stereoModeList = nullptr;
  QComboBox* minBitRateList = nullptr;
  QComboBox* maxBitRateList = nullptr;
  QComboBox* qualityList = nullptr;
  QComboBox* vbrQualityList = nullptr;
  QRadioButton* cbrOption = nullptr;
  QRadioButton* vbrOption = nullptr;
  QCheckBox* vbrHeaderCheck = nullptr;
  QCheckBox* copyrightCheck = nullptr;
  QCheckBox* privateCheck = nullptr;
  QCheckBox* originalCheck = nullptr;
  QCheckBox* crcCheck = nullptr;
  GraphicButton* okButton = nullptr;
  GraphicButton* cancelButton = nullptr;
  GraphicButton* helpButton = nullptr;

 signals:
  // Help button or F1: the owner runs the help command.
  void helpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void applyTexts();
  void applyEnablingRule();
  void leave();

  ToolTipGroup* tooltips_ = nullptr;
};

}  // namespace velmora

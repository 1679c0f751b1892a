// The quality settings dialog: constant or variable bit rate, stereo mode, bit rates,
// quality levels and the header flags. It edits Mp3QualitySettings; OK saves them. Widgets
// are private: tests find them by object name (cbrOption, maxBitRateList, okButton, ...).
#pragma once

#include <QDialog>

#include "core/shell/settings.h"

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
  QComboBox* stereoModeList_ = nullptr;
  QComboBox* minBitRateList_ = nullptr;
  QComboBox* maxBitRateList_ = nullptr;
  QComboBox* qualityList_ = nullptr;
  QComboBox* vbrQualityList_ = nullptr;
  QRadioButton* cbrOption_ = nullptr;
  QRadioButton* vbrOption_ = nullptr;
  QCheckBox* vbrHeaderCheck_ = nullptr;
  QCheckBox* copyrightCheck_ = nullptr;
  QCheckBox* privateCheck_ = nullptr;
  QCheckBox* originalCheck_ = nullptr;
  QCheckBox* crcCheck_ = nullptr;
  GraphicButton* okButton_ = nullptr;
  GraphicButton* cancelButton_ = nullptr;
  GraphicButton* helpButton_ = nullptr;
  QLabel* captions_[5] = {};

  ToolTipGroup* tooltips_ = nullptr;
};

}  // namespace velmora

// The about box AboutDialog: the program's picture, name and version, and a close button.
// Clicking the background or the close button closes it.
#pragma once

#include <QDialog>

class QLabel;

namespace velmora {

class GraphicButton;
class ToolTipGroup;

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(bool withCloseButton = true, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* pictureLabel_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QLabel* makerLabel_ = nullptr;
  GraphicButton* closeButton_ = nullptr;
  ToolTipGroup* tooltips_ = nullptr;
};

// Plays "start.wav" from the program folder without waiting, when it exists.
void PlayStartSound();

}  // namespace velmora

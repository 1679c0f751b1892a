// The about box frmAbout: the program's picture, name and version, and a close button.
// Clicking the background or the close button closes it.
#pragma once

#include <QDialog>

class QLabel;

namespace velmora {

class GraphicButton;
class cTooltip;

class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(bool withCloseButton = true, QWidget* parent = nullptr);

  QLabel* picBack;
  QLabel* lblName;
  QLabel* lblVersion;
  QLabel* lblMaker;
  GraphicButton* btnClose;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  cTooltip* tooltips_;
};

// Plays "start.wav" from the program folder without waiting, when it exists.
void PlayStartSound();

}  // namespace velmora

// The progress dialog of the batch conversion: bar, percent, speed, elapsed and remaining
// time, file number of file count, a details text and a cancel button. It computes
// nothing; the conversion writes its fields and reads bCancel.
#pragma once

#include <QDialog>
#include <QPoint>

#include "gui/frame/window_drag.h"

#include "core/convert/conversion_ports.h"

class QFrame;
class QLabel;
class QProgressBar;

namespace velmora {

class GraphicButton;
class cTooltip;

class frmSchreibFortschritt : public QDialog, public ProgressView {
  Q_OBJECT

 public:
  explicit frmSchreibFortschritt(QWidget* owner = nullptr);
  ~frmSchreibFortschritt() override;

  // Percent 1..100 onto the bar and its tooltip; nothing while bCancel is set.
  void SetPercent(int percent) override;
  // The loading reset: texts, "--" in every value field.
  void init_frmSchreibFortschritt();

  // ProgressView
  void Open() override;
  void Close() override;
  void SetDetails(const QString& text) override;
  void SetFileNumber(int number) override;
  void SetFileCount(int count) override;
  void SetElapsed(const QString& text) override;
  void SetRemaining(const QString& text) override;
  void SetSpeed(const QString& text) override;
  QString PercentText() const override;
  void SetPercentText(const QString& text) override;
  bool Cancelled() const override { return bCancel; }
  void SetCancelled(bool cancelled) override { bCancel = cancelled; }
  void TakeFocus() override;

  bool bCancel = false;

  QLabel* lblDialogTitel = nullptr;
  QLabel* lblSonstiges = nullptr;
  QProgressBar* pbStatus = nullptr;
  QFrame* imgDatenInfo = nullptr;
  QLabel* lblTitle[4] = {};
  QLabel* lblInsgKopiePro = nullptr;
  QLabel* lblInsgKopieSpeed = nullptr;
  QLabel* LblInsgKopieRestzeit = nullptr;
  QLabel* lblInsgKopieZeit = nullptr;
  QLabel* lbldatei = nullptr;
  QLabel* lblKopieNr = nullptr;
  QLabel* lblVon = nullptr;
  QLabel* lblKopieInsgAnz = nullptr;
  GraphicButton* imgAbbrechen = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void settexte();
  void OnCancelClick();

  QLabel* background_ = nullptr;
  cTooltip* tooltips_ = nullptr;
  WindowDragger dragger_{this};
};

}  // namespace velmora

// The progress dialog of the batch conversion: bar, percent, speed, elapsed and remaining
// time, file number of file count, a details text and a cancel button. It computes
// nothing; the conversion writes its fields and reads cancelRequested.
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
class ToolTipGroup;

class ConversionProgressDialog : public QDialog, public ProgressView {
  Q_OBJECT

 public:
  explicit ConversionProgressDialog(QWidget* owner = nullptr);
  ~ConversionProgressDialog() override;

  // Percent 1..100 onto the bar and its tooltip; nothing while cancelRequested is set.
  void SetPercent(int percent) override;
  // The loading reset: texts, "--" in every value field.
  void resetFields();
  // The percentage shown ("--" before the first update).
  QString PercentText() const;

  // ProgressView
  void Open() override;
  void Close() override;
  void SetDetails(const QString& text) override;
  void SetFileNumber(int number) override;
  void SetFileCount(int count) override;
  void SetElapsed(const QString& text) override;
  void SetRemaining(const QString& text) override;
  void SetSpeed(const QString& text) override;
  void SetPercentText(const QString& text) override;
  bool Cancelled() const override { return cancelRequested; }
  void SetCancelled(bool cancelled) override { cancelRequested = cancelled; }
  void TakeFocus() override;

  bool cancelRequested = false;

  QLabel* titleLabel = nullptr;
  QLabel* detailsLabel = nullptr;
  QProgressBar* progressBar = nullptr;
  QFrame* figuresFrame = nullptr;
  QLabel* figureCaptions[4] = {};
  QLabel* percentLabel = nullptr;
  QLabel* speedLabel = nullptr;
  QLabel* remainingLabel = nullptr;
  QLabel* elapsedLabel = nullptr;
  QLabel* fileCaption = nullptr;
  QLabel* fileNumberLabel = nullptr;
  QLabel* ofCaption = nullptr;
  QLabel* fileCountLabel = nullptr;
  GraphicButton* cancelButton = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void applyTexts();
  void onCancelClicked();

  QLabel* background_ = nullptr;
  ToolTipGroup* tooltips_ = nullptr;
  WindowDragger dragger_{this};
};

}  // namespace velmora

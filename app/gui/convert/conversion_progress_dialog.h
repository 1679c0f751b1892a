// The progress dialog of the batch conversion: bar, percent, speed, elapsed and remaining
// time, file number of file count, a details text and a cancel button. It computes
// nothing; the conversion writes its fields and reads Cancelled(). Widgets are private:
// tests find them by object name (progressBar, speedLabel, remainingCaption, cancelButton, ...).
#pragma once

#include <QDialog>
#include <QPoint>

#include "gui/shell/window_drag.h"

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

  // Percent 1..100 onto the bar and its tooltip; nothing after a cancel.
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
  bool Cancelled() const override { return cancelRequested_; }
  void SetCancelled(bool cancelled) override { cancelRequested_ = cancelled; }
  void TakeFocus() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void applyTexts();
  void onCancelClicked();
  QLabel* titleLabel_ = nullptr;
  QLabel* detailsLabel_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QFrame* figuresFrame_ = nullptr;
  QLabel* percentLabel_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  QLabel* remainingLabel_ = nullptr;
  QLabel* elapsedLabel_ = nullptr;
  QLabel* fileCaption_ = nullptr;
  QLabel* fileNumberLabel_ = nullptr;
  QLabel* ofCaption_ = nullptr;
  QLabel* fileCountLabel_ = nullptr;
  GraphicButton* cancelButton_ = nullptr;
  QLabel* figureCaptions_[4] = {};
  bool cancelRequested_ = false;

  QLabel* background_ = nullptr;
  ToolTipGroup* tooltips_ = nullptr;
  WindowDragger dragger_{this};
};

}  // namespace velmora

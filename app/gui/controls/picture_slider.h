// PictureSlider: a slider drawn from two pictures, a track and a knob on it, vertical
// (maximum at the top) or horizontal (minimum at the left). The knob follows a drag; a
// click on the track lets the knob glide to the clicked place in steps of a tenth of the
// range, one step every 50 ms. The control only positions the knob picture.
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

class QLabel;

namespace velmora {

class PictureSlider : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGlideIntervalMs = 50;

  explicit PictureSlider(QWidget* parent = nullptr);
  ~PictureSlider() override;

  bool isInteractive() const { return interactive_; }
  void setInteractive(bool enabled);
  Qt::Orientation orientation() const { return orientation_; }
  void setOrientation(Qt::Orientation orientation);
  int32_t minimum() const { return min_; }
  void setMinimum(int32_t value);
  int32_t maximum() const { return max_; }
  // A maximum of 0 or less is stored as 1.
  void setMaximum(int32_t value);
  void setRange(int32_t minimum, int32_t maximum);
  int32_t value() const { return value_; }
  void setValue(int32_t value);
  void setTrackPixmap(const QPixmap& picture);
  void setKnobPixmap(const QPixmap& picture);
  void setKnobCursor(const QCursor& cursor);
  void setPressedCursor(const QCursor& cursor);
  void setDisabledCursor(const QCursor& cursor);
  QString toolTipText() const { return toolTip_; }
  void setToolTipText(const QString& text);
  void refresh();

  // The design data: every property under its name. Reading skips missing or unreadable
  // entries one by one; a missing "mEnabled" reads as true.
  QVariantMap writeProperties() const;
  void readProperties(const QVariantMap& properties);

  QLabel* trackLabel() const { return track_; }
  QLabel* knobLabel() const { return knob_; }
  QTimer* glideTimer() { return &timer_; }
  bool gliding() const { return timer_.isActive(); }
  int32_t glideTarget() const { return target_; }
  int32_t glideStep() const { return step_; }
  // Runs one glide step now (what the timer does every 50 ms).
  void glideTick();
  // Releases pictures and cursors (what termination does).
  void releasePictures();

 signals:
  // The user dragged the knob to a new value.
  void sliderMoved(int value);
  // The value was set by code, or a glide after a click on the track arrived.
  void valueChanged(int value);
  // A press on the track, and the release of a press on the track or the knob.
  void sliderPressed();
  void sliderReleased();
  void knobDoubleClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void placeKnob();
  void updateKnobCursor();
  void dragKnob(int mouseX, int mouseY);
  void clickTrack(int x, int y);
  QSize pictureSize(const QPixmap& picture) const;

  QLabel* track_;
  QLabel* knob_;
  QTimer timer_;
  QPixmap trackPicture_, knobPicture_;
  QCursor knobCursor_, pressedCursor_, disabledCursor_;
  bool hasKnobCursor_ = false, hasPressedCursor_ = false, hasDisabledCursor_ = false;
  bool knobPressed_ = false;
  bool interactive_ = false;
  Qt::Orientation orientation_ = Qt::Vertical;
  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t value_ = 0;
  int32_t target_ = 0;
  int32_t step_ = 0;
  QString toolTip_;
};

}  // namespace velmora

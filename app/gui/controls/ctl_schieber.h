// ctlSchieber: the picture slider. A background picture with a knob picture on it,
// vertical (Max at the top) or horizontal (Min at the left). The knob follows a drag; a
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

class ctlSchieber : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kModeVertical = 0;
  static constexpr int kModeHorizontal = 1;
  static constexpr int kGlideIntervalMs = 50;

  explicit ctlSchieber(QWidget* parent = nullptr);
  ~ctlSchieber() override;

  bool mEnabled() const { return mEnabled_; }
  void setMEnabled(bool enabled);
  int Mode() const { return mode_; }
  void setMode(int mode);
  int32_t Min() const { return min_; }
  void setMin(int32_t value);
  int32_t Max() const { return max_; }
  void setMax(int32_t value);
  int32_t Value() const { return value_; }
  void setValue(int32_t value);
  void setPicHintergrund(const QPixmap& picture);
  void setPicKnopf(const QPixmap& picture);
  void setCursorKnopf(const QCursor& cursor);
  void setCursorPressed(const QCursor& cursor);
  void setCursorDisabled(const QCursor& cursor);
  QString mToolTipText() const { return toolTip_; }
  void setMToolTipText(const QString& text);
  void Refresh();

  // The design data: every property under its name. Reading skips missing or unreadable
  // entries one by one; a missing "mEnabled" reads as true.
  QVariantMap WriteProperties() const;
  void ReadProperties(const QVariantMap& properties);

  QLabel* imgHintergrund() const { return background_; }
  QLabel* imgKnopf() const { return knob_; }
  QTimer* Tmr() { return &timer_; }
  bool gliding() const { return timer_.isActive(); }
  int32_t glideTarget() const { return target_; }
  int32_t glideStep() const { return step_; }
  // Runs one glide step now (what the timer does every 50 ms).
  void glideTick();
  // Releases pictures and cursors (what termination does).
  void releasePictures();

 signals:
  void Changed();
  void ChangedAuto();
  void Click();
  void DblClick();
  void KeyDown(int keyCode, int shift);
  void KeyPress(QChar key);
  void KeyUp(int keyCode, int shift);
  void MouseDown(int button, int shift, int x, int y);
  void MouseMove(int button, int shift, int x, int y);
  void MouseUp(int button, int shift, int x, int y);
  void KnobDblClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void placeKnob();
  void updateKnobCursor();
  void dragKnob(int mouseX, int mouseY);
  void clickTrack(int x, int y);
  QSize pictureSize(const QPixmap& picture) const;

  QLabel* background_;
  QLabel* knob_;
  QTimer timer_;
  QPixmap picBackground_, picKnob_;
  QCursor cursorKnob_, cursorPressed_, cursorDisabled_;
  bool hasCursorKnob_ = false, hasCursorPressed_ = false, hasCursorDisabled_ = false;
  bool knobPressed_ = false;
  bool mEnabled_ = false;
  int mode_ = kModeVertical;
  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t value_ = 0;
  int32_t target_ = 0;
  int32_t step_ = 0;
  QString toolTip_;
};

}  // namespace velmora

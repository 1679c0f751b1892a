/*
 * Turns mouse input on two child labels into a value and moves the knob label over the track label
 * to match it. The event filter takes presses, moves and releases on both labels. A drag on the
 * knob goes through dragKnob. A press on the track goes through clickTrack, which sets a target
 * and a step and starts the timer whose glideTick walks value_ toward the target. Each setter that
 * changes range, value, orientation or a picture calls placeKnob, which does nothing until both
 * pictures are set.
 */
#include "gui/controls/picture_slider.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace velmora {
namespace {

// Rounds to the nearest integer with ties to even under the default rounding mode: 2.5 gives 2 and
// 3.5 gives 4.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

PictureSlider::PictureSlider(QWidget* parent) : QWidget(parent) {
  track_ = new QLabel(this);
  track_->setObjectName(QStringLiteral("track"));
  track_->setScaledContents(true);
  knob_ = new QLabel(this);
  knob_->setObjectName(QStringLiteral("knob"));
  knob_->setScaledContents(true);
  track_->installEventFilter(this);
  knob_->installEventFilter(this);
  timer_.setInterval(kGlideIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &PictureSlider::glideTick);
  // The track covers the whole widget; setTrackPixmap resizes the widget to its picture and
  // repeats this.
  track_->setGeometry(0, 0, width(), height());
  // placeKnob returns at once without pictures, and with interactive_ still false and no disabled
  // cursor set the knob gets no cursor of its own.
  placeKnob();
  updateKnobCursor();
}

PictureSlider::~PictureSlider() { timer_.stop(); }

void PictureSlider::setInteractive(bool enabled) {
  interactive_ = enabled;
  updateKnobCursor();
}

void PictureSlider::setOrientation(Qt::Orientation orientation) {
  orientation_ = orientation;
  placeKnob();
}

void PictureSlider::setMinimum(int32_t value) {
  min_ = value;
  placeKnob();
}

void PictureSlider::setMaximum(int32_t value) {
  max_ = value <= 0 ? 1 : value;
  placeKnob();
}

void PictureSlider::setRange(int32_t minimum, int32_t maximum) {
  setMinimum(minimum);
  setMaximum(maximum);
}

void PictureSlider::setValue(int32_t value) {
  // Limited to Max only: a value below Min is stored as given.
  value_ = value > max_ ? max_ : value;
  placeKnob();
  // valueChanged is emitted on every call, even when the value did not change.
  emit valueChanged(value_);
}

void PictureSlider::setTrackPixmap(const QPixmap& picture) {
  trackPicture_ = picture;
  track_->setPixmap(picture);
  // The widget takes the picture's device-independent size; a null picture leaves the size as it
  // is.
  if (!picture.isNull()) resize(pictureSize(picture));
  track_->setGeometry(0, 0, width(), height());
  placeKnob();
}

void PictureSlider::setKnobPixmap(const QPixmap& picture) {
  knobPicture_ = picture;
  knob_->setPixmap(picture);
  knob_->resize(picture.isNull() ? QSize(0, 0) : pictureSize(picture));
  placeKnob();
}

void PictureSlider::setKnobCursor(const QCursor& cursor) {
  knobCursor_ = cursor;
  hasKnobCursor_ = true;
  updateKnobCursor();
}

void PictureSlider::setPressedCursor(const QCursor& cursor) {
  pressedCursor_ = cursor;
  hasPressedCursor_ = true;
  updateKnobCursor();
}

void PictureSlider::setDisabledCursor(const QCursor& cursor) {
  disabledCursor_ = cursor;
  hasDisabledCursor_ = true;
  updateKnobCursor();
}

void PictureSlider::setToolTipText(const QString& text) {
  toolTip_ = text;
  knob_->setToolTip(text);
  track_->setToolTip(text);
}

void PictureSlider::refresh() {
  update();
  placeKnob();
}

QVariantMap PictureSlider::writeProperties() const {
  // Mode is written as 0 for vertical and 1 for horizontal; an unset cursor is written as an
  // invalid QVariant, which readProperties skips.
  return {{QStringLiteral("Enabled"), isEnabled()},
          {QStringLiteral("mToolTipText"), toolTip_},
          {QStringLiteral("Mode"), orientation_ == Qt::Vertical ? 0 : 1},
          {QStringLiteral("Min"), min_},
          {QStringLiteral("Max"), max_},
          {QStringLiteral("Value"), value_},
          {QStringLiteral("PicHintergrund"), trackPicture_},
          {QStringLiteral("PicKnopf"), knobPicture_},
          {QStringLiteral("CursorKnopf"), hasKnobCursor_ ? QVariant(knobCursor_) : QVariant()},
          {QStringLiteral("CursorPressed"), hasPressedCursor_ ? QVariant(pressedCursor_) : QVariant()},
          {QStringLiteral("CursorDisabled"), hasDisabledCursor_ ? QVariant(disabledCursor_) : QVariant()},
          {QStringLiteral("mEnabled"), interactive_}};
}

void PictureSlider::readProperties(const QVariantMap& p) {
  // Applies an entry only when it is present and converts to int; anything else leaves the current
  // field as it is.
  auto number = [&p](const char* key, auto apply) {
    const QVariant v = p.value(QLatin1String(key));
    bool ok = false;
    const int value = v.toInt(&ok);
    if (v.isValid() && ok) apply(value);
  };
  if (p.value(QStringLiteral("Enabled")).canConvert<bool>() && p.contains(QStringLiteral("Enabled")))
    setEnabled(p.value(QStringLiteral("Enabled")).toBool());
  if (p.value(QStringLiteral("mToolTipText")).canConvert<QString>())
    setToolTipText(p.value(QStringLiteral("mToolTipText")).toString());
  // Any Mode other than 0 reads as horizontal. Min, Max and Value are assigned directly, with no
  // placeKnob and no valueChanged, and Value is not limited to the range here.
  number("Mode", [this](int v) { orientation_ = v == 0 ? Qt::Vertical : Qt::Horizontal; });
  number("Min", [this](int v) { min_ = v; });
  number("Max", [this](int v) { max_ = v <= 0 ? 1 : v; });
  number("Value", [this](int v) { value_ = v; });
  const QVariant background = p.value(QStringLiteral("PicHintergrund"));
  // The metaType check accepts only a stored QPixmap, not other types that could convert to one.
  if (background.canConvert<QPixmap>() && background.metaType() == QMetaType::fromType<QPixmap>())
    setTrackPixmap(background.value<QPixmap>());
  const QVariant knob = p.value(QStringLiteral("PicKnopf"));
  if (knob.canConvert<QPixmap>() && knob.metaType() == QMetaType::fromType<QPixmap>())
    setKnobPixmap(knob.value<QPixmap>());
  for (const char* key : {"CursorKnopf", "CursorPressed", "CursorDisabled"}) {
    const QVariant v = p.value(QLatin1String(key));
    // Invalid entries, as written for unset cursors, are skipped, so a cursor set earlier stays
    // set.
    if (v.metaType() != QMetaType::fromType<QCursor>()) continue;
    if (qstrcmp(key, "CursorKnopf") == 0) setKnobCursor(v.value<QCursor>());
    else if (qstrcmp(key, "CursorPressed") == 0) setPressedCursor(v.value<QCursor>());
    else setDisabledCursor(v.value<QCursor>());
  }
  const QVariant enabled = p.value(QStringLiteral("mEnabled"));
  setInteractive(enabled.metaType() == QMetaType::fromType<bool>() ? enabled.toBool() : true);
  // Needed because the numeric fields above were assigned without placing the knob.
  placeKnob();
}

QSize PictureSlider::pictureSize(const QPixmap& picture) const {
  // Picture pixels divided by the device pixel ratio: a 200×40 pixmap at ratio 2 gives 100×20.
  return picture.deviceIndependentSize().toSize();
}

void PictureSlider::placeKnob() {
  if (trackPicture_.isNull() || knobPicture_.isNull()) return;
  const QSize bg = pictureSize(trackPicture_);
  const QSize kn = pictureSize(knobPicture_);
  // Min == Max has no defined place; the knob stays at the Min end then.
  const double range = static_cast<double>(max_) - static_cast<double>(min_);
  const double fraction = range == 0 ? 0.0 : (static_cast<double>(value_) - min_) / range;
  if (orientation_ == Qt::Vertical) {
    const int travel = bg.height() - kn.height();
    // Example: track height 120, knob height 20, range 0..100, value 25: travel 100, fraction
    // 0.25, top round(0.75 × 100) = 75, so higher values sit nearer the top.
    int top = RoundHalfEven((1.0 - fraction) * travel);
    // Keeps the knob inside the widget when the widget is smaller than the track picture.
    if (top > height() - kn.height()) top = height() - kn.height();
    knob_->move(RoundHalfEven((bg.width() - kn.width()) / 2.0), top);
  } else {
    const int travel = bg.width() - kn.width();
    int left = RoundHalfEven(fraction * travel);
    if (left > width() - kn.width()) left = width() - kn.width();
    knob_->move(left, RoundHalfEven((bg.height() - kn.height()) / 2.0));
  }
}

void PictureSlider::updateKnobCursor() {
  // Priority: the disabled cursor when not interactive, then the pressed cursor while the knob is
  // held, then the normal knob cursor, else none.
  if (!interactive_) {
    if (hasDisabledCursor_) knob_->setCursor(disabledCursor_);
    else knob_->unsetCursor();
  } else if (knobPressed_ && hasPressedCursor_) {
    knob_->setCursor(pressedCursor_);
  } else if (hasKnobCursor_) {
    knob_->setCursor(knobCursor_);
  } else {
    knob_->unsetCursor();
  }
}

void PictureSlider::dragKnob(int mouseX, int mouseY) {
  const int32_t before = value_;
  const QSize kn = knob_->size();
  double fraction;
  if (orientation_ == Qt::Vertical) {
    const int travel = pictureSize(trackPicture_).height() - kn.height();
    // Mouse coordinates are relative to the knob, so this is the knob top that would put the
    // pointer at the knob's centre.
    const double p = knob_->y() + mouseY - kn.height() / 2.0;
    fraction = travel == 0 ? 0.0 : 1.0 - p / travel;
  } else {
    // Example: a knob picture 20 wide in a widget 200 wide gives travel 180; knob at x 90 and
    // pointer at x 10 within it give p 90, fraction 0.5 and, for range 0..100, value 50.
    const int p = RoundHalfEven(knob_->x() + mouseX - kn.width() / 2.0);
    const int travel = width() - pictureSize(knobPicture_).width();
    fraction = travel == 0 ? 0.0 : static_cast<double>(p) / travel;
  }
  int32_t value = RoundHalfEven(fraction * (static_cast<double>(max_) - min_) + min_);
  // Unlike setValue, a drag keeps the value within Min and Max.
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  value_ = value;
  placeKnob();
  // A drag emits sliderMoved only on a real change and never emits valueChanged.
  if (value_ != before) emit sliderMoved(value_);
}

void PictureSlider::clickTrack(int x, int y) {
  const double range = static_cast<double>(max_) - min_;
  // A range below 5 would give a step of 0 and a glide that never ends.
  step_ = std::max(1, RoundHalfEven(range / 10.0));
  const QSize kn = knob_->size();
  if (orientation_ == Qt::Vertical) {
    const int travel = pictureSize(trackPicture_).height() - kn.height();
    // Vertical: a press at or above the top aims at Max, one at or below the lowest knob top aims
    // at Min.
    if (y <= 0) target_ = max_;
    else if (y < height() - kn.height() && travel != 0)
      target_ = RoundHalfEven((1.0 - static_cast<double>(y) / travel) * range + min_);
    else target_ = min_;
  } else {
    const int travel = width() - pictureSize(knobPicture_).width();
    if (x <= 0) target_ = min_;
    else if (x < width() - kn.width() && travel != 0)
      target_ = RoundHalfEven(static_cast<double>(x) / travel * range + min_);
    else target_ = max_;
  }
  // The value does not change here; each timer tick moves it one step.
  timer_.start();
}

void PictureSlider::glideTick() {
  // Example: value 0, target 45, step 10: ticks give 10, 20, 30, 40, then 50 passes 45, so the
  // fifth tick sets 45. A value already at the target arrives on the first tick.
  const bool up = value_ < target_;
  value_ += up ? step_ : -step_;
  const bool arrived = up ? value_ >= target_ : value_ <= target_;
  if (!arrived) {
    placeKnob();
    return;
  }
  value_ = target_;
  placeKnob();
  timer_.stop();
  emit valueChanged(value_);
  QApplication::processEvents();
}

void PictureSlider::releasePictures() {
  timer_.stop();
  // Min, Max and Value stay; with both pictures null, placeKnob does nothing until new ones are
  // set.
  trackPicture_ = knobPicture_ = QPixmap();
  track_->clear();
  knob_->clear();
  hasKnobCursor_ = hasPressedCursor_ = hasDisabledCursor_ = false;
  knob_->unsetCursor();
}

bool PictureSlider::eventFilter(QObject* watched, QEvent* event) {
  if (watched == knob_) {
    // Returning true keeps the event from the label and from this widget's own mouse handlers,
    // which therefore see only presses outside both labels.
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (interactive_) {
          knobPressed_ = true;
          updateKnobCursor();
        }
        return true;
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A press with any button marks the knob pressed, but only moves with the left button held
        // change the value.
        if (interactive_ && (e->buttons() & Qt::LeftButton))
          dragKnob(e->position().toPoint().x(), e->position().toPoint().y());
        return true;
      }
      case QEvent::MouseButtonRelease:
        // Handled even when not interactive, so every release on the knob emits sliderReleased.
        knobPressed_ = false;
        updateKnobCursor();
        emit sliderReleased();
        return true;
      case QEvent::MouseButtonDblClick:
        emit knobDoubleClicked();
        return true;
      default:
        return false;
    }
  }
  if (watched == track_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A non-interactive slider swallows the press without emitting sliderPressed.
        if (!interactive_) return true;
        emit sliderPressed();
        // sliderPressed fires for any button; only the left one starts a glide.
        if (e->button() == Qt::LeftButton) clickTrack(e->position().toPoint().x(), e->position().toPoint().y());
        return true;
      }
      case QEvent::MouseButtonRelease:
        emit sliderReleased();
        return true;
      case QEvent::MouseMove:
      case QEvent::MouseButtonDblClick:
        return true;
      default:
        return false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PictureSlider::mousePressEvent(QMouseEvent* event) {
  emit sliderPressed();
  QWidget::mousePressEvent(event);
}

void PictureSlider::mouseReleaseEvent(QMouseEvent* event) {
  emit sliderReleased();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace velmora

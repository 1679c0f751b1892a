/*
 * A slider drawn from two scaled labels: a background that fills the control and a knob moved over
 * it, with placeKnob mapping Min, Max and Value to the knob's place. An event filter on both
 * labels turns knob drags into dragKnob and left presses on the track into clickTrack. clickTrack
 * sets a target and a step, which the 50 ms timer walks through with glideTick. Drags emit
 * Changed, while setValue and the end of a glide emit ChangedAuto. Mouse and key input is passed
 * on as signals with bit codes for buttons and shift keys, and the properties can be saved to and
 * restored from a name-to-value map.
 */
#include "gui/controls/ctl_schieber.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace velmora {
namespace {

// std::nearbyint follows the current rounding mode, which by default rounds to nearest with ties
// to even: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Bit codes: Shift 1, Control 2, Alt 4, so Shift together with Alt gives 5.
int ShiftState(Qt::KeyboardModifiers modifiers) {
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= 1;
  if (modifiers & Qt::ControlModifier) shift |= 2;
  if (modifiers & Qt::AltModifier) shift |= 4;
  return shift;
}

// Left 1, right 2, middle 4, combined with OR when several buttons are held.
int ButtonCode(Qt::MouseButtons buttons) {
  int code = 0;
  if (buttons & Qt::LeftButton) code |= 1;
  if (buttons & Qt::RightButton) code |= 2;
  if (buttons & Qt::MiddleButton) code |= 4;
  return code;
}

}  // namespace

ctlSchieber::ctlSchieber(QWidget* parent) : QWidget(parent) {
  background_ = new QLabel(this);
  background_->setObjectName(QStringLiteral("imgHintergrund"));
  background_->setScaledContents(true);
  knob_ = new QLabel(this);
  knob_->setObjectName(QStringLiteral("imgKnopf"));
  knob_->setScaledContents(true);
  background_->installEventFilter(this);
  knob_->installEventFilter(this);
  timer_.setInterval(kGlideIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &ctlSchieber::glideTick);
  background_->setGeometry(0, 0, width(), height());
  // Does nothing yet, because placeKnob waits until both pictures are set; mEnabled_ starts false,
  // so the knob shows the disabled cursor or none.
  placeKnob();
  updateKnobCursor();
}

ctlSchieber::~ctlSchieber() { timer_.stop(); }

void ctlSchieber::setMEnabled(bool enabled) {
  mEnabled_ = enabled;
  updateKnobCursor();
}

void ctlSchieber::setMode(int mode) {
  mode_ = mode;
  placeKnob();
}

void ctlSchieber::setMin(int32_t value) {
  min_ = value;
  placeKnob();
}

void ctlSchieber::setMax(int32_t value) {
  max_ = value <= 0 ? 1 : value;
  placeKnob();
}

void ctlSchieber::setValue(int32_t value) {
  // Limited to Max only: a value below Min is stored as given.
  value_ = value > max_ ? max_ : value;
  placeKnob();
  emit ChangedAuto();
}

void ctlSchieber::setPicHintergrund(const QPixmap& picture) {
  picBackground_ = picture;
  background_->setPixmap(picture);
  // A background picture sets the control's size, and the background label is stretched to match.
  if (!picture.isNull()) resize(pictureSize(picture));
  background_->setGeometry(0, 0, width(), height());
  placeKnob();
}

void ctlSchieber::setPicKnopf(const QPixmap& picture) {
  picKnob_ = picture;
  knob_->setPixmap(picture);
  knob_->resize(picture.isNull() ? QSize(0, 0) : pictureSize(picture));
  placeKnob();
}

void ctlSchieber::setCursorKnopf(const QCursor& cursor) {
  cursorKnob_ = cursor;
  hasCursorKnob_ = true;
  updateKnobCursor();
}

void ctlSchieber::setCursorPressed(const QCursor& cursor) {
  cursorPressed_ = cursor;
  hasCursorPressed_ = true;
  updateKnobCursor();
}

void ctlSchieber::setCursorDisabled(const QCursor& cursor) {
  cursorDisabled_ = cursor;
  hasCursorDisabled_ = true;
  updateKnobCursor();
}

void ctlSchieber::setMToolTipText(const QString& text) {
  toolTip_ = text;
  knob_->setToolTip(text);
  background_->setToolTip(text);
}

void ctlSchieber::Refresh() {
  update();
  placeKnob();
}

QVariantMap ctlSchieber::WriteProperties() const {
  return {{QStringLiteral("Enabled"), isEnabled()},
          {QStringLiteral("mToolTipText"), toolTip_},
          {QStringLiteral("Mode"), mode_},
          {QStringLiteral("Min"), min_},
          {QStringLiteral("Max"), max_},
          {QStringLiteral("Value"), value_},
          {QStringLiteral("PicHintergrund"), picBackground_},
          {QStringLiteral("PicKnopf"), picKnob_},
          {QStringLiteral("CursorKnopf"), hasCursorKnob_ ? QVariant(cursorKnob_) : QVariant()},
          {QStringLiteral("CursorPressed"), hasCursorPressed_ ? QVariant(cursorPressed_) : QVariant()},
          {QStringLiteral("CursorDisabled"), hasCursorDisabled_ ? QVariant(cursorDisabled_) : QVariant()},
          {QStringLiteral("mEnabled"), mEnabled_}};
}

void ctlSchieber::ReadProperties(const QVariantMap& p) {
  // Applies an entry only when it is present and converts to int; otherwise that property keeps
  // its current value.
  auto number = [&p](const char* key, auto apply) {
    const QVariant v = p.value(QLatin1String(key));
    bool ok = false;
    const int value = v.toInt(&ok);
    if (v.isValid() && ok) apply(value);
  };
  if (p.value(QStringLiteral("Enabled")).canConvert<bool>() && p.contains(QStringLiteral("Enabled")))
    setEnabled(p.value(QStringLiteral("Enabled")).toBool());
  if (p.value(QStringLiteral("mToolTipText")).canConvert<QString>())
    setMToolTipText(p.value(QStringLiteral("mToolTipText")).toString());
  // These four are stored directly, without setValue's clamp or a knob move; the placeKnob at the
  // end places the knob once.
  number("Mode", [this](int v) { mode_ = v; });
  number("Min", [this](int v) { min_ = v; });
  number("Max", [this](int v) { max_ = v <= 0 ? 1 : v; });
  number("Value", [this](int v) { value_ = v; });
  const QVariant background = p.value(QStringLiteral("PicHintergrund"));
  // Only a value that really holds a QPixmap is taken, not one that merely converts to it.
  if (background.canConvert<QPixmap>() && background.metaType() == QMetaType::fromType<QPixmap>())
    setPicHintergrund(background.value<QPixmap>());
  const QVariant knob = p.value(QStringLiteral("PicKnopf"));
  if (knob.canConvert<QPixmap>() && knob.metaType() == QMetaType::fromType<QPixmap>())
    setPicKnopf(knob.value<QPixmap>());
  for (const char* key : {"CursorKnopf", "CursorPressed", "CursorDisabled"}) {
    const QVariant v = p.value(QLatin1String(key));
    if (v.metaType() != QMetaType::fromType<QCursor>()) continue;
    if (qstrcmp(key, "CursorKnopf") == 0) setCursorKnopf(v.value<QCursor>());
    else if (qstrcmp(key, "CursorPressed") == 0) setCursorPressed(v.value<QCursor>());
    else setCursorDisabled(v.value<QCursor>());
  }
  const QVariant enabled = p.value(QStringLiteral("mEnabled"));
  // A missing entry, or one that is not a bool, reads as true.
  setMEnabled(enabled.metaType() == QMetaType::fromType<bool>() ? enabled.toBool() : true);
  placeKnob();
}

QSize ctlSchieber::pictureSize(const QPixmap& picture) const {
  return picture.deviceIndependentSize().toSize();
}

void ctlSchieber::placeKnob() {
  // Without both pictures there is nothing to measure, so the knob stays where it is.
  if (picBackground_.isNull() || picKnob_.isNull()) return;
  const QSize bg = pictureSize(picBackground_);
  const QSize kn = pictureSize(picKnob_);
  // Min == Max has no defined place; the knob stays at the Min end then.
  const double range = static_cast<double>(max_) - static_cast<double>(min_);
  // Example: Min 0, Max 100 and Value 25 give a fraction of 0.25; with a 200 px high background
  // and a 20 px knob the travel is 180, and the vertical top is round(0.75 * 180) = 135.
  const double fraction = range == 0 ? 0.0 : (static_cast<double>(value_) - min_) / range;
  if (mode_ == kModeVertical) {
    const int travel = bg.height() - kn.height();
    int top = RoundHalfEven((1.0 - fraction) * travel);
    // The knob is kept inside the control when the control is smaller than the background picture.
    if (top > height() - kn.height()) top = height() - kn.height();
    knob_->move(RoundHalfEven((bg.width() - kn.width()) / 2.0), top);
  } else {
    const int travel = bg.width() - kn.width();
    int left = RoundHalfEven(fraction * travel);
    if (left > width() - kn.width()) left = width() - kn.width();
    knob_->move(left, RoundHalfEven((bg.height() - kn.height()) / 2.0));
  }
}

// Order of precedence: the disabled cursor when not mEnabled, then the pressed cursor while the
// knob is held, then the knob cursor, else the inherited cursor.
void ctlSchieber::updateKnobCursor() {
  if (!mEnabled_) {
    if (hasCursorDisabled_) knob_->setCursor(cursorDisabled_);
    else knob_->unsetCursor();
  } else if (knobPressed_ && hasCursorPressed_) {
    knob_->setCursor(cursorPressed_);
  } else if (hasCursorKnob_) {
    knob_->setCursor(cursorKnob_);
  } else {
    knob_->unsetCursor();
  }
}

void ctlSchieber::dragKnob(int mouseX, int mouseY) {
  const int32_t before = value_;
  const QSize kn = knob_->size();
  double fraction;
  if (mode_ == kModeVertical) {
    const int travel = pictureSize(picBackground_).height() - kn.height();
    // Mouse coordinates are relative to the knob label; adding the knob's place and subtracting
    // half its size makes the knob's centre follow the pointer.
    const double p = knob_->y() + mouseY - kn.height() / 2.0;
    fraction = travel == 0 ? 0.0 : 1.0 - p / travel;
  } else {
    const int p = RoundHalfEven(knob_->x() + mouseX - kn.width() / 2.0);
    const int travel = width() - pictureSize(picKnob_).width();
    // Example: a width of 220 and a knob of 20 give a travel of 200; with the knob at x 100 and
    // the mouse at 15, p = 105 and the fraction is 0.525, so with 0..100 the value rounds to 52.
    fraction = travel == 0 ? 0.0 : static_cast<double>(p) / travel;
  }
  int32_t value = RoundHalfEven(fraction * (static_cast<double>(max_) - min_) + min_);
  // Dragging past either end clamps the value to Min or Max.
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  value_ = value;
  placeKnob();
  // Changed fires only on a real change, so a drag that stays within one value is silent.
  if (value_ != before) emit Changed();
}

void ctlSchieber::clickTrack(int x, int y) {
  const double range = static_cast<double>(max_) - min_;
  // A range below 5 would give a step of 0 and a glide that never ends.
  step_ = std::max(1, RoundHalfEven(range / 10.0));
  const QSize kn = knob_->size();
  if (mode_ == kModeVertical) {
    const int travel = pictureSize(picBackground_).height() - kn.height();
    // Vertical: the top edge or above means Max, the lowest knob-height strip means Min, and
    // anything between is scaled by y over the travel.
    if (y <= 0) target_ = max_;
    else if (y < height() - kn.height() && travel != 0)
      target_ = RoundHalfEven((1.0 - static_cast<double>(y) / travel) * range + min_);
    else target_ = min_;
  } else {
    const int travel = width() - pictureSize(picKnob_).width();
    if (x <= 0) target_ = min_;
    else if (x < width() - kn.width() && travel != 0)
      target_ = RoundHalfEven(static_cast<double>(x) / travel * range + min_);
    else target_ = max_;
  }
  timer_.start();
}

void ctlSchieber::glideTick() {
  const bool up = value_ < target_;
  // Moves one step toward the target; when Value already equals it, the step goes down and the
  // check below snaps it back.
  value_ += up ? step_ : -step_;
  const bool arrived = up ? value_ >= target_ : value_ <= target_;
  if (!arrived) {
    placeKnob();
    return;
  }
  // Overshoot is cut back: from 0 toward 25 with a step of 10 the ticks give 10, 20, then 30,
  // which becomes 25.
  value_ = target_;
  placeKnob();
  timer_.stop();
  // ChangedAuto fires once per glide, at its end, not on each step.
  emit ChangedAuto();
  QApplication::processEvents();
}

void ctlSchieber::releasePictures() {
  timer_.stop();
  picBackground_ = picKnob_ = QPixmap();
  background_->clear();
  knob_->clear();
  hasCursorKnob_ = hasCursorPressed_ = hasCursorDisabled_ = false;
  knob_->unsetCursor();
}

bool ctlSchieber::eventFilter(QObject* watched, QEvent* event) {
  if (watched == knob_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // Returning true stops the knob label from handling the event itself; presses count only
        // while mEnabled.
        if (mEnabled_) {
          knobPressed_ = true;
          updateKnobCursor();
        }
        return true;
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (mEnabled_ && (e->buttons() & Qt::LeftButton))
          dragKnob(e->position().toPoint().x(), e->position().toPoint().y());
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        knobPressed_ = false;
        updateKnobCursor();
        // Mapped to the control's coordinates so that MouseUp matches the coordinates sent from
        // the background.
        const QPoint p = knob_->mapTo(this, e->position().toPoint());
        emit MouseUp(ButtonCode(e->button()), ShiftState(e->modifiers()), p.x(), p.y());
        return true;
      }
      case QEvent::MouseButtonDblClick:
        emit KnobDblClick();
        return true;
      default:
        return false;
    }
  }
  if (watched == background_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A disabled control swallows track presses: it sends no MouseDown and starts no glide.
        if (!mEnabled_) return true;
        const QPoint p = e->position().toPoint();
        emit MouseDown(ButtonCode(e->button()), ShiftState(e->modifiers()), p.x(), p.y());
        if (e->button() == Qt::LeftButton) clickTrack(p.x(), p.y());
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        emit MouseUp(ButtonCode(e->button()), ShiftState(e->modifiers()), p.x(), p.y());
        // Click follows every release on the track, whether the control is enabled or not.
        emit Click();
        return true;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        emit MouseMove(ButtonCode(e->buttons()), ShiftState(e->modifiers()), p.x(), p.y());
        return true;
      }
      case QEvent::MouseButtonDblClick:
        emit DblClick();
        return true;
      default:
        return false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ctlSchieber::keyPressEvent(QKeyEvent* event) {
  emit KeyDown(event->key(), ShiftState(event->modifiers()));
  // KeyPress carries only the first character of the key's text; keys without text send only
  // KeyDown.
  if (!event->text().isEmpty()) emit KeyPress(event->text().at(0));
}

void ctlSchieber::keyReleaseEvent(QKeyEvent* event) {
  emit KeyUp(event->key(), ShiftState(event->modifiers()));
}

void ctlSchieber::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit MouseDown(ButtonCode(event->button()), ShiftState(event->modifiers()), p.x(), p.y());
}

void ctlSchieber::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit MouseUp(ButtonCode(event->button()), ShiftState(event->modifiers()), p.x(), p.y());
  emit Click();
}

void ctlSchieber::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit MouseMove(ButtonCode(event->buttons()), ShiftState(event->modifiers()), p.x(), p.y());
}

void ctlSchieber::mouseDoubleClickEvent(QMouseEvent*) { emit DblClick(); }

}  // namespace velmora

/*
 * Shows one shared tip label for registered widgets in place of their own tooltips, with delays of
 * its own. The event filter watches each tool: entering starts a single-shot timer that calls
 * showTip, while leaving, pressing or hiding stops it and hides the tip. popTimer_ hides a shown
 * tip after the auto-pop delay. pending_ names the widget whose text the next tip shows.
 */
#include "gui/controls/tool_tip_group.h"

#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace velmora {

ToolTipGroup::ToolTipGroup(QObject* parent) : QObject(parent) {
  showTimer_.setSingleShot(true);
  popTimer_.setSingleShot(true);
  connect(&showTimer_, &QTimer::timeout, this, &ToolTipGroup::showTip);
  connect(&popTimer_, &QTimer::timeout, this, &ToolTipGroup::hideTip);
}

ToolTipGroup::ToolTipGroup(QWidget* dialog, int initialMs, int reshowMs, int maxWidth)
    : ToolTipGroup(static_cast<QObject*>(dialog)) {
  create(dialog);
  setDelayTime(kInitial, initialMs);
  setDelayTime(kReshow, reshowMs);
  setMaxTipWidth(maxWidth);
}

ToolTipGroup::~ToolTipGroup() {
  removeAll();
  // If the dialog already deleted the label, the QPointer is null and the delete does nothing.
  delete tip_.data();
}

bool ToolTipGroup::create(QWidget* dialog) {
  if (tip_) return true;
  if (!dialog) return false;
  // Shown even when the dialog is not the active window: a tool-tip window of its own.
  tip_ = new QLabel(dialog, Qt::ToolTip | Qt::FramelessWindowHint);
  tip_->setObjectName(QStringLiteral("toolTipGroupWindow"));
  tip_->setWordWrap(true);
  tip_->setMargin(3);
  tip_->setStyleSheet(QStringLiteral(
      "QLabel { background: #fffbe0; color: #202020; border: 1px solid #6a6a6a; }"));
  return true;
}

bool ToolTipGroup::addTool(QWidget* ctrl, const QString& text) {
  if (!tip_ || !ctrl || tools_.contains(ctrl)) return false;
  tools_.insert(ctrl, text);
  ctrl->installEventFilter(this);
  // A destroyed widget leaves no entry behind and stops being the pending tool.
  connect(ctrl, &QObject::destroyed, this, [this, ctrl] {
    tools_.remove(ctrl);
    if (pending_ == ctrl) pending_ = nullptr;
  });
  return true;
}

void ToolTipGroup::setDelayTime(int type, int milliseconds) {
  // Maps any int to 0..3: -1 gives 3 (initial), 5 gives 1 (reshow).
  switch (((type % 4) + 4) % 4) {
    case kAutomatic:
      // The automatic setting derives the other three, as the classic tooltip does.
      initial_ = milliseconds;
      // Example: 500 gives initial 500, reshow 100 and auto-pop 5000.
      reshow_ = milliseconds / 5;
      autoPop_ = milliseconds * 10;
      break;
    case kReshow: reshow_ = milliseconds; break;
    case kAutoPop: autoPop_ = milliseconds; break;
    case kInitial: initial_ = milliseconds; break;
  }
}

void ToolTipGroup::setMaxTipWidth(int pixels) {
  maxWidth_ = pixels <= 0 ? -1 : pixels;
  if (tip_) tip_->setMaximumWidth(maxWidth_ < 0 ? QWIDGETSIZE_MAX : maxWidth_);
}

bool ToolTipGroup::isTipVisible() const { return tip_ && tip_->isVisible(); }
QString ToolTipGroup::shownText() const { return isTipVisible() ? tip_->text() : QString(); }

void ToolTipGroup::removeAll() {
  for (auto it = tools_.begin(); it != tools_.end(); ++it) it.key()->removeEventFilter(this);
  tools_.clear();
  pending_ = nullptr;
  hideTip();
}

bool ToolTipGroup::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !tools_.contains(widget)) return false;
  switch (event->type()) {
    case QEvent::Enter: {
      pending_ = widget;
      // Moving from one tool to the next shortly after a tip shows it again sooner.
      const bool recent = isTipVisible() ||
          (lastHiddenAt_ >= 0 && QDateTime::currentMSecsSinceEpoch() - lastHiddenAt_ < 500);
      showTimer_.start(recent ? reshow_ : initial_);
      break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
      showTimer_.stop();
      // Only the tool the tip belongs to hides it, so a late Leave from the previous tool leaves
      // the new tool's tip alone.
      if (pending_ == widget) hideTip();
      break;
    case QEvent::ToolTip:
      return true;  // the widget's own tooltip does not show for a registered tool
    default:
      break;
  }
  return false;
}

void ToolTipGroup::showTip() {
  if (!tip_ || !pending_) return;
  const QString text = tools_.value(pending_);
  // A tool registered with empty text shows no tip.
  if (text.isEmpty()) return;
  tip_->setText(text);
  tip_->setMaximumWidth(maxWidth_ < 0 ? QWIDGETSIZE_MAX : maxWidth_);
  tip_->adjustSize();
  tip_->move(QCursor::pos() + QPoint(12, 18));
  tip_->show();
  tip_->raise();
  // An auto-pop delay of 0 or less leaves the tip up until the next Leave, press or hide.
  if (autoPop_ > 0) popTimer_.start(autoPop_);
}

void ToolTipGroup::hideTip() {
  popTimer_.stop();
  if (tip_ && tip_->isVisible()) {
    tip_->hide();
    // Recorded only when a tip was visible; Enter compares it with 500 ms to choose the reshow
    // delay.
    lastHiddenAt_ = QDateTime::currentMSecsSinceEpoch();
  }
}

}  // namespace velmora

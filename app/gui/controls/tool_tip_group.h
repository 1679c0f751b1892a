// ToolTipGroup: tooltips for a dialog's image buttons with their own delays and width limit.
// One instance per dialog: ToolTipGroup(dialog, initialMs, reshowMs, maxWidth), then one
// addTool per button.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QWidget;

namespace velmora {

class ToolTipGroup : public QObject {
  Q_OBJECT

 public:
  enum DelayType { kAutomatic = 0, kReshow = 1, kAutoPop = 2, kInitial = 3 };

  explicit ToolTipGroup(QObject* parent = nullptr);
  // A group owned by `dialog` with its tip window created, the delay before the first tip,
  // the delay before the next one, and the widest tip in pixels.
  ToolTipGroup(QWidget* dialog, int initialMs, int reshowMs, int maxWidth);
  ~ToolTipGroup() override;

  // Creates the tip window once, owned by `dialog`. A second call only answers true.
  bool create(QWidget* dialog);
  // Registers `ctrl` with `text`; false without a tip window or when already registered.
  bool addTool(QWidget* ctrl, const QString& text);
  // Sets one of the four delays; the type is taken modulo 4.
  void setDelayTime(int type, int milliseconds);
  // Maximum tip width in pixels; 0 or less means no limit.
  void setMaxTipWidth(int pixels);

  int initialDelay() const { return initial_; }
  int reshowDelay() const { return reshow_; }
  int autoPopDelay() const { return autoPop_; }
  int maxTipWidth() const { return maxWidth_; }
  int toolCount() const { return static_cast<int>(tools_.size()); }
  QString toolText(QWidget* ctrl) const { return tools_.value(ctrl); }
  bool isTipVisible() const;
  QString shownText() const;
  // Forgets every tool (a closing window releases its tooltips).
  void removeAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showTip();
  void hideTip();

  QPointer<QLabel> tip_;
  QHash<QWidget*, QString> tools_;
  QWidget* pending_ = nullptr;
  QTimer showTimer_;
  QTimer popTimer_;
  qint64 lastHiddenAt_ = -1;
  int initial_ = 500;
  int reshow_ = 100;
  int autoPop_ = 5000;
  int maxWidth_ = -1;
};

}  // namespace velmora

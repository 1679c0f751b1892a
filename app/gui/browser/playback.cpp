/*
 * Plays one file at a time through a process-wide media player that is created on first use, and
 * keeps a position slider and an mm:ss label in step with it. play opens the file through
 * PlayWaveNormal, sizes the slider to the file's length and starts playback. A one-second timer
 * moves the slider and label with the player and calls stop once the player has stopped. Letting
 * go of the slider restarts playback from the slider's value, and playingChanged reports each
 * start and stop.
 */
#include "gui/browser/playback.h"

#include "core/browser/paths.h"
#include "core/shell/texts.h"
#include "gui/controls/picture_slider.h"
#include "gui/shell/message_dialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QThread>

#include <algorithm>
#include <memory>

namespace velmora {
namespace {

// A function-local static, so the player is made on first use and the post routine can reset it.
std::unique_ptr<media::Player>& DeviceSlot() {
  static std::unique_ptr<media::Player> player;
  return player;
}

// A failed step of the player: the standard box with number, description and location.
void ReportPlaybackError(media::Result result) {
  const QString text = LoadText(109) + QString::number(static_cast<int>(result)) + u'\n' +
                       LoadText(110) + QString::fromUtf8(media::ResultText(result)) + u'\n' +
                       LoadText(111);
  ShowStandardMessage(text, LoadText(112) + QStringLiteral("media"));
}

bool IsFile(const QString& path) { return QFileInfo(path).isFile(); }

// Hours fold into minutes: parts of 1 h, 2 min and 5 s give 62:05.
QString MinutesSeconds(int64_t ms) {
  const TimeParts t = SplitMilliseconds(ms);
  return QStringLiteral("%1:%2")
      .arg(t.hours * 60 + t.minutes, 2, 10, QLatin1Char('0'))
      .arg(t.seconds, 2, 10, QLatin1Char('0'));
}

}  // namespace

PlayerMode ModeOf(const media::Player& player) {
  return player.Mode() == media::kModePlaying ? PlayerMode::Playing : PlayerMode::Stopped;
}

media::Player& PlaybackDevice() {
  auto& slot = DeviceSlot();
  if (!slot) {
    slot = std::make_unique<media::Player>();
    // The player's thread ends with the application object, before static data goes.
    qAddPostRoutine([] { DeviceSlot().reset(); });
  }
  return *slot;
}

void ReleasePlaybackDevice() { DeviceSlot().reset(); }

int16_t PlayWaveNormal(const QString& file) {
  if (file.isEmpty()) {
    // Only an existing player is stopped; an empty name never creates one.
    if (DeviceSlot()) {
      DeviceSlot()->Stop();
      DeviceSlot()->Close();
    }
    return 0;
  }
  media::Player& player = PlaybackDevice();
  if (!IsFile(file)) return 3;
  player.Stop();
  player.Close();
  const media::Result opened = player.Open(file.toStdString());
  // An open failure is shown to the user, but the function still returns 0.
  if (opened != media::Result::Ok) {
    ReportPlaybackError(opened);
    return 0;
  }
  media::Result played = player.Play(0);
  if (played == media::Result::Ok && player.LengthMs() > 300000) {
    // Long files start a little in, as they always did: the player is given 100 ms to
    // start before it is moved, and 100 ms to be playing again before the caller asks it.
    QThread::msleep(100);
    player.Stop();
    QApplication::processEvents();
    played = player.Play(300);
    QThread::msleep(100);
  }
  if (played != media::Result::Ok) ReportPlaybackError(played);
  QApplication::processEvents();
  return 0;
}

Playback::Playback(PictureSlider* position, QLabel* positionLabel, QObject* parent)
    : QObject(parent), position_(position), positionLabel_(positionLabel) {
  statusTimer_.setInterval(1000);
  connect(&statusTimer_, &QTimer::timeout, this, &Playback::statusTick);
  position_->setMaximum(1);
  connect(position_, &PictureSlider::sliderPressed, this, [this] {
    sliderHandled_ = true;
    statusTimer_.stop();
  });
  connect(position_, &PictureSlider::sliderMoved, this, [this] {
    statusTimer_.stop();
    positionLabel_->setText(MinutesSeconds(position_->value()));
  });
  connect(position_, &PictureSlider::valueChanged, this, [this] {
    // Only the first value change after a press restarts playback; changes made by the timer or by
    // play pass through.
    if (!sliderHandled_) return;
    sliderHandled_ = false;
    positionRelease();
  });
  connect(position_, &PictureSlider::sliderReleased, this, &Playback::positionRelease);
  positionLabel_->setText(QStringLiteral("00:00"));
}

void Playback::play(const QString& file) {
  // The previous file is stopped only when the name differs; the same name goes straight on to the
  // code below.
  if (file != playingFile_) stop();
  if (IsFile(file)) {
    media::Player& player = PlaybackDevice();
    // Stops and closes first, then opens and starts the trimmed name; that start is stopped again
    // just below so that play decides the start point.
    PlayWaveNormal(QString());
    PlayWaveNormal(file.trimmed());
    playing_ = true;
    player.Stop();
    const int64_t from = position_->value();
    const int64_t length = player.LengthMs();
    // At least 1, as the constructor sets, so a length of 0 still gives a maximum of 1.
    position_->setMaximum(static_cast<int32_t>(std::max<int64_t>(1, length)));
    // Files up to 30000 ms play from the slider's current value; longer ones jump to 300 ms
    // through positionRelease, which needs playing_ to be true already.
    if (length < 30001) {
      player.Play(from);
    } else {
      position_->setValue(300);
      positionRelease();
    }
    emit playingChanged(true);
    statusTimer_.start();
  }
  playingFile_ = file;
}

void Playback::stop() {
  if (!playing_) return;
  statusTimer_.stop();
  PlayWaveNormal(QString());
  positionLabel_->setText(QStringLiteral("00:00"));
  playing_ = false;
  position_->setInteractive(true);
  position_->setValue(0);
  emit playingChanged(false);
}

void Playback::statusTick() {
  if (!playing_) return;
  media::Player& player = PlaybackDevice();
  position_->setValue(static_cast<int32_t>(player.PositionMs()));
  positionLabel_->setText(MinutesSeconds(position_->value()));
  // The slider is updated before the stop check, and stop then resets it to 0 and the label to
  // 00:00.
  if (ModeOf(player) == PlayerMode::Stopped) stop();
}

void Playback::positionRelease() {
  if (!playing_) return;
  media::Player& player = PlaybackDevice();
  player.Stop();
  player.Play(position_->value());
  statusTimer_.start();
}

}  // namespace velmora

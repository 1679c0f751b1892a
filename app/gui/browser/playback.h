// Playback of the main window: one file at a time through the media layer, the position
// slider and its time label, the status timer that follows the player, and the play
// button's pictures (through playingChanged).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

#include <velmora/media.h>

class QLabel;

namespace velmora {

class PictureSlider;

// The player's modes as the media layer reports them.
enum class PlayerMode : int32_t { Stopped = media::kModeStopped, Playing = media::kModePlaying };
PlayerMode ModeOf(const media::Player& player);

// Plays one file at a time through the media layer; an empty name stops and closes.
// 3 when the file does not exist, otherwise 0.
int16_t PlayWaveNormal(const QString& file);
// The one player of the program (created at first use).
media::Player& PlaybackDevice();
// Closes the player (the main window's end).
void ReleasePlaybackDevice();

class Playback : public QObject {
  Q_OBJECT

 public:
  // Drives `position` (0 .. the file's length in ms) and `positionLabel` ("mm:ss").
  Playback(PictureSlider* position, QLabel* positionLabel, QObject* parent = nullptr);

  bool isPlaying() const { return playing_; }
  // The file of the last play command (kept after a stop).
  const QString& playingFile() const { return playingFile_; }
  const QTimer& statusTimer() const { return statusTimer_; }

  // Plays `file` from the slider's position (long files from 300 ms); another file than
  // the one playing stops that first. Nothing happens for a path that is no file.
  void play(const QString& file);
  void stop();
  // One tick of the status timer: the slider and label follow the player; the end stops.
  void statusTick();
  // The slider was let go: play on from its position.
  void positionRelease();

 signals:
  void playingChanged(bool playing);

 private:
  PictureSlider* position_;
  QLabel* positionLabel_;
  QTimer statusTimer_;
  bool playing_ = false;
  bool sliderHandled_ = false;
  QString playingFile_;
};

}  // namespace velmora

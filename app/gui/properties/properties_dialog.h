// The file properties window: the tag fields and information of one music file, with
// saving and deleting the tag of an MP3 file. The reading and writing live in
// core/properties/file_properties.h; this window only shows and wires.
#pragma once

#include <QDialog>
#include <QTimer>

#include "core/properties/file_properties.h"
#include "gui/shell/window_drag.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace velmora {

class GraphicButton;

class PropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PropertiesDialog(QWidget* owner = nullptr);

  // Reads and shows `path`; may be called again while the window is open.
  void showFile(const QString& path);
  QString filePath() const { return path_; }

  void save();
  void deleteTag();
  void openUrl();
  // One ticker step of the path (15 twips = 1 pixel to the left).
  void tickerStep();
  bool tickerRunning() const { return ticker_.isActive(); }

  // Where tag errors go (the window program: the tag error box) and where the playing
  // time comes from (the window program: the media layer). Tests replace them.
  void setTagErrorReporter(TagErrorReporter report) { report_ = std::move(report); }
  void setPlayLengthSource(PlayLengthSource source) { playLength_ = std::move(source); }
  // Which URLs were handed to the desktop (tests).
  std::function<void(const QString&)> urlOpener;

 signals:
  void helpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTexts();
  void apply(const FileProperties& properties);

  QString path_;
  TagErrorReporter report_;
  PlayLengthSource playLength_;
  QWidget* pathBox_ = nullptr;
  QLabel* pathLabel_[2] = {};
  QLabel* rowLabel_[8] = {};
  QLineEdit* title_ = nullptr;
  QLineEdit* artist_ = nullptr;
  QLineEdit* album_ = nullptr;
  QLineEdit* year_ = nullptr;
  QComboBox* genre_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QLabel* url_ = nullptr;
  QPlainTextEdit* info_ = nullptr;
  GraphicButton* save_ = nullptr;
  GraphicButton* delete_ = nullptr;
  GraphicButton* ok_ = nullptr;
  GraphicButton* help_ = nullptr;
  QTimer ticker_;
  WindowDragger dragger_{this};
};

// The playing time of a file through the media layer, in milliseconds (-1 unknown).
int64_t MediaPlayLength(const QString& path);

}  // namespace velmora

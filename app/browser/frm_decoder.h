// frmDecoder: the main window with its two panes (source WAV files on the left, target MP3
// files on the right), the playback controls and the command buttons.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QListWidget;

namespace velmora {

class GraphicButton;
class ctlSchieber;
class cTooltip;

class frmDecoder : public QWidget {
  Q_OBJECT

 public:
  explicit frmDecoder(QWidget* parent = nullptr);
  ~frmDecoder() override;

  std::array<QComboBox*, 2> Drive{};
  std::array<QListWidget*, 2> Diroctory{};
  std::array<QListWidget*, 2> FileBox{};
  QLabel* Label1;
  QLabel* Label2;
  std::array<GraphicButton*, 4> btnDekodieren{};
  GraphicButton* btnPlay;
  GraphicButton* btnStop;
  GraphicButton* btnSuchen;
  GraphicButton* btnLoeschen;
  GraphicButton* btnZurueck;
  GraphicButton* btnHelp;
  GraphicButton* btnExit;
  ctlSchieber* slVol;
  ctlSchieber* slWiedergabe;
  QLabel* lblPosition;
  QLabel* picLogoMainScreen;
  QTimer tmrStatus;
  QTimer tmrRescanFiles;

  int BoxIndex = 0;
  std::array<QString, 2> paneFolder;

  // The exit command: ShutDown(1); on confirmation the timers stop and tooltips go.
  void CloseME();
  // Shows a pane's folder: its subfolders and its files of the pane's pattern.
  void ShowFolder(int index, const QString& folder);
  QString PaneDrive(int index) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void settexte();
  void layoutControls();
  GraphicButton* makeButton(const char* name, const char* icon);

  QLabel* background_;
  cTooltip* tooltips_;
  bool closing_ = false;
};

}  // namespace velmora

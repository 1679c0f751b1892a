// frmDecoder: the main window with its two panes (source WAV files on the left, target MP3
// files on the right), the playback controls, the command buttons and the file commands
// (copy, cut, paste, copy to target, delete).
#pragma once

#include "core/browser/file_operation.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QAction;

namespace velmora {

namespace media {
class Player;
}

class GraphicButton;
class ctlSchieber;
class cTooltip;
class frmMP3info;
class frmMP3tag;
class QtFileOperationDialogs;

// Plays one file at a time through the media layer; an empty name stops and closes.
// 3 when the file does not exist, otherwise 0.
int16_t PlayWaveNormal(const QString& file);
// The one player of the program (created at first use).
media::Player& PlaybackDevice();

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
  QMenu* sSachTach;
  QAction* mnuStart;

  // Window state.
  int BoxIndex = 0;
  bool bSuchergebnisAktiv = false;
  bool bSearchResult = false;
  bool bSelectAll = false;
  QString activeFile;
  QString sourceFolder;
  QString targetFolder;
  std::array<int, 2> savedListIndex{{0, 0}};
  std::array<QString, 2> lastPaneFolder;
  bool driveRetry = false;
  bool rescanPending = false;
  int rememberedPane = 0;
  QStringList searchList{QString()};
  std::array<int, 2> listTop{};
  std::array<int, 2> listHeight{};
  QString modeMark = QStringLiteral("F");
  bool autoplay = false;
  // Playback.
  bool playing = false;
  QString playingFile;
  // File commands.
  bool cutMode = false;
  QString firstBuffered;
  FileOperation fileOp;
  // Paths dropped onto the target list while no conversion could take them.
  QStringList dropList;

  // The folder each pane shows (with "/").
  std::array<QString, 2> paneFolder;

  QString GetActiveFileName();
  bool FileAvailable();
  void Refresh_Files(int index);
  void SelectAllFiles();
  void CloseME();
  void ToggleSearchResults();

  // Folder change of a pane: shows `folder`'s subfolders and its files of the pane's pattern.
  // False when the folder cannot be opened (the pane stays as it was).
  bool ShowFolder(int index, const QString& folder);
  // Drive change of a pane to the drive list entry `entryIndex`.
  void ChangeDrive(int index, int entryIndex);
  QString PaneDrive(int index) const;
  // What a mouse press in a file list does (left or right button).
  void FileBoxMouseDown(int index, Qt::MouseButton button, const QPoint& pos = {});
  // One tick of the rescan timer (the timer calls it every second).
  void RescanTick();
  // True when this window is the active window of the desktop. Tests may replace it.
  std::function<bool()> isForeground;

  // Playback.
  void PlayCommand();
  void StopCommand();
  void StatusTick();
  void PositionRelease();

  // File commands.
  void CreateFileBuffer(int index);
  void CopyCommand();
  void CutCommand();
  void PasteCommand();
  void CopySelectionToTarget();
  void DeleteCommand();

  // Convert button and drops onto the target list.
  void ConvertCommand();
  void DropFiles(const QStringList& paths);

  // Enters search view with full paths (what the search dialog does).
  void ShowSearchResults(const QStringList& paths);

  // Handles a key as the window's keyboard table does; true when it was consumed.
  bool HandleKey(QKeyEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void settexte();
  void layoutControls();
  GraphicButton* makeButton(const char* name, const char* icon);
  void ShowPlayPictures(bool playingNow);
  void SetSearchGeometry(bool searchView);
  void SetDriveTooltip(int index);
  void SelectDriveOf(int index, const QString& folder);
  QString FolderOfPane(int index) const;
  void ShowTagEditor();

  QLabel* background_;
  cTooltip* tooltips_;
  bool closing_ = false;
  bool sliderHandled_ = false;
  bool firstRightClick_ = true;
  int lastRightClick_ = -1;
  bool keysStopped_ = false;
  frmMP3info* quality_ = nullptr;
  frmMP3tag* tags_ = nullptr;
  std::unique_ptr<QtFileOperationDialogs> fileDialogs_;
};

}  // namespace velmora

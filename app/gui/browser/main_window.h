// MainWindow: the two panes (source WAV files on the left, target MP3 files on the right),
// the playback controls, the command buttons and the file commands. The rules live in
// BrowserSession, PaneCommands and BatchConversion (core) and in Playback; this class builds
// the widgets and wires them to those parts. Widgets are private: tests find them by object
// name (sourceFileList, targetFileList, convertButton, positionSlider, ...).
#pragma once

#include "core/browser/browser_session.h"
#include "core/browser/file_operation.h"
#include "core/browser/pane_commands.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;

namespace velmora {

class GraphicButton;
class Playback;
class PictureSlider;
class QtFileOperationDialogs;
class QualityDialog;
class TagEditorDialog;
class ToolTipGroup;

class MainWindow : public QWidget, private PaneCommandsWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // ---- state the commands work on ----
  const BrowserSession& session() const { return session_; }
  PaneCommands& commands() { return *commands_; }
  FileOperation& fileOperation() { return fileOperation_; }
  Playback& playback() { return *playback_; }
  const QTimer& rescanTimer() const { return rescanTimer_; }

  // ---- commands ----
  // The active pane's current entry as a full path (search results are full paths).
  QString activeFileName();
  // True when the active entry is an existing file; otherwise a message (vanished file).
  bool fileAvailable();
  void refreshFiles(int index);
  // Folder change of a pane: false when the folder cannot be opened (the pane stays).
  bool showFolder(int index, const QString& folder);
  // Drive change of a pane to the drive list entry `entryIndex` (-1: the current one).
  void changeDrive(int index, int entryIndex);
  void selectAllFiles();
  void toggleSearchResults();
  // Back to the folder view when search results are shown (they stay for the switch button).
  void leaveSearchView();
  // The parent folder in the pane that has the keyboard focus (else the active pane).
  void showParentFolder();
  // Enters the search view with full paths (what the music search does).
  void showSearchResults(const QStringList& paths);
  void play();
  void stop();
  void copySelection();
  void cutSelection();
  void paste();
  void copySelectionToTarget();
  void deleteSelection();
  // The one entry of a conversion: the source pane's selection, or `dropped` files.
  void startConversion(const QStringList& dropped = {});
  // Leaves the program the orderly way (asks first).
  void closeProgram();
  // One tick of the rescan timer (the timer calls it every second).
  void rescanTick();
  // Handles a key as the window's keyboard table does; true when it was consumed.
  bool handleKey(QKeyEvent* event);
  // What a mouse press in a file list does (left or right button).
  void onFileListPressed(int index, Qt::MouseButton button, const QPoint& pos = {});
  // True when this window is the active window of the desktop. Tests may replace it.
  void setForegroundCheck(std::function<bool()> check) { isForeground_ = std::move(check); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // PaneCommandsWindow
  void showMessage(const QString& text) override;
  bool isPlaying() const override;
  void stopPlayback() override;
  void refreshPane(int pane) override;
  QStringList paneEntries(int pane) const override;
  void selectOnly(int pane, int row) override;

  // Construction, in the order the constructor runs them.
  void buildPanes();
  void buildButtons();
  void buildSliders();
  void layoutControls();
  void applyTexts();
  void restoreFolders();
  void setTabOrderOfControls();
  // Marks the active file list (Tag, Delete and Ctrl+A act on it).
  void markActivePane();
  void showPanePath(int index);

  GraphicButton* makeButton(const char* name, const char* icon);
  void showPlayPictures(bool playingNow);
  void setSearchGeometry(bool searchView);
  void setDriveTooltip(int index);
  void selectDriveOf(int index, const QString& folder);
  // Shows the source pane's folder or its search results as the session says.
  void showSourceView();
  QStringList selectedEntries(int pane) const;
  PaneSelection selectionOf(int pane) const;
  void showQualityDialog();
  void showTagEditor();
  void searchButtonPressed();
  void showProperties();
  QualityDialog* qualityDialog();
  TagEditorDialog* tagEditor();

  BrowserSession session_;
  std::array<int, 2> listTop_{};
  std::array<int, 2> listHeight_{};
  std::function<bool()> isForeground_;

  FileOperation fileOperation_;
  std::unique_ptr<QtFileOperationDialogs> fileDialogs_;
  std::unique_ptr<PaneCommands> commands_;

  // Widgets.
  QLabel* background_ = nullptr;
  std::array<QComboBox*, 2> driveLists_{};
  std::array<QListWidget*, 2> folderLists_{};
  std::array<QListWidget*, 2> fileLists_{};
  std::array<QLabel*, 2> captions_{};
  std::array<QLabel*, 2> pathLabels_{};
  QSize baseSize_;
  GraphicButton* qualityButton_ = nullptr;
  GraphicButton* convertButton_ = nullptr;
  GraphicButton* propertiesButton_ = nullptr;
  GraphicButton* tagButton_ = nullptr;
  GraphicButton* playButton_ = nullptr;
  GraphicButton* stopButton_ = nullptr;
  GraphicButton* searchButton_ = nullptr;
  GraphicButton* deleteButton_ = nullptr;
  GraphicButton* switchViewButton_ = nullptr;
  GraphicButton* helpButton_ = nullptr;
  GraphicButton* exitButton_ = nullptr;
  PictureSlider* volumeSlider_ = nullptr;
  PictureSlider* positionSlider_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QLabel* logo_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QAction* playAction_ = nullptr;
  ToolTipGroup* tooltips_ = nullptr;
  Playback* playback_ = nullptr;
  QTimer rescanTimer_;

  bool closing_ = false;
  bool firstRightClick_ = true;
  int lastRightClick_ = -1;
  bool keysStopped_ = false;
  QualityDialog* quality_ = nullptr;
  TagEditorDialog* tags_ = nullptr;
};

}  // namespace velmora

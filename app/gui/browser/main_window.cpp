// The main window: construction and looks, the panes (the active entry, folders, drives,
// the search view), playback, the file commands, the conversion entry, keys and the end.
// What these do lives in BrowserSession and PaneCommands; here they meet the widgets.
#include "gui/browser/main_window.h"

#include "core/browser/drives.h"
#include "core/browser/paths.h"
#include "core/convert/batch_conversion.h"
#include "core/convert/mp3codec_encoder.h"
#include "core/shell/log.h"
#include "core/shell/program_paths.h"
#include "core/shell/settings.h"
#include "core/shell/texts.h"
#include "gui/browser/file_operation_dialogs.h"
#include "gui/browser/folder_chooser_dialog.h"
#include "gui/browser/master_volume.h"
#include "gui/browser/pane_list.h"
#include "gui/browser/playback.h"
#include "gui/controls/graphic_button.h"
#include "gui/controls/picture_slider.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/convert/conversion_glue.h"
#include "gui/convert/conversion_progress_dialog.h"
#include "gui/convert/quality_dialog.h"
#include "gui/shell/about.h"
#include "gui/shell/artwork.h"
#include "gui/shell/help.h"
#include "gui/shell/message_dialog.h"
#include "gui/shell/shutdown.h"
#include "gui/shell/theme.h"
#include "gui/shell/window_layout.h"
#include "gui/shell/window_texts.h"
#include "gui/properties/properties_dialog.h"
#include "gui/search/music_search_dialog.h"
#include "gui/tags/tag_editor_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QResizeEvent>
#include <QStyle>
#include <QThread>

#include <algorithm>

namespace velmora {
namespace {

// Added to the background picture's size to give the smallest window size, and taken off again in
// layoutControls for the picture area. A picture of 800 by 540 gives a base size of 806 by 546.
constexpr int kMargin = 6;  // 90 twips
// The key the table calls "OEM key 5" (backslash on a US layout, "^" on a German one).
constexpr int kOemKey5[2] = {Qt::Key_Backslash, Qt::Key_AsciiCircum};
// Prefixes for the object names of each pane's widgets. Index 0 is the source pane and index 1 the
// target pane, so the names come out as "sourceDriveList", "targetFileList" and so on.
const char* const kPaneNames[2] = {"source", "target"};

// The panes' lists in the dark look; the active file list (the one Tag, Delete and Ctrl+A
// act on) has a frame in the accent colour, which the keyboard focus's frame covers.
QString PaneListStyleSheet() {
  // The two added rules have equal specificity, so the later :focus rule wins on a list that is
  // both active and focused. The [active] selector only takes effect again after markActivePane
  // re-polishes the list.
  return theme::ListStyleSheet() +
         QStringLiteral("QListWidget[active=\"true\"] { border: 2px solid %1; }"
                        "QListWidget:focus { border: 2px solid %2; }")
             .arg(theme::kAccent.name(), theme::kAmber.name());
}

// The message title is text 0, the same text the window uses as its title.
void ShowOk(const QString& text) { ShowMessage(text, kStyleOk, LoadText(0)); }

// The main window as the batch conversion sees it.
class WindowPort : public ConversionWindow {
 public:
  // Adapts the main window to the interface the batch conversion drives. It holds plain pointers
  // and lives on the stack of startConversion only for the length of one run. The selected
  // callback is asked each time, so it reports the selection as it is at that moment.
  WindowPort(MainWindow* w, QTimer* rescan, std::function<QStringList()> selected)
      : w_(w), rescan_(rescan), selected_(std::move(selected)) {}
  // Reads the target folder that the pane commands captured at the last file-list press. The
  // pane's present folder can differ from it, and that is what TargetPaneFolder returns.
  QString CapturedTargetFolder() const override { return w_->commands().targetFolder(); }
  QString TargetPaneFolder() const override { return w_->session().pane(kTargetPane).folder(); }
  QStringList SelectedSourcePaths() const override { return selected_(); }
  bool IsPlaying() const override { return w_->playback().isPlaying(); }
  void StopPlayback() override { w_->stop(); }
  // Starting the timer again restarts its full one-second interval.
  void SetRescanTimer(bool on) override {
    if (on) rescan_->start();
    else rescan_->stop();
  }
  // Only Hourglass gives the wait cursor; every other pointer value gives the arrow.
  void SetPointer(ConversionPointer pointer) override {
    w_->setCursor(pointer == ConversionPointer::Hourglass ? Qt::WaitCursor : Qt::ArrowCursor);
  }
  void SetEnabled(bool enabled) override { w_->setEnabled(enabled); }
  void RefreshTargetPane() override { w_->refreshFiles(kTargetPane); }
  // The run happens on the GUI thread, so the window repaints and handles input only when the run
  // calls this.
  void ProcessEvents() override { QApplication::processEvents(); }

 private:
  MainWindow* w_;
  QTimer* rescan_;
  std::function<QStringList()> selected_;
};

// Shows the folder chooser modally. After exec returns, it moves cancelled, fullPath and
// chosenFolder from the request into the FileChoice that the conversion reads.
FileChoice ChooseWithDialog(QWidget* owner, ChooserMode mode, const QString& startFolder,
                            const QString& fileName) {
  FileChooserRequest request;
  request.startFolder = startFolder;
  request.fileName = fileName;
  FolderChooserDialog dialog(mode, request, owner);
  // A question of the run: over every window, the progress window included.
  PlaceAboveEveryWindow(&dialog);
  dialog.exec();
  FileChoice choice;
  choice.cancelled = request.cancelled;
  choice.fullPath = request.fullPath;
  choice.chosenFolder = request.chosenFolder;
  return choice;
}

}  // namespace

// The wait cursor is pushed here and popped at the end of the constructor, so it stays up while
// drives are listed and the stored folders are read.
MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainWindow"));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QPixmap picture = Picture(QStringLiteral("MAIN_BACKGROUND"));
  // deviceIndependentSize divides the pixel size by the pixmap's device pixel ratio. A picture of
  // 1600 by 1080 at ratio 2 therefore lays out as 800 by 540.
  const QSize size = picture.deviceIndependentSize().toSize();
  // Created first among the children, so every control made afterwards stacks above the
  // background.
  background_ = new QLabel(this);
  background_->setObjectName(QStringLiteral("background"));
  background_->setPixmap(picture);
  background_->setGeometry(0, 0, size.width(), size.height());

  // The dialogs must be handed to fileOperation_ before any command uses it. commands_ keeps
  // fileOperation_ and this window as its PaneCommandsWindow, so both must outlive it.
  fileDialogs_ = std::make_unique<QtFileOperationDialogs>(this);
  fileOperation_.setDialogs(fileDialogs_.get());
  commands_ = std::make_unique<PaneCommands>(fileOperation_, static_cast<PaneCommandsWindow&>(*this));
  // A drive just inserted (a disc closing, a stick being mounted) gets half a second to
  // come up before it counts as empty.
  session_.setDriveWait([] { QThread::msleep(500); });

  // The order matters. buildButtons connects the file lists made by buildPanes, and restoreFolders
  // later needs the playback object and sliders made by buildSliders.
  buildPanes();
  buildButtons();
  buildSliders();

  // Each second rescanTick asks the session which panes need a new listing.
  rescanTimer_.setInterval(1000);
  connect(&rescanTimer_, &QTimer::timeout, this, &MainWindow::rescanTick);

  // Today's size is the smallest; the window grows (panes and lists with it) and is
  // remembered at the end.
  baseSize_ = QSize(size.width() + kMargin, size.height() + kMargin);
  // baseSize_ must be set before layoutControls; while it is empty, resizeEvent skips the layout.
  // layoutControls is then called directly so every control has its place before the window is
  // first shown.
  setMinimumSize(baseSize_);
  resize(baseSize_);
  layoutControls();
  PaintBackground(this);
  AdjustForLargeFonts(this);
  const AppSettings& stored = Settings();
  // A stored size counts only when both sides are positive, and it never goes below the minimum. A
  // stored 700 by 900 against a minimum of 806 by 546 becomes 806 by 900.
  if (stored.mainWindowWidth > 0 && stored.mainWindowHeight > 0)
    resize(QSize(stored.mainWindowWidth, stored.mainWindowHeight).expandedTo(minimumSize()));
  CenterForm(this);
  setWindowTitle(LoadText(0));
  setWindowIcon(QIcon(ProgramIcon(64)));
  applyTexts();
  logo_->setPixmap(Picture(QStringLiteral("LOGO_MAINSCREEN")));

  // Needs the drive, folder and file lists and the playback object to exist. After it, the tab
  // order and the active-pane frame are set on the filled lists.
  restoreFolders();
  setTabOrderOfControls();
  markActivePane();
  // Other parts of the program read the two panes' folders and drives through this callback. It
  // captures this, so the destructor removes it first.
  SetPaneFolderProvider([this] {
    const FilePane& source = session_.pane(kSourcePane);
    const FilePane& target = session_.pane(kTargetPane);
    return PaneFolders{source.folder(), target.folder(), source.drive(), target.drive()};
  });
  // Started only after the folders are restored, so the first tick already finds listed panes.
  rescanTimer_.start();
  QApplication::restoreOverrideCursor();
}

// The folder provider is cleared and the timer stopped before members go, so neither can call back
// into a half-destroyed window.
MainWindow::~MainWindow() {
  SetPaneFolderProvider({});
  rescanTimer_.stop();
  // The player goes with the window that used it.
  ReleasePlaybackDevice();
}

// Builds both panes the same way. Each file list knows its pane index, sends key presses to
// handleKey and sends mouse presses to onFileListPressed with that index.
void MainWindow::buildPanes() {
  for (int i = 0; i < 2; ++i) {
    const QString name = QLatin1String(kPaneNames[i]);
    driveLists_[i] = new QComboBox(this);
    driveLists_[i]->setObjectName(name + QStringLiteral("DriveList"));
    folderLists_[i] = new QListWidget(this);
    folderLists_[i]->setObjectName(name + QStringLiteral("FolderList"));
    auto* list = new PaneList(i, this);
    list->onKey = [this](QKeyEvent* event) { return handleKey(event); };
    list->onPress = [this, i](Qt::MouseButton button, const QPoint& pos) {
      onFileListPressed(i, button, pos);
    };
    fileLists_[i] = list;
    list->setObjectName(name + QStringLiteral("FileList"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    list->setFont(font);
    // The drive box, folder list and file list of a pane share one style sheet. Only the
    // QListWidget rules for active and focus can match the lists, not the combo box.
    for (QWidget* w : {static_cast<QWidget*>(driveLists_[i]), static_cast<QWidget*>(folderLists_[i]),
                       static_cast<QWidget*>(list)})
      w->setStyleSheet(PaneListStyleSheet());
    // The drive and folder lists get the shortcut table through eventFilter. The file lists get it
    // through their onKey callback.
    driveLists_[i]->installEventFilter(this);
    folderLists_[i]->installEventFilter(this);
    // The entry text is appended to the pane folder with nothing in between. The folder text must
    // therefore end in its separator: "/music/" and "rock" give "/music/rock".
    connect(folderLists_[i], &QListWidget::itemDoubleClicked, this, [this, i](QListWidgetItem* item) {
      const QString entry = item->text();
      showFolder(i, session_.pane(i).folder() + entry);
    });
    // activated fires only on a choice by the user. The setCurrentIndex calls in selectDriveOf and
    // changeDrive therefore do not start another drive change.
    connect(driveLists_[i], &QComboBox::activated, this, [this, i](int index) { changeDrive(i, index); });
    captions_[i] = new QLabel(this);
    captions_[i]->setObjectName(name + QStringLiteral("Caption"));
    captions_[i]->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::kAmber.name()));
    pathLabels_[i] = new QLabel(this);
    pathLabels_[i]->setObjectName(name + QStringLiteral("PathLabel"));
    pathLabels_[i]->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kMutedText.name()));
    pathLabels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    driveLists_[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  // Only the target list takes drops. The dropped paths go straight to a conversion instead of the
  // selection.
  fileLists_[1]->setAcceptDrops(true);
  static_cast<PaneList*>(fileLists_[1])->onDrop = [this](const QStringList& paths) {
    startConversion(paths);
  };

  // The logo has no click signal of its own; eventFilter opens the About dialog when a mouse
  // button is released over it.
  logo_ = new QLabel(this);
  logo_->setObjectName(QStringLiteral("logo"));
  logo_->setProperty("pictureBox", true);
  logo_->setCursor(Qt::PointingHandCursor);
  logo_->installEventFilter(this);

  // The context menu of the file lists. Its single play action is enabled or disabled at each
  // right click in onFileListPressed.
  fileMenu_ = new QMenu(this);
  fileMenu_->setObjectName(QStringLiteral("fileMenu"));
  playAction_ = fileMenu_->addAction(QString());
  playAction_->setObjectName(QStringLiteral("playAction"));
  connect(playAction_, &QAction::triggered, this, &MainWindow::play);
}

void MainWindow::buildButtons() {
  // Each button is 40 by 40 and takes its three pictures from the named set. layoutControls gives
  // them their places.
  qualityButton_ = makeButton("qualityButton", "QUALITY");
  convertButton_ = makeButton("convertButton", "CONVERT");
  propertiesButton_ = makeButton("propertiesButton", "PROPERTIES");
  tagButton_ = makeButton("tagButton", "TAG");
  playButton_ = makeButton("playButton", "PLAY");
  stopButton_ = makeButton("stopButton", "STOP");
  // Called right after the play button exists, so it starts out with the "not playing" pictures.
  showPlayPictures(false);
  searchButton_ = makeButton("searchButton", "SEARCH");
  deleteButton_ = makeButton("deleteButton", "DELETE");
  switchViewButton_ = makeButton("switchViewButton", "SWITCH");
  helpButton_ = makeButton("helpButton", "HELP");
  exitButton_ = makeButton("exitButton", "EXIT");
  // Stays disabled until a search has produced results to switch to.
  switchViewButton_->setEnabled(false);
  connect(helpButton_, &GraphicButton::clicked, this, [] { ShowHelp(); });
  connect(exitButton_, &GraphicButton::clicked, this, &MainWindow::closeProgram);
  connect(playButton_, &GraphicButton::clicked, this, &MainWindow::play);
  connect(stopButton_, &GraphicButton::clicked, this, &MainWindow::stop);
  connect(deleteButton_, &GraphicButton::clicked, this, &MainWindow::deleteSelection);
  connect(switchViewButton_, &GraphicButton::clicked, this, &MainWindow::toggleSearchResults);
  connect(qualityButton_, &GraphicButton::clicked, this, &MainWindow::showQualityDialog);
  connect(convertButton_, &GraphicButton::clicked, this, [this] { startConversion(); });
  connect(tagButton_, &GraphicButton::clicked, this, &MainWindow::showTagEditor);
  connect(searchButton_, &GraphicButton::clicked, this, &MainWindow::searchButtonPressed);
  connect(propertiesButton_, &GraphicButton::clicked, this, &MainWindow::showProperties);
  // A double click in either file list acts as a click on the properties button. The folder lists
  // have their own double-click handler that opens the folder.
  for (QListWidget* list : fileLists_)
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { propertiesButton_->click(); });
}

void MainWindow::buildSliders() {
  volumeSlider_ = new PictureSlider(this);
  volumeSlider_->setObjectName(QStringLiteral("volumeSlider"));
  positionSlider_ = new PictureSlider(this);
  positionSlider_->setObjectName(QStringLiteral("positionSlider"));
  for (PictureSlider* s : {volumeSlider_, positionSlider_}) {
    s->setOrientation(Qt::Horizontal);
    s->setTrackPixmap(Picture(QStringLiteral("SLIDER_TRACK")));
    s->setKnobPixmap(Picture(QStringLiteral("SLIDER_KNOB")));
    s->setKnobCursor(QCursor(Qt::OpenHandCursor));
    s->setPressedCursor(QCursor(Qt::ClosedHandCursor));
    s->setDisabledCursor(QCursor(Qt::ForbiddenCursor));
    s->setInteractive(true);
  }
  // The slider covers the mixer's whole master-volume range of 0 to 65535, so its value goes to
  // the mixer unscaled.
  volumeSlider_->setMaximum(65535);
  // Only a drag of the knob sets the volume; a glide after a click on the track does not.
  connect(volumeSlider_, &PictureSlider::sliderMoved, this, [](int value) {
    // Without a master-volume object the slider moves but changes nothing.
    if (ProgramMasterVolume()) ProgramMasterVolume()->setVolume(static_cast<uint32_t>(value));
  });
  positionLabel_ = new QLabel(this);
  positionLabel_->setObjectName(QStringLiteral("positionLabel"));
  positionLabel_->setStyleSheet(
      QStringLiteral("color: %1; font: bold 13px 'DejaVu Sans Mono';").arg(theme::kText.name()));
  // The playback object drives the position slider and the time label itself. This window only
  // swaps the play button pictures when playing starts or stops.
  playback_ = new Playback(positionSlider_, positionLabel_, this);
  connect(playback_, &Playback::playingChanged, this, &MainWindow::showPlayPictures);
}

void MainWindow::restoreFolders() {
  // From here on a failing step is passed over; a pane that cannot open its stored
  // folder opens the user's home folder.
  const AppSettings& settings = Settings();
  // Both panes get the same drive entries; empty entries are left out.
  const QStringList drives = ListDrives();
  for (int i = 0; i < 2; ++i) {
    for (const QString& entry : drives)
      if (!entry.isEmpty()) driveLists_[i]->addItem(entry);
    ShowDropDownEntriesWhole(driveLists_[i]);
    const QString drive = i == 0 ? settings.lastSourceDrive : settings.lastTargetDrive;
    // A stored drive matches the first entry that begins with it, so entries may carry more text
    // after the drive. No stored drive, or no match, selects the first entry.
    const int at = drive.isEmpty() ? -1 : driveLists_[i]->findText(drive, Qt::MatchStartsWith);
    driveLists_[i]->setCurrentIndex(at >= 0 ? at : 0);
    const QString folder = i == 0 ? settings.lastSourceFolder : settings.lastTargetFolder;
    // The checks short-circuit. An empty or missing folder never reaches showFolder, and a
    // showFolder that fails also falls back to the home folder.
    if (folder.isEmpty() || !DirectoryExists(folder) || !showFolder(i, folder))
      showFolder(i, UserHomeFolder());
  }
  WriteLog(QStringLiteral("Init_Hauptform"), QStringLiteral("vor Stopfile"));
  // A left press makes the source pane active and captures both folders for the pane commands. It
  // returns before the right-click part, so no menu opens.
  onFileListPressed(kSourcePane, Qt::LeftButton);
  // The slider starts at the mixer's present volume; 65535 fits an int, so the cast keeps the
  // value.
  if (ProgramMasterVolume()) volumeSlider_->setValue(static_cast<int32_t>(ProgramMasterVolume()->volume()));
  stop();
  onFileListPressed(kSourcePane, Qt::LeftButton);
  // Done once the drives are selected, since the tooltip names the volume of the selected entry.
  for (int i = 0; i < 2; ++i) setDriveTooltip(i);
  positionLabel_->setText(QStringLiteral("00:00"));
}

GraphicButton* MainWindow::makeButton(const char* name, const char* icon) {
  auto* button = new GraphicButton(this);
  button->setObjectName(QLatin1String(name));
  const ButtonPictures pictures = ButtonPicturesFor(QLatin1String(icon));
  button->setNormalPixmap(pictures.normal);
  button->setHoverPixmap(pictures.over);
  button->setPressedPixmap(pictures.pushed);
  button->setHoverCursor(QCursor(Qt::PointingHandCursor));
  button->setDisabledCursor(QCursor(Qt::ForbiddenCursor));
  button->resize(40, 40);
  return button;
}

// While playing, the resting picture is the pressed one and hovering shows the unpressed one. The
// playPictures property records which set is showing, as PRESSED or UNPRESSED.
void MainWindow::showPlayPictures(bool playingNow) {
  const QPixmap pressed = Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_PRESSED"));
  const QPixmap unpressed = Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_UNPRESSED"));
  const QPixmap move = Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_MOVE"));
  playButton_->setNormalPixmap(playingNow ? pressed : unpressed);
  playButton_->setHoverPixmap(playingNow ? unpressed : move);
  playButton_->setPressedPixmap(pressed);
  playButton_->setProperty("playPictures", playingNow ? QStringLiteral("PRESSED")
                                                      : QStringLiteral("UNPRESSED"));
}

void MainWindow::layoutControls() {
  // At the smallest size every control has its fixed place; a larger window widens the
  // panes, lengthens the file lists and moves the bottom strip and the top-right buttons.
  const int dx = std::max(0, width() - baseSize_.width());
  // Growth below the base size counts as zero. With a base of 806 by 546 and a window of 906 by
  // 646, dx and dy are both 100: each pane is 398 wide, the target pane starts at x 478, the file
  // lists are 292 high and the conversion buttons sit at x 660, 716, 772 and 828.
  const int dy = std::max(0, height() - baseSize_.height());
  const QSize pictureSize = size() - QSize(kMargin, kMargin);
  background_->setGeometry(QRect(QPoint(0, 0), pictureSize));
  // At the base size the stored picture is shown as it is. Any larger size asks for a picture
  // built to the new size.
  background_->setPixmap(dx == 0 && dy == 0 ? Picture(QStringLiteral("MAIN_BACKGROUND"))
                                            : MainBackgroundPicture(pictureSize));
  logo_->setGeometry(14, 8, 240, 64);
  const int paneWidth = 348 + dx / 2;
  const int paneX[2] = {24, 428 + dx / 2};
  for (int i = 0; i < 2; ++i) {
    driveLists_[i]->setGeometry(paneX[i], 110, paneWidth, 24);
    folderLists_[i]->setGeometry(paneX[i], 140, paneWidth, 120);
    fileLists_[i]->setGeometry(paneX[i], 268, paneWidth, 192 + dy);
    captions_[i]->setGeometry(paneX[i], 86, 120, 20);
    pathLabels_[i]->setGeometry(paneX[i] + 120, 86, paneWidth - 120, 20);
    // Called after the label has its width, because the elided path depends on it.
    showPanePath(i);
  }
  // The source file list in the folder view, and in the search view (from the drive list
  // down, over the drive and folder lists).
  listTop_[0] = 268;
  listHeight_[0] = 192 + dy;
  listTop_[1] = 110;
  listHeight_[1] = 268 + 192 + dy - 110;
  // A resize while search results are shown would otherwise put the source list back in its
  // folder-view place.
  if (session_.showsSearchResults()) setSearchGeometry(true);
  // Conversion commands top right, playback and the rest in the bottom strip.
  const std::array<GraphicButton*, 4> conversion{qualityButton_, convertButton_, propertiesButton_,
                                                 tagButton_};
  for (int i = 0; i < 4; ++i) conversion[i]->move(560 + dx + i * 56, 20);
  helpButton_->move(500 + dx, 20);
  playButton_->move(24, 495 + dy);
  stopButton_->move(70, 495 + dy);
  positionSlider_->move(124, 506 + dy);
  positionLabel_->setGeometry(332, 504 + dy, 60, 22);
  volumeSlider_->move(400, 506 + dy);
  searchButton_->move(602 + dx, 495 + dy);
  switchViewButton_->move(648 + dx, 495 + dy);
  deleteButton_->move(694 + dx, 495 + dy);
  exitButton_->move(746 + dx, 495 + dy);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resize events that arrive before the constructor sets baseSize_ would lay out against an empty
  // base, so they are skipped.
  if (baseSize_.isEmpty()) return;
  layoutControls();
  // Only a visible window in its normal state is remembered, so a maximized or full-screen size is
  // never stored as the window size.
  if (isVisible() && !isMaximized() && !isFullScreen()) {
    Settings().mainWindowWidth = width();
    Settings().mainWindowHeight = height();
  }
}

void MainWindow::showPanePath(int index) {
  QLabel* label = pathLabels_[index];
  // The header says what the list shows: the folder, or the number of search results.
  const QString path = session_.listsFullPaths(index)
                           ? LoadText(26005) + u' ' + QString::number(fileLists_[index]->count())
                           : session_.pane(index).folder();
  label->setToolTip(path);
  // The tooltip holds the full text; the label shows it shortened in the middle to fit its width.
  label->setText(label->fontMetrics().elidedText(path, Qt::ElideMiddle, label->width()));
}

void MainWindow::setTabOrderOfControls() {
  // Source pane, target pane, the conversion commands, then the bottom strip, left to right.
  QList<QWidget*> order;
  for (int i = 0; i < 2; ++i) order << driveLists_[i] << folderLists_[i] << fileLists_[i];
  order << helpButton_ << qualityButton_ << convertButton_ << propertiesButton_ << tagButton_
        << playButton_ << stopButton_ << searchButton_ << switchViewButton_ << deleteButton_
        << exitButton_;
  // Each widget is chained to the next, giving the order of the list above.
  for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void MainWindow::markActivePane() {
  for (int i = 0; i < 2; ++i) {
    const bool active = i == session_.activePane();
    // Skips a list whose active property is already set to the right value. On the first call the
    // property is invalid, so both lists get it and are polished.
    if (fileLists_[i]->property("active").toBool() == active && fileLists_[i]->property("active").isValid())
      continue;
    fileLists_[i]->setProperty("active", active);
    // Style sheet selectors on dynamic properties are only re-evaluated when the widget is
    // unpolished and polished again.
    fileLists_[i]->style()->unpolish(fileLists_[i]);
    fileLists_[i]->style()->polish(fileLists_[i]);
  }
}

void MainWindow::applyTexts() {
  // Clears the texts of all controls first; the pane widgets then get their texts by pane, with
  // the text number offset by the pane index.
  BlankControlTexts(this);
  captions_[0]->setText(LoadText(25203));
  captions_[1]->setText(LoadText(25204));
  for (int i = 0; i < 2; ++i) {
    driveLists_[i]->setToolTip(LoadText(25408 + i));
    folderLists_[i]->setToolTip(LoadText(25410 + i));
    fileLists_[i]->setToolTip(LoadText(25412 + i));
  }
  volumeSlider_->setToolTipText(LoadText(25414));
  positionSlider_->setToolTipText(LoadText(25415));
  logo_->setToolTip(LoadText(409));
  playAction_->setText(LoadText(25207));
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);
  const std::pair<GraphicButton*, int> tips[] = {
      {qualityButton_, 25426}, {convertButton_, 25427}, {propertiesButton_, 25428},
      {tagButton_, 25429},     {playButton_, 25404},    {stopButton_, 25405},
      {searchButton_, 25406},  {deleteButton_, 25425},  {switchViewButton_, 25401},
      {exitButton_, 14},       {helpButton_, 1}};
  // The buttons carry neither text nor their own tooltip; their tips come only from the tooltip
  // group.
  for (const auto& [button, text] : tips) {
    button->setText(QString());
    button->setToolTipText(QString());
    tooltips_->addTool(button, LoadText(text));
  }
  setWindowTitle(LoadText(0));
}

// Made on first use and parented to the window. The same dialog, with its settings, is reused
// until the window goes.
QualityDialog* MainWindow::qualityDialog() {
  if (!quality_) {
    quality_ = new QualityDialog(this);
  }
  return quality_;
}

TagEditorDialog* MainWindow::tagEditor() {
  if (!tags_) {
    tags_ = new TagEditorDialog(this);
  }
  return tags_;
}

void MainWindow::showQualityDialog() { qualityDialog()->exec(); }

void MainWindow::showTagEditor() {
  // Nothing happens when the source list has no selection, or when the active file's extension is
  // not mp3 in any letter case.
  if (fileLists_[0]->selectedItems().isEmpty()) return;
  const QString file = activeFileName();
  if (ExtensionOf(file).compare(QStringLiteral("mp3"), Qt::CaseInsensitive) != 0) return;
  tagEditor()->preFill(FileNameOf(file));
  tagEditor()->exec();
}

// ---- the active entry ----

QString MainWindow::activeFileName() {
  const int active = session_.activePane();
  WriteLog(QStringLiteral("GetActiveFileName"), QStringLiteral("BoxIndex->%1").arg(active));
  // The list of the active pane; the active pane itself is set by the last file-list press.
  QListWidget* list = fileLists_[active];
  // A folder list without a current entry starts at its first one.
  if (!session_.listsFullPaths(active) && list->count() > 0 && list->currentRow() < 0)
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  // Without a current item, an empty name is passed and the session builds the path from it.
  const QString result = session_.entryPath(active, list->currentItem() ? list->currentItem()->text() : QString());
  WriteLog(QStringLiteral("GetActiveFileName"), result);
  return result;
}

bool MainWindow::fileAvailable() {
  WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("Getting active filename"));
  // Only Available returns true. Vanished also tells the user the file is gone, and any other
  // outcome fails silently.
  const BrowserSession::Availability found = session_.checkAvailable(activeFileName());
  WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("Result sFileName=") + session_.activeFile());
  if (found == BrowserSession::Availability::Available) {
    WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("exist active sel. file:") + session_.activeFile());
    return true;
  }
  if (found == BrowserSession::Availability::Vanished) ShowOk(session_.vanishedMessage());
  return false;
}

void MainWindow::onFileListPressed(int index, Qt::MouseButton button, const QPoint& pos) {
  QListWidget* list = fileLists_[index];
  const QList<QListWidgetItem*> sel = list->selectedItems();
  // The tooltip shows the entry when exactly one is selected, and the pane's general tooltip
  // otherwise.
  list->setToolTip(sel.size() == 1 ? sel.first()->text() : LoadText(25412 + index));
  // The press makes this pane active in the session before the frame is redrawn and the folders
  // are captured.
  session_.pressFileList(index, list->count(), list->currentRow());
  markActivePane();
  const QString& source = session_.pane(kSourcePane).folder();
  const QString& target = session_.pane(kTargetPane).folder();
  WriteLog(QStringLiteral("FileBox_MouseDown"), QStringLiteral("Catch path :") + source +
                                                    QStringLiteral(" <-> ") + target);
  // Every press, left or right, captures the two folders that the file commands work with later.
  commands_->captureFolders(source, target);
  if (button != Qt::RightButton) return;
  // A right click below the last entry counts as a click on row 0 here, and later rows are clamped
  // to the last entry.
  int row = list->indexAt(pos).row();
  if (row < 0) row = 0;
  WriteLog(QStringLiteral("FileBox_MouseDown"), QStringLiteral("Got new Index FileListBox:%1").arg(row));
  if (list->count() > 0) {
    // lastRightClick_ holds a row that only a right click selected. The next right click deselects
    // it, so a menu on row 3 and then on row 5 leaves only row 5 selected. A row that was already
    // selected sets it to -1 and stays selected. The very first right click never deselects.
    if (lastRightClick_ >= 0 && lastRightClick_ < list->count()) {
      list->setCurrentRow(lastRightClick_, QItemSelectionModel::NoUpdate);
      if (!firstRightClick_) list->item(lastRightClick_)->setSelected(false);
    }
    firstRightClick_ = false;
    row = std::min(row, list->count() - 1);
    lastRightClick_ = list->item(row)->isSelected() ? -1 : row;
    list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    list->item(row)->setSelected(true);
  }
  const bool available = fileAvailable();
  // Play is offered only for an existing file that is not the one already playing.
  playAction_->setEnabled(available &&
                          !(playback_->isPlaying() && session_.activeFile() == playback_->playingFile()));
  WriteLog(QStringLiteral("FileBox_MouseDown"), QStringLiteral("Show poup:") + session_.activeFile());
  // The position is in viewport coordinates, so it is mapped from the viewport to the screen.
  fileMenu_->popup(list->viewport()->mapToGlobal(pos));
}

void MainWindow::selectAllFiles() {
  QListWidget* list = fileLists_[session_.activePane()];
  // Keys pressed while the list is being selected are dropped, as they always were.
  keysStopped_ = true;
  // While keysStopped_ is set, handleKey consumes every key it is given.
  list->selectAll();
  keysStopped_ = false;
  QApplication::processEvents();
}

// ---- folders, drives, listings ----

void MainWindow::refreshFiles(int index) {
  // The session can refuse a new listing, and then the list is left as it is.
  if (!session_.mayRelist(index)) return;
  const FilePane& pane = session_.pane(index);
  QListWidget* list = fileLists_[index];
  QStringList selected;
  for (const QListWidgetItem* item : list->selectedItems()) selected.append(item->text());
  const QString current = list->currentItem() ? list->currentItem()->text() : QString();
  // The new listing is built from the entries selected now and the current entry. keptRows names
  // the rows to select again and currentRow the row to make current.
  const FilePane::Listing listing = pane.relist(selected, current);
  list->clear();
  list->addItems(listing.names);
  // After a new listing, the file operation's stored sources or targets for that pane are cleared.
  if (index == kSourcePane) fileOperation_.clearSources();
  else fileOperation_.clearTargets();
  for (int row : listing.keptRows) list->item(row)->setSelected(true);
  // Focus and the current row are only set on a visible list with entries. If no selection was
  // kept, the current entry becomes the selected one.
  if (list->count() > 0 && list->isVisible()) {
    list->setFocus();
    if (listing.currentRow >= 0) {
      list->setCurrentRow(listing.currentRow, QItemSelectionModel::NoUpdate);
      if (listing.keptRows.isEmpty()) list->item(listing.currentRow)->setSelected(true);
    }
  }
  FitHorizontalExtent(fileLists_[0]);
  FitHorizontalExtent(fileLists_[1]);
}

bool MainWindow::showFolder(int index, const QString& folder) {
  WriteLog(QStringLiteral("Diroctory_Change"), QStringLiteral("Index = %1").arg(index));
  // Only the outcome Opened fills the panes, and restoreFolders relies on the false return for its
  // fallback. A missing drive is reported to the user; other failures are silent.
  const BrowserSession::FolderChange change = session_.openFolder(index, folder);
  if (change.outcome == BrowserSession::FolderChange::DriveMissing)
    velmora::ShowMessage(change.message, kStyleOk, change.title);
  if (change.outcome != BrowserSession::FolderChange::Opened) return false;
  WriteLog(QStringLiteral("Diroctory_Change"), QStringLiteral("Path = ") + change.folder);
  folderLists_[index]->clear();
  folderLists_[index]->addItems(session_.pane(index).subfolders());
  // Opening a folder can end the search view; the source list is then moved back before it is
  // filled.
  if (change.leftSearchView) showSourceView();
  showPanePath(index);
  selectDriveOf(index, change.folder);
  // Cleared before refreshFiles, so nothing from the old folder can be kept as selected.
  fileLists_[index]->clear();
  refreshFiles(index);
  return true;
}

void MainWindow::changeDrive(int index, int entryIndex) {
  QComboBox* drives = driveLists_[index];
  // An entryIndex below 0 keeps the current entry. A call made from code can use this to change to
  // the drive already shown.
  if (entryIndex >= 0 && entryIndex != drives->currentIndex()) drives->setCurrentIndex(entryIndex);
  setDriveTooltip(index);
  const BrowserSession::DriveChange change = session_.changeDrive(index, drives->currentText());
  // A drive that is not ready is reported. The pane then goes to the folder the session gives
  // back, and the drive list is set to match it.
  if (!change.ready) {
    ShowOk(change.message);
    selectDriveOf(index, change.folder);
    showFolder(index, change.folder);
    setDriveTooltip(index);
    return;
  }
  fileLists_[index]->clear();
  showFolder(index, change.folder);
  QApplication::processEvents();
}

void MainWindow::setDriveTooltip(int index) {
  // The root is the entry's text before its first tab, or the whole entry if it has no tab.
  const QString root = driveLists_[index]->currentText().section(u'\t', 0, 0);
  driveLists_[index]->setToolTip(LoadText(25418 + index) + QStringLiteral(": ") + VolumeLabel(root));
}

void MainWindow::selectDriveOf(int index, const QString& folder) {
  QComboBox* drives = driveLists_[index];
  QStringList entries;
  for (int i = 0; i < drives->count(); ++i) entries.append(drives->itemText(i));
  // With no matching entry, the drive list keeps what it shows.
  const int at = DriveEntryIndex(entries, folder);
  if (at >= 0) drives->setCurrentIndex(at);
}

void MainWindow::rescanTick() {
  // An isForeground_ callback, when set, decides instead of Qt's active-window state.
  const bool foreground = isForeground_ ? isForeground_() : isActiveWindow();
  const std::vector<int> panes = session_.rescanTick(foreground);
  if (panes.empty()) return;
  // All refreshes of one tick happen between LockUpdates true and false.
  LockUpdates(this, true);
  markActivePane();
  for (int pane : panes) refreshFiles(pane);
  LockUpdates(this, false);
}

// ---- search view ----

void MainWindow::setSearchGeometry(bool searchView) {
  // Index 1 is the search-view place and index 0 the folder-view place.
  const int at = searchView ? 1 : 0;
  QListWidget* list = fileLists_[kSourcePane];
  // A non-positive stored height leaves the list where it is.
  if (listHeight_[at] <= 0) return;
  list->setGeometry(list->x(), listTop_[at], list->width(), listHeight_[at]);
  // Raised so that in the search view it lies over the source drive and folder lists it covers.
  if (searchView) list->raise();
}

void MainWindow::showSourceView() {
  const bool searchView = session_.showsSearchResults();
  setSearchGeometry(searchView);
  // Only the source drive list is hidden; the raised file list covers the source folder list.
  driveLists_[kSourcePane]->setHidden(searchView);
}

void MainWindow::showSearchResults(const QStringList& paths) {
  QListWidget* list = fileLists_[kSourcePane];
  list->clear();
  list->addItems(paths);
  // The session decides whether this is a search view. The checks that follow read its decision
  // rather than the number of paths.
  session_.enterSearchResults(paths);
  showSourceView();
  showPanePath(kSourcePane);
  if (session_.showsSearchResults()) switchViewButton_->setEnabled(true);
  // An empty result (a search cancelled before it found anything) shows the folder again.
  else refreshFiles(kSourcePane);
}

void MainWindow::leaveSearchView() {
  if (session_.showsSearchResults()) toggleSearchResults();
}

void MainWindow::toggleSearchResults() {
  QListWidget* list = fileLists_[kSourcePane];
  // The session is given the entries shown now and answers with one of three things to show.
  switch (session_.toggleSearchView(paneEntries(kSourcePane))) {
    case BrowserSession::Toggle::ShowFolder:
      showSourceView();
      showPanePath(kSourcePane);
      refreshFiles(kSourcePane);
      return;
    case BrowserSession::Toggle::ShowSavedResults:
      list->clear();
      list->addItems(session_.savedSearch());
      list->setFocus();
      showSourceView();
      showPanePath(kSourcePane);
      return;
    case BrowserSession::Toggle::NothingToShow:
      // The window is disabled while the message is up and enabled again when it closes.
      setEnabled(false);
      ShowOk(LoadText(25141));
      setEnabled(true);
      return;
  }
}

void MainWindow::searchButtonPressed() {
  // The music search is modal: Qt blocks this window while it is up. Its results enter
  // the source pane's search view.
  rescanTimer_.stop();
  {
    // The dialog lives in this block, so it is destroyed before the timer runs again.
    MusicSearchDialog search(this);
    connect(&search, &MusicSearchDialog::helpRequested, this, [] { ShowHelp(); });
    connect(&search, &MusicSearchDialog::resultsReady, this, [this](const QStringList& paths) {
      showSearchResults(paths);
      FitHorizontalExtent(fileLists_[0]);
      FitHorizontalExtent(fileLists_[1]);
    });
    connect(&search, &MusicSearchDialog::nothingFound, this, [this] {
      switchViewButton_->setEnabled(false);
      leaveSearchView();
    });
    // Closed without a search: the folder is shown; the switch button brings the last
    // results back.
    connect(&search, &MusicSearchDialog::cancelled, this, &MainWindow::leaveSearchView);
    search.exec();
  }
  rescanTimer_.start();
  // The switch button is enabled only when the session is in the search view and the list actually
  // has entries.
  const bool searchView =
      session_.showsSearchResults() && fileLists_[kSourcePane]->count() > 0;
  setSearchGeometry(searchView);
  if (searchView) switchViewButton_->setEnabled(true);
}

void MainWindow::showProperties() {
  // The active file when one entry is selected, else the first selected entry; one
  // properties window at a time, shown again for another file while it is open.
  const int active = session_.activePane();
  QListWidget* list = fileLists_[active];
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) return;
  QString path = activeFileName();
  if (selected.size() > 1) {
    QListWidgetItem* first = selected.first();
    // selectedItems is not in row order, so the lowest row is looked for.
    for (QListWidgetItem* item : selected)
      if (list->row(item) < list->row(first)) first = item;
    path = session_.entryPath(active, first->text());
  }
  // The existing properties window, if any, is found among the window's children and reused.
  PropertiesDialog* properties = findChild<PropertiesDialog*>();
  if (!properties) {
    properties = new PropertiesDialog(this);
    connect(properties, &PropertiesDialog::helpRequested, this, [] { ShowHelp(); });
  }
  properties->showFile(path);
  properties->show();
  properties->raise();
}

// ---- playback ----

void MainWindow::play() {
  // Read before the count check, since activeFileName also makes row 0 current in a folder list
  // that had no current row.
  const QString file = activeFileName();
  if (fileLists_[session_.activePane()]->count() == 0) return;
  playback_->play(file);
}

void MainWindow::stop() { playback_->stop(); }

// ---- file commands ----

QStringList MainWindow::selectedEntries(int pane) const {
  QStringList entries;
  const QListWidget* list = fileLists_[pane];
  // Walks the rows, so entries come in list order, unlike selectedItems.
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->isSelected()) entries.append(list->item(row)->text());
  return entries;
}

PaneSelection MainWindow::selectionOf(int pane) const {
  // The session turns entry names into the selection a pane command works on.
  return session_.selection(pane, selectedEntries(pane));
}

void MainWindow::copySelection() { commands_->copy(selectionOf(session_.activePane())); }

void MainWindow::cutSelection() {
  const int active = session_.activePane();
  commands_->cut(selectionOf(active), session_.pane(active).folder());
}

void MainWindow::paste() { commands_->paste(); }

void MainWindow::copySelectionToTarget() {
  commands_->copyToTarget(selectionOf(kSourcePane), session_.pane(kSourcePane).folder(),
                          session_.pane(kTargetPane).folder());
}

void MainWindow::deleteSelection() {
  commands_->deleteSelection(session_.activePane(), selectionOf(kTargetPane),
                             session_.pane(kSourcePane).folder(), session_.pane(kTargetPane).folder());
}

// These serve the PaneCommandsWindow side that this window was passed as when commands_ was made.
void MainWindow::showMessage(const QString& text) { ShowOk(text); }
bool MainWindow::isPlaying() const { return playback_->isPlaying(); }
void MainWindow::stopPlayback() { stop(); }
void MainWindow::refreshPane(int pane) { refreshFiles(pane); }

QStringList MainWindow::paneEntries(int pane) const {
  QStringList entries;
  const QListWidget* list = fileLists_[pane];
  // Every entry of the pane in list order, selected or not.
  for (int row = 0; row < list->count(); ++row) entries.append(list->item(row)->text());
  return entries;
}

void MainWindow::selectOnly(int pane, int row) {
  QListWidget* list = fileLists_[pane];
  // A row outside the list deselects every entry.
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(i == row);
}

// ---- conversion ----

void MainWindow::startConversion(const QStringList& dropped) {
  // Without dropped files, the run converts the selection, so focus goes to the source list.
  if (dropped.isEmpty()) fileLists_[kSourcePane]->setFocus();
  session_.setDroppedFiles(dropped);
  // The run's helpers live on this stack frame, and both Run and ConvertDropped finish before they
  // go.
  WindowPort window(this, &rescanTimer_, [this] {
    const int active = session_.activePane();
    return session_.selectedPaths(active, selectedEntries(active));
  });
  MessageBoxDialogs dialogs([this](ChooserMode mode, const QString& folder, const QString& name) {
    return ChooseWithDialog(this, mode, folder, name);
  });
  ConversionProgressDialog progress(this);
  DialogChoices choices([this] { return qualityDialog(); }, [this] { return tagEditor(); });
  Mp3CodecEncoder encoder;
  BatchConversion run({&window, &dialogs, &progress, &choices, &encoder});
  if (dropped.isEmpty()) run.Run();
  else run.ConvertDropped(dropped);
}

// ---- keys, close ----

bool MainWindow::handleKey(QKeyEvent* event) {
  // Returning true consumes the key, so nothing else acts on it while keys are stopped.
  if (keysStopped_) return true;
  const int key = event->key();
  // The keypad flag is removed, so a keypad Enter or Delete with no other modifier matches like
  // the main keys.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_A: selectAllFiles(); return true;
      case Qt::Key_C: copySelection(); return true;
      case Qt::Key_X: cutSelection(); return true;
      case Qt::Key_V: paste(); return true;
      // Any other Ctrl key is left to the widget.
      default: return false;
    }
  }
  if (mods == Qt::AltModifier && key == Qt::Key_E) {
    closeProgram();
    return true;
  }
  switch (key) {
    case Qt::Key_Escape: closeProgram(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right: play(); return true;
    case Qt::Key_Left: stop(); return true;
    case Qt::Key_Space:
      if (playback_->isPlaying()) stop();
      else play();
      return true;
    case Qt::Key_Delete:
    case Qt::Key_F8: deleteSelection(); return true;
    case Qt::Key_F1: ShowHelp(); return true;
    case Qt::Key_F5: copySelectionToTarget(); return true;
    case Qt::Key_Backspace: showParentFolder(); return true;
    default: break;
  }
  if (key == kOemKey5[0] || key == kOemKey5[1]) {
    // Moves focus from the source file list to the target, and from anywhere else to the source.
    fileLists_[fileLists_[0]->hasFocus() ? 1 : 0]->setFocus();
    return true;
  }
  return false;
}

void MainWindow::showParentFolder() {
  // The pane holding the keyboard focus decides, and the active pane only when no pane widget is
  // focused. If both had focus, the target would win.
  int index = session_.activePane();
  for (int i = 0; i < 2; ++i) {
    for (const QWidget* w : {static_cast<QWidget*>(driveLists_[i]),
                             static_cast<QWidget*>(folderLists_[i]), static_cast<QWidget*>(fileLists_[i])})
      if (w->hasFocus()) index = i;
  }
  // Search results have no folder to go up from.
  if (session_.listsFullPaths(index)) return;
  const QString folder = session_.pane(index).folder();
  // Stops at an empty folder or a root, where there is no parent.
  if (folder.isEmpty() || QDir(folder).isRoot()) return;
  // The ".." is appended to the folder's trailing separator, and openFolder works from that path.
  showFolder(index, folder + QStringLiteral(".."));
}

void MainWindow::closeProgram() {
  stop();
  // If ShutDown returns false, the program keeps running as it was.
  if (!ShutDown(1)) return;
  rescanTimer_.stop();
  tooltips_->removeAll();
  // Lets the next closeEvent accept at once.
  closing_ = true;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event)) QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Accepted only once a shut-down has succeeded.
  if (closing_) {
    event->accept();
    return;
  }
  // Closed by the window manager: the orderly end without a question.
  event->ignore();
  // The event is always ignored here. closing_ is set only when ShutDown(0) succeeds, so a later
  // close goes through.
  if (ShutDown(0)) closing_ = true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == logo_ && event->type() == QEvent::MouseButtonRelease) {
    // The About dialog opens modally on the release, and the event goes no further.
    AboutDialog about(true, this);
    about.exec();
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched != logo_) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Lists and drive boxes keep their own arrow keys; the rest of the table applies.
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down && handleKey(key)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event) {
  // Only the loss of activation is passed on to the session.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) session_.windowDeactivated();
  QWidget::changeEvent(event);
}

}  // namespace velmora

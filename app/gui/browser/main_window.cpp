// The main window's construction, texts, keys and end. Panes, file commands and the
// conversion entry are in main_window_panes.cpp.
#include "gui/browser/main_window.h"

#include "core/browser/drives.h"
#include "core/browser/paths.h"
#include "core/frame/log.h"
#include "core/frame/program_paths.h"
#include "core/frame/settings.h"
#include "core/frame/texts.h"
#include "gui/browser/file_operation_dialogs.h"
#include "gui/browser/master_volume.h"
#include "gui/browser/pane_list.h"
#include "gui/browser/playback.h"
#include "gui/controls/graphic_button.h"
#include "gui/controls/picture_slider.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/convert/quality_dialog.h"
#include "gui/frame/about.h"
#include "gui/frame/artwork.h"
#include "gui/frame/help.h"
#include "gui/frame/message_dialog.h"
#include "gui/frame/shutdown.h"
#include "gui/frame/window_layout.h"
#include "gui/frame/window_texts.h"
#include "gui/properties/properties_dialog.h"
#include "gui/tags/tag_editor_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

namespace velmora {
namespace {

constexpr int kMargin = 6;  // 90 twips
// The key the table calls "OEM key 5" (backslash on a US layout, "^" on a German one).
constexpr int kOemKey5[2] = {Qt::Key_Backslash, Qt::Key_AsciiCircum};
const char* const kPaneNames[2] = {"source", "target"};

// The lists in the dark look; the keyboard focus has an amber frame, the active file list
// (the one Tag, Delete and Ctrl+A act on) a teal one.
const QString kListStyle = QStringLiteral(
    "QListWidget, QComboBox { background: #0d1424; color: #e8eef5; border: 1px solid #34506e;"
    " selection-background-color: #1f8a94; }"
    "QListWidget[active=\"true\"] { border: 2px solid #1f8a94; }"
    "QListWidget:focus, QComboBox:focus { border: 2px solid #f2a93b; }"
    "QComboBox QAbstractItemView { background: #0d1424; color: #e8eef5; }");

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainWindow"));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QPixmap picture = Picture(QStringLiteral("MAIN_BACKGROUND"));
  const QSize size = picture.deviceIndependentSize().toSize();
  background_ = new QLabel(this);
  background_->setObjectName(QStringLiteral("background"));
  background_->setPixmap(picture);
  background_->setGeometry(0, 0, size.width(), size.height());

  fileDialogs_ = std::make_unique<QtFileOperationDialogs>(this);
  fileOperation_.setDialogs(fileDialogs_.get());
  commands_ = std::make_unique<PaneCommands>(fileOperation_, static_cast<PaneCommandsWindow&>(*this));

  buildPanes();
  buildButtons();
  buildSliders();

  rescanTimer_.setInterval(1000);
  connect(&rescanTimer_, &QTimer::timeout, this, &MainWindow::rescanTick);

  // Today's size is the smallest; the window grows (panes and lists with it) and is
  // remembered at the end.
  baseSize_ = QSize(size.width() + kMargin, size.height() + kMargin);
  setMinimumSize(baseSize_);
  resize(baseSize_);
  layoutControls();
  PaintBackground(this);
  AdjustForLargeFonts(this);
  const AppSettings& stored = Settings();
  if (stored.mainWindowWidth > 0 && stored.mainWindowHeight > 0)
    resize(QSize(stored.mainWindowWidth, stored.mainWindowHeight).expandedTo(minimumSize()));
  CenterForm(this);
  setWindowTitle(LoadText(0));
  setWindowIcon(QIcon(ProgramIcon(64)));
  applyTexts();
  logo_->setPixmap(Picture(QStringLiteral("LOGO_MAINSCREEN")));

  restoreFolders();
  setTabOrderOfControls();
  markActivePane();
  SetPaneFolderProvider([this] {
    return PaneFolders{panes_[0].folder(), panes_[1].folder(), panes_[0].drive(), panes_[1].drive()};
  });
  rescanTimer_.start();
  QApplication::restoreOverrideCursor();
}

MainWindow::~MainWindow() {
  SetPaneFolderProvider({});
  rescanTimer_.stop();
  // The player goes with the window that used it.
  ReleasePlaybackDevice();
}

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
    for (QWidget* w : {static_cast<QWidget*>(driveLists_[i]), static_cast<QWidget*>(folderLists_[i]),
                       static_cast<QWidget*>(list)})
      w->setStyleSheet(kListStyle);
    driveLists_[i]->installEventFilter(this);
    folderLists_[i]->installEventFilter(this);
    connect(folderLists_[i], &QListWidget::itemDoubleClicked, this, [this, i](QListWidgetItem* item) {
      const QString entry = item->text();
      showFolder(i, entry == u".." ? panes_[i].folder() + QStringLiteral("..")
                                   : panes_[i].folder() + entry);
    });
    connect(driveLists_[i], &QComboBox::activated, this, [this, i](int index) { changeDrive(i, index); });
    captions_[i] = new QLabel(this);
    captions_[i]->setObjectName(name + QStringLiteral("Caption"));
    captions_[i]->setStyleSheet(QStringLiteral("color: #f2a93b; font-weight: bold;"));
    pathLabels_[i] = new QLabel(this);
    pathLabels_[i]->setObjectName(name + QStringLiteral("PathLabel"));
    pathLabels_[i]->setStyleSheet(QStringLiteral("color: #b8c4d6;"));
    pathLabels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    driveLists_[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  fileLists_[1]->setAcceptDrops(true);
  static_cast<PaneList*>(fileLists_[1])->onDrop = [this](const QStringList& paths) {
    startConversion(paths);
  };

  logo_ = new QLabel(this);
  logo_->setObjectName(QStringLiteral("logo"));
  logo_->setProperty("pictureBox", true);
  logo_->setCursor(Qt::PointingHandCursor);
  logo_->installEventFilter(this);

  fileMenu_ = new QMenu(this);
  fileMenu_->setObjectName(QStringLiteral("fileMenu"));
  playAction_ = fileMenu_->addAction(QString());
  playAction_->setObjectName(QStringLiteral("playAction"));
  connect(playAction_, &QAction::triggered, this, &MainWindow::play);
}

void MainWindow::buildButtons() {
  qualityButton_ = makeButton("qualityButton", "QUALITY");
  convertButton_ = makeButton("convertButton", "CONVERT");
  propertiesButton_ = makeButton("propertiesButton", "PROPERTIES");
  tagButton_ = makeButton("tagButton", "TAG");
  playButton_ = makeButton("playButton", "PLAY");
  stopButton_ = makeButton("stopButton", "STOP");
  showPlayPictures(false);
  searchButton_ = makeButton("searchButton", "SEARCH");
  deleteButton_ = makeButton("deleteButton", "DELETE");
  switchViewButton_ = makeButton("switchViewButton", "SWITCH");
  helpButton_ = makeButton("helpButton", "HELP");
  exitButton_ = makeButton("exitButton", "EXIT");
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
  volumeSlider_->setMaximum(65535);
  // Only a drag of the knob sets the volume; a glide after a click on the track does not.
  connect(volumeSlider_, &PictureSlider::sliderMoved, this, [](int value) {
    if (ProgramMasterVolume()) ProgramMasterVolume()->setVolume(static_cast<uint32_t>(value));
  });
  positionLabel_ = new QLabel(this);
  positionLabel_->setObjectName(QStringLiteral("positionLabel"));
  positionLabel_->setStyleSheet(QStringLiteral("color: #e8eef5; font: bold 13px 'DejaVu Sans Mono';"));
  playback_ = new Playback(positionSlider_, positionLabel_, this);
  connect(playback_, &Playback::playingChanged, this, &MainWindow::showPlayPictures);
}

void MainWindow::restoreFolders() {
  // From here on a failing step is passed over; a pane that cannot open its stored
  // folder opens the user's home folder.
  const AppSettings& settings = Settings();
  const QStringList drives = ListDrives();
  for (int i = 0; i < 2; ++i) {
    for (const QString& entry : drives)
      if (!entry.isEmpty()) driveLists_[i]->addItem(entry);
    ShowDropDownEntriesWhole(driveLists_[i]);
    const QString drive = i == 0 ? settings.lastSourceDrive : settings.lastTargetDrive;
    const int at = drive.isEmpty() ? -1 : driveLists_[i]->findText(drive, Qt::MatchStartsWith);
    driveLists_[i]->setCurrentIndex(at >= 0 ? at : 0);
    const QString folder = i == 0 ? settings.lastSourceFolder : settings.lastTargetFolder;
    if (folder.isEmpty() || !DirectoryExists(folder) || !showFolder(i, folder))
      showFolder(i, UserHomeFolder());
  }
  WriteLog(QStringLiteral("Init_Hauptform"), QStringLiteral("vor Stopfile"));
  onFileListPressed(kSourcePane, Qt::LeftButton);
  if (ProgramMasterVolume()) volumeSlider_->setValue(static_cast<int32_t>(ProgramMasterVolume()->volume()));
  stop();
  onFileListPressed(kSourcePane, Qt::LeftButton);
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
  const int dy = std::max(0, height() - baseSize_.height());
  const QSize pictureSize = size() - QSize(kMargin, kMargin);
  background_->setGeometry(QRect(QPoint(0, 0), pictureSize));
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
    showPanePath(i);
  }
  // The source file list in the folder view, and in the search view (from the drive list
  // down, over the drive and folder lists).
  listTop_[0] = 268;
  listHeight_[0] = 192 + dy;
  listTop_[1] = 110;
  listHeight_[1] = 268 + 192 + dy - 110;
  if (sourceView_ == SourceView::SearchResults) setSearchGeometry(true);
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
  if (baseSize_.isEmpty()) return;
  layoutControls();
  if (isVisible() && !isMaximized() && !isFullScreen()) {
    Settings().mainWindowWidth = width();
    Settings().mainWindowHeight = height();
  }
}

void MainWindow::showPanePath(int index) {
  QLabel* label = pathLabels_[index];
  // The header says what the list shows: the folder, or the number of search results.
  const QString path = index == kSourcePane && sourceView_ == SourceView::SearchResults
                           ? LoadText(26005) + u' ' + QString::number(fileLists_[index]->count())
                           : panes_[index].folder();
  label->setToolTip(path);
  label->setText(label->fontMetrics().elidedText(path, Qt::ElideMiddle, label->width()));
}

void MainWindow::setTabOrderOfControls() {
  // Source pane, target pane, the conversion commands, then the bottom strip, left to right.
  QList<QWidget*> order;
  for (int i = 0; i < 2; ++i) order << driveLists_[i] << folderLists_[i] << fileLists_[i];
  order << helpButton_ << qualityButton_ << convertButton_ << propertiesButton_ << tagButton_
        << playButton_ << stopButton_ << searchButton_ << switchViewButton_ << deleteButton_
        << exitButton_;
  for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void MainWindow::markActivePane() {
  for (int i = 0; i < 2; ++i) {
    const bool active = i == activePane_;
    if (fileLists_[i]->property("active").toBool() == active && fileLists_[i]->property("active").isValid())
      continue;
    fileLists_[i]->setProperty("active", active);
    fileLists_[i]->style()->unpolish(fileLists_[i]);
    fileLists_[i]->style()->polish(fileLists_[i]);
  }
}

void MainWindow::applyTexts() {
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
  for (const auto& [button, text] : tips) {
    button->setText(QString());
    button->setToolTipText(QString());
    tooltips_->addTool(button, LoadText(text));
  }
  setWindowTitle(LoadText(0));
}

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
  if (fileLists_[0]->selectedItems().isEmpty()) return;
  const QString file = activeFileName();
  if (ExtensionOf(file).compare(QStringLiteral("mp3"), Qt::CaseInsensitive) != 0) return;
  tagEditor()->preFill(FileNameOf(file));
  tagEditor()->exec();
}

// ---- keys, close ----

bool MainWindow::handleKey(QKeyEvent* event) {
  if (keysStopped_) return true;
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_A: selectAllFiles(); return true;
      case Qt::Key_C: copySelection(); return true;
      case Qt::Key_X: cutSelection(); return true;
      case Qt::Key_V: paste(); return true;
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
    fileLists_[fileLists_[0]->hasFocus() ? 1 : 0]->setFocus();
    return true;
  }
  return false;
}

void MainWindow::showParentFolder() {
  int index = activePane_;
  for (int i = 0; i < 2; ++i) {
    for (const QWidget* w : {static_cast<QWidget*>(driveLists_[i]),
                             static_cast<QWidget*>(folderLists_[i]), static_cast<QWidget*>(fileLists_[i])})
      if (w->hasFocus()) index = i;
  }
  // Search results have no folder to go up from.
  if (index == kSourcePane && sourceView_ == SourceView::SearchResults) return;
  const QString folder = panes_[index].folder();
  if (folder.isEmpty() || QDir(folder).isRoot()) return;
  showFolder(index, folder + QStringLiteral(".."));
}

void MainWindow::closeProgram() {
  stop();
  if (!ShutDown(1)) return;
  rescanTimer_.stop();
  tooltips_->removeAll();
  closing_ = true;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event)) QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  // Closed by the window manager: the orderly end without a question.
  event->ignore();
  if (ShutDown(0)) closing_ = true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == logo_ && event->type() == QEvent::MouseButtonRelease) {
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
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) rememberedPane_ = activePane_;
  QWidget::changeEvent(event);
}

}  // namespace velmora

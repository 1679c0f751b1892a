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
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

namespace velmora {
namespace {

constexpr int kMargin = 6;  // 90 twips
// The key the table calls "OEM key 5" (backslash on a US layout, "^" on a German one).
constexpr int kOemKey5[2] = {Qt::Key_Backslash, Qt::Key_AsciiCircum};
const char* const kPaneNames[2] = {"source", "target"};

const QString kListStyle = QStringLiteral(
    "QListWidget, QComboBox { background: #0d1424; color: #e8eef5; border: 1px solid #34506e;"
    " selection-background-color: #1f8a94; }"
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

  layoutControls();
  setFixedSize(size.width() + kMargin, size.height() + kMargin);
  PaintBackground(this);
  AdjustForLargeFonts(this);
  CenterForm(this);
  setWindowTitle(LoadText(0));
  setWindowIcon(QIcon(ProgramIcon(64)));
  applyTexts();
  logo_->setPixmap(Picture(QStringLiteral("LOGO_MAINSCREEN")));

  restoreFolders();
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
  // folder opens the program folder.
  const AppSettings& settings = Settings();
  const QStringList drives = ListDrives();
  for (int i = 0; i < 2; ++i) {
    for (const QString& entry : drives)
      if (!entry.isEmpty()) driveLists_[i]->addItem(entry);
    const QString drive = i == 0 ? settings.lastSourceDrive : settings.lastTargetDrive;
    const int at = drive.isEmpty() ? -1 : driveLists_[i]->findText(drive, Qt::MatchStartsWith);
    driveLists_[i]->setCurrentIndex(at >= 0 ? at : 0);
    const QString folder = i == 0 ? settings.lastSourceFolder : settings.lastTargetFolder;
    if (folder.isEmpty() || !DirectoryExists(folder) || !showFolder(i, folder))
      showFolder(i, ProgramFolder());
  }
  WriteLog(QStringLiteral("Init_Hauptform"), QStringLiteral("vor Stopfile"));
  onFileListPressed(kSourcePane, Qt::LeftButton);
  listTop_[0] = fileLists_[0]->y();
  listHeight_[0] = fileLists_[0]->height();
  listTop_[1] = driveLists_[0]->y();
  listHeight_[1] = fileLists_[0]->y() + fileLists_[0]->height() - driveLists_[0]->y();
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
  logo_->setGeometry(14, 8, 240, 64);
  const int paneX[2] = {24, 428};
  for (int i = 0; i < 2; ++i) {
    driveLists_[i]->setGeometry(paneX[i], 110, 348, 24);
    folderLists_[i]->setGeometry(paneX[i], 140, 348, 120);
    fileLists_[i]->setGeometry(paneX[i], 268, 348, 192);
    captions_[i]->setGeometry(paneX[i], 86, 348, 20);
  }
  // Conversion commands top right, playback and the rest in the bottom strip.
  const std::array<GraphicButton*, 4> conversion{qualityButton_, convertButton_, propertiesButton_,
                                                 tagButton_};
  for (int i = 0; i < 4; ++i) conversion[i]->move(560 + i * 56, 20);
  playButton_->move(24, 495);
  stopButton_->move(70, 495);
  positionSlider_->move(124, 506);
  positionLabel_->setGeometry(332, 504, 60, 22);
  volumeSlider_->move(400, 506);
  searchButton_->move(602, 495);
  switchViewButton_->move(648, 495);
  deleteButton_->move(694, 495);
  helpButton_->move(500, 20);
  exitButton_->move(746, 495);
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
    connect(quality_, &QualityDialog::helpRequested, this, [] { ShowHelp(); });
  }
  return quality_;
}

TagEditorDialog* MainWindow::tagEditor() {
  if (!tags_) {
    tags_ = new TagEditorDialog(this);
    connect(tags_, &TagEditorDialog::helpRequested, this, [] { ShowHelp(); });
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
    default: break;
  }
  if (key == kOemKey5[0] || key == kOemKey5[1]) {
    fileLists_[fileLists_[0]->hasFocus() ? 1 : 0]->setFocus();
    return true;
  }
  return false;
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

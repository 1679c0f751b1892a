/*
 * Builds and runs the main window's two file panes, each a drive combo box, a folder list and a
 * file list, along with the playback strip, the command buttons and the logo. The constructor
 * creates every child, places it at a fixed pixel position, scales and centres the window, and
 * loads the texts. It then fills both panes from the saved drives and folders through ShowFolder,
 * which is the one path by which a pane changes folder. paneFolder holds each pane's current
 * folder with a trailing "/", and a provider registered with SetPaneFolderProvider hands these
 * folders and drives to other code until the destructor unregisters it. Closing goes through
 * CloseME or closeEvent, both gated by ShutDown and the closing_ flag.
 */
#include "browser/frm_decoder.h"

#include "browser/frm_mixer.h"
#include "browser/path_utils.h"
#include "controls/ctl_schieber.h"
#include "controls/ctooltip.h"
#include "controls/graphic_button.h"
#include "frame/about.h"
#include "frame/artwork.h"
#include "frame/help.h"
#include "frame/log.h"
#include "frame/program_paths.h"
#include "frame/settings.h"
#include "frame/shutdown.h"
#include "frame/texts.h"
#include "frame/window_texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

namespace velmora {
namespace {

constexpr int kMargin = 6;  // 90 twips
// Indexed by pane: pane 0 lists WAV files and pane 1 lists MP3 files, since ShowFolder passes
// kPatterns[index] as its only name filter.
const char* kPatterns[2] = {"*.wav", "*.mp3"};

const QString kListStyle = QStringLiteral(
    "QListWidget, QComboBox { background: #0d1424; color: #e8eef5; border: 1px solid #34506e;"
    " selection-background-color: #1f8a94; }"
    "QComboBox QAbstractItemView { background: #0d1424; color: #e8eef5; }");

}  // namespace

frmDecoder::frmDecoder(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmDecoder"));
  // The wait cursor stays until restoreOverrideCursor at the end of the constructor, so the steps
  // between must not return early or the cursor stays busy.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QPixmap picture = Picture(QStringLiteral("MAIN_BACKGROUND"));
  // The background label, and through setFixedSize below the whole window, take their size from
  // this picture in device-independent pixels.
  const QSize size = picture.deviceIndependentSize().toSize();
  background_ = new QLabel(this);
  background_->setObjectName(QStringLiteral("picBackground"));
  background_->setPixmap(picture);
  background_->setGeometry(0, 0, size.width(), size.height());

  for (int i = 0; i < 2; ++i) {
    Drive[i] = new QComboBox(this);
    Drive[i]->setObjectName(QStringLiteral("Drive%1").arg(i));
    Diroctory[i] = new QListWidget(this);
    Diroctory[i]->setObjectName(QStringLiteral("Diroctory%1").arg(i));
    FileBox[i] = new QListWidget(this);
    FileBox[i]->setObjectName(QStringLiteral("FileBox%1").arg(i));
    FileBox[i]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    FileBox[i]->setFont(font);
    // The filter lets eventFilter record in BoxIndex which file list was pressed last.
    FileBox[i]->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(Drive[i]), static_cast<QWidget*>(Diroctory[i]),
                       static_cast<QWidget*>(FileBox[i])})
      w->setStyleSheet(kListStyle);
    // ".." goes through absoluteFilePath and then QDir::cleanPath in ShowFolder, so "/home/user/"
    // with ".." becomes "/home/". Any other entry is appended to the pane's folder.
    connect(Diroctory[i], &QListWidget::itemDoubleClicked, this, [this, i](QListWidgetItem* item) {
      const QString name = item->text();
      ShowFolder(i, name == u".." ? QDir(paneFolder[i]).absoluteFilePath(QStringLiteral(".."))
                                  : AddBackslash(paneFolder[i]) + name);
    });
    // Drive entries read "<root>\t[Datenträger ...", so the text before the tab is the mount point
    // that ShowFolder opens.
    connect(Drive[i], &QComboBox::activated, this, [this, i](int index) {
      const QString entry = Drive[i]->itemText(index);
      ShowFolder(i, entry.section(u'\t', 0, 0));
    });
  }
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  for (QLabel* l : {Label1, Label2})
    l->setStyleSheet(QStringLiteral("color: #f2a93b; font-weight: bold;"));

  const char* decodeIcons[4] = {"QUALITY", "CONVERT", "PROPERTIES", "TAG"};
  for (int i = 0; i < 4; ++i)
    btnDekodieren[i] = makeButton(QStringLiteral("btnDekodieren%1").arg(i).toLatin1().constData(),
                                  decodeIcons[i]);
  btnPlay = makeButton("btnPlay", "PLAY");
  btnPlay->setBmpNormal(Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_UNPRESSED")));
  btnPlay->setBmpOver(Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_MOVE")));
  btnPlay->setBmpPushed(Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_PRESSED")));
  btnStop = makeButton("btnStop", "STOP");
  btnSuchen = makeButton("btnSuchen", "SEARCH");
  btnLoeschen = makeButton("btnLoeschen", "DELETE");
  btnZurueck = makeButton("btnZurueck", "SWITCH");
  btnHelp = makeButton("btnHelp", "HELP");
  btnExit = makeButton("btnExit", "EXIT");
  btnZurueck->setEnabled(false);
  connect(btnHelp, &GraphicButton::Click, this, [] { ShowHelp(); });
  connect(btnExit, &GraphicButton::Click, this, &frmDecoder::CloseME);

  slVol = new ctlSchieber(this);
  slVol->setObjectName(QStringLiteral("slVol"));
  slWiedergabe = new ctlSchieber(this);
  slWiedergabe->setObjectName(QStringLiteral("slWiedergabe"));
  for (ctlSchieber* s : {slVol, slWiedergabe}) {
    s->setMode(ctlSchieber::kModeHorizontal);
    s->setPicHintergrund(Picture(QStringLiteral("SLIDER_TRACK")));
    s->setPicKnopf(Picture(QStringLiteral("SLIDER_KNOB")));
    s->setCursorKnopf(QCursor(Qt::OpenHandCursor));
    s->setCursorPressed(QCursor(Qt::ClosedHandCursor));
    s->setCursorDisabled(QCursor(Qt::ForbiddenCursor));
    s->setMEnabled(true);
  }
  // The volume slider spans 0 to 65535. Its value goes, cast to uint32_t, to the mixer's master
  // volume, and the mixer's volume is read back into it further down.
  slVol->setMax(65535);
  slWiedergabe->setMax(1);
  // Without a mixer window the slider moves but changes nothing.
  connect(slVol, &ctlSchieber::Changed, this, [this] {
    if (MixerWindow()) MixerWindow()->SetMasterVolume(static_cast<uint32_t>(slVol->Value()));
  });
  lblPosition = new QLabel(this);
  lblPosition->setObjectName(QStringLiteral("lblPosition"));
  lblPosition->setStyleSheet(QStringLiteral("color: #e8eef5; font: bold 13px 'DejaVu Sans Mono';"));

  picLogoMainScreen = new QLabel(this);
  picLogoMainScreen->setObjectName(QStringLiteral("picLogoMainScreen"));
  picLogoMainScreen->setProperty("pictureBox", true);
  picLogoMainScreen->setCursor(Qt::PointingHandCursor);
  picLogoMainScreen->installEventFilter(this);

  // Both timers get a one-second interval here, but only tmrRescanFiles is started, at the end of
  // the constructor.
  tmrStatus.setInterval(1000);
  tmrRescanFiles.setInterval(1000);

  // Order matters here. Controls are placed at their 96-dpi pixel positions first, then the window
  // is fixed to the picture size plus kMargin. AdjustForLargeFonts may then shrink both, and
  // CenterForm runs after it so it centres the final frame size.
  layoutControls();
  setFixedSize(size.width() + kMargin, size.height() + kMargin);
  PaintBackground(this);
  AdjustForLargeFonts(this);
  CenterForm(this);
  setWindowTitle(LoadText(0));
  setWindowIcon(QIcon(ProgramIcon(64)));
  settexte();
  picLogoMainScreen->setPixmap(Picture(QStringLiteral("LOGO_MAINSCREEN")));

  const AppSettings& settings = Settings();
  const QStringList drives = ListDrives();
  // For each pane, the leading empty entry of ListDrives is skipped. The saved drive is matched by
  // prefix against the "<root>\t..." entries, falling back to the first drive. A saved folder that
  // no longer exists is replaced by the user's home folder.
  for (int i = 0; i < 2; ++i) {
    for (const QString& entry : drives)
      if (!entry.isEmpty()) Drive[i]->addItem(entry);
    const QString drive = i == 0 ? settings.lastSourceDrive : settings.lastTargetDrive;
    const int at = Drive[i]->findText(drive, Qt::MatchStartsWith);
    Drive[i]->setCurrentIndex(at >= 0 ? at : 0);
    const QString folder = i == 0 ? settings.lastSourceFolder : settings.lastTargetFolder;
    // ShowFolder also moves the combo box to the drive holding the folder, so the selection made
    // just above only survives when it matches that drive.
    ShowFolder(i, DirectoryExists(folder) ? folder : UserHomeFolder());
  }
  WriteLog(QStringLiteral("Init_Hauptform"), QStringLiteral("vor Stopfile"));
  if (MixerWindow()) slVol->setValue(static_cast<int32_t>(MixerWindow()->MasterVolume()));
  lblPosition->setText(QStringLiteral("00:00"));
  // The provider captures this. The destructor replaces it with an empty function so later callers
  // never reach a destroyed window.
  SetPaneFolderProvider([this] {
    return PaneFolders{paneFolder[0], paneFolder[1], PaneDrive(0), PaneDrive(1)};
  });
  tmrRescanFiles.start();
  QApplication::restoreOverrideCursor();
}

frmDecoder::~frmDecoder() { SetPaneFolderProvider({}); }

// Each button gets its three pictures from one icon name, hand cursors for the enabled and
// disabled states, and a fixed 40 by 40 size that layoutControls relies on when spacing buttons.
GraphicButton* frmDecoder::makeButton(const char* name, const char* icon) {
  auto* button = new GraphicButton(this);
  button->setObjectName(QLatin1String(name));
  const ButtonPictures pictures = ButtonPicturesFor(QLatin1String(icon));
  button->setBmpNormal(pictures.normal);
  button->setBmpOver(pictures.over);
  button->setBmpPushed(pictures.pushed);
  button->setMouseIcon(QCursor(Qt::PointingHandCursor));
  button->setMouseIconDisabled(QCursor(Qt::ForbiddenCursor));
  button->resize(40, 40);
  return button;
}

void frmDecoder::layoutControls() {
  picLogoMainScreen->setGeometry(14, 8, 240, 64);
  // The left pane sits at x 24 and the right pane at x 428, each 348 pixels wide, which leaves a
  // 56-pixel gap between them.
  const int paneX[2] = {24, 428};
  for (int i = 0; i < 2; ++i) {
    Drive[i]->setGeometry(paneX[i], 110, 348, 24);
    Diroctory[i]->setGeometry(paneX[i], 140, 348, 120);
    FileBox[i]->setGeometry(paneX[i], 268, 348, 192);
  }
  Label1->setGeometry(paneX[0], 86, 348, 20);
  Label2->setGeometry(paneX[1], 86, 348, 20);
  // Conversion commands top right, playback and the rest in the bottom strip.
  for (int i = 0; i < 4; ++i) btnDekodieren[i]->move(560 + i * 56, 20);
  btnPlay->move(24, 495);
  btnStop->move(70, 495);
  slWiedergabe->move(124, 506);
  lblPosition->setGeometry(332, 504, 60, 22);
  slVol->move(400, 506);
  btnSuchen->move(602, 495);
  btnZurueck->move(648, 495);
  btnLoeschen->move(694, 495);
  btnHelp->move(500, 20);
  btnExit->move(746, 495);
}

// BlankControlTexts clears the control texts first, so every caption and tooltip set here comes
// from LoadText by number.
void frmDecoder::settexte() {
  BlankControlTexts(this);
  Label1->setText(LoadText(25203));
  Label2->setText(LoadText(25204));
  Drive[0]->setToolTip(LoadText(25408));
  Drive[1]->setToolTip(LoadText(25409));
  Diroctory[0]->setToolTip(LoadText(25410));
  Diroctory[1]->setToolTip(LoadText(25411));
  FileBox[0]->setToolTip(LoadText(25412));
  FileBox[1]->setToolTip(LoadText(25413));
  slVol->setMToolTipText(LoadText(25414));
  slWiedergabe->setMToolTipText(LoadText(25415));
  picLogoMainScreen->setToolTip(LoadText(409));
  tooltips_ = new cTooltip(this);
  tooltips_->Create(this);
  tooltips_->DelayTime(cTooltip::kInitial, 500);
  tooltips_->DelayTime(cTooltip::kReshow, 200);
  tooltips_->DelayTime(cTooltip::kInitial, 200);
  tooltips_->MaxTipWidth(200);
  // Each button's own text and tooltip are emptied, so only the cTooltip entry added for it is
  // shown.
  const std::pair<GraphicButton*, int> tips[] = {
      {btnDekodieren[0], 25426}, {btnDekodieren[1], 25427}, {btnDekodieren[2], 25428},
      {btnDekodieren[3], 25429}, {btnPlay, 25404},          {btnStop, 25405},
      {btnSuchen, 25406},        {btnLoeschen, 25425},      {btnZurueck, 25401},
      {btnExit, 14},             {btnHelp, 1}};
  for (const auto& [button, text] : tips) {
    button->setText(QString());
    button->setToolTipText(QString());
    tooltips_->AddTool(button, LoadText(text));
  }
  setWindowTitle(LoadText(0));
}

// The folder is normalised with cleanPath and given a trailing "/", so paneFolder always ends in
// one. A folder that does not exist leaves the pane and paneFolder unchanged.
void frmDecoder::ShowFolder(int index, const QString& rawFolder) {
  const QString folder = AddBackslash(QDir::cleanPath(rawFolder));
  const QDir dir(folder);
  if (!dir.exists()) return;
  paneFolder[index] = folder;
  Diroctory[index]->clear();
  // ".." is always the first entry, so the list can go up from any folder.
  Diroctory[index]->addItem(QStringLiteral(".."));
  Diroctory[index]->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
  FileBox[index]->clear();
  // File names are sorted case-insensitively, while the subfolders above are sorted by name alone.
  FileBox[index]->addItems(
      dir.entryList({QLatin1String(kPatterns[index])}, QDir::Files, QDir::Name | QDir::IgnoreCase));
  // The entry whose text starts with this root and a tab gets selected, which keeps the combo box
  // in step with folders reached by double-click.
  const QString drive = DriveOfPath(folder);
  for (int i = 0; i < Drive[index]->count(); ++i)
    if (Drive[index]->itemText(i).startsWith(drive + u'\t')) Drive[index]->setCurrentIndex(i);
  FitHorizontalExtent(FileBox[index]);
}

// Falls back to "/" when no known drive holds the pane's folder, including before ShowFolder has
// set it.
QString frmDecoder::PaneDrive(int index) const {
  const QString drive = DriveOfPath(paneFolder[index]);
  return drive.isEmpty() ? QStringLiteral("/") : drive;
}

// If ShutDown(1) returns false, the exit is cancelled and everything keeps running. On success
// this only stops the timers, removes the tooltips and sets closing_, so that a following
// closeEvent is accepted.
void frmDecoder::CloseME() {
  if (!ShutDown(1)) return;
  tmrRescanFiles.stop();
  tmrStatus.stop();
  tooltips_->RemoveAll();
  closing_ = true;
}

void frmDecoder::keyPressEvent(QKeyEvent* event) {
  // Alt+E counts only with Alt alone; Alt+Shift+E falls through to QWidget.
  if (event->key() == Qt::Key_Escape ||
      (event->key() == Qt::Key_E && event->modifiers() == Qt::AltModifier)) {
    CloseME();
  } else if (event->key() == Qt::Key_F1) {
    ShowHelp();
  } else {
    QWidget::keyPressEvent(event);
  }
}

void frmDecoder::closeEvent(QCloseEvent* event) {
  // closing_ is set only by CloseME or by a successful ShutDown below.
  if (closing_) {
    event->accept();
    return;
  }
  // Closed by the window manager: the orderly end without a question.
  event->ignore();
  // This event is ignored even when ShutDown(0) succeeds; closing_ then lets the next close
  // request through at once.
  if (ShutDown(0)) closing_ = true;
}

bool frmDecoder::eventFilter(QObject* watched, QEvent* event) {
  // A click on the logo opens the About dialog modally and consumes the release.
  if (watched == picLogoMainScreen && event->type() == QEvent::MouseButtonRelease) {
    frmAbout about(true, this);
    about.exec();
    return true;
  }
  // Presses are only noted, not consumed, so the list still handles selection normally.
  if ((watched == FileBox[0] || watched == FileBox[1]) && event->type() == QEvent::MouseButtonPress)
    BoxIndex = watched == FileBox[0] ? 0 : 1;
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmora

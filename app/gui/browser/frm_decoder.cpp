/*
 * The main window: a source pane (index 0, *.wav) and a target pane (index 1, *.mp3), each with a
 * drive box, a folder list and a multi-selection file list, plus playback, copy, cut, paste,
 * delete, search, conversion and tag commands. ShowFolder and ChangeDrive set paneFolder and
 * refill a pane through Refresh_Files. FileBoxMouseDown records the active pane in BoxIndex and
 * copies both pane folders into sourceFolder and targetFolder, which the file commands read. In
 * search mode (modeMark "S") the source list holds full paths. Playback goes through one shared
 * media::Player, polled by tmrStatus.
 */
#include "gui/browser/frm_decoder.h"

#include "gui/properties/properties_dialog.h"
#include "gui/search/music_search_dialog.h"

#include "gui/browser/frm_load_save.h"
#include "gui/browser/file_operation_dialogs.h"
#include "gui/browser/frm_mixer.h"
#include "core/browser/paths.h"
#include "core/browser/drives.h"
#include "gui/frame/window_layout.h"
#include "gui/controls/ctl_schieber.h"
#include "gui/controls/ctooltip.h"
#include "gui/controls/graphic_button.h"
#include "core/convert/batch_conversion.h"
#include "gui/convert/conversion_glue.h"
#include "gui/convert/frmMP3info.h"
#include "gui/convert/frmSchreibFortschritt.h"
#include "core/convert/mp3codec_encoder.h"
#include "gui/frame/about.h"
#include "gui/frame/artwork.h"
#include "gui/frame/help.h"
#include "core/frame/log.h"
#include "gui/frame/message_box.h"
#include "core/frame/program_paths.h"
#include "core/frame/settings.h"
#include "gui/frame/shutdown.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"
#include "gui/tags/frmMP3tag.h"

#include <velmora/media.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QThread>
#include <QUrl>

namespace velmora {
namespace {

constexpr int kMargin = 6;  // 90 twips
// Indexed by pane: the source list shows wave files, the target list MP3 files.
const char* kPatterns[2] = {"*.wav", "*.mp3"};
// The key the table calls "OEM key 5" (backslash on a US layout, "^" on a German one).
constexpr int kOemKey5[2] = {Qt::Key_Backslash, Qt::Key_AsciiCircum};

// One style for the drive boxes, the folder lists and the file lists of both panes, including the
// drop-down views of the boxes.
const QString kListStyle = QStringLiteral(
    "QListWidget, QComboBox { background: #0d1424; color: #e8eef5; border: 1px solid #34506e;"
    " selection-background-color: #1f8a94; }"
    "QComboBox QAbstractItemView { background: #0d1424; color: #e8eef5; }");

// A function-local static holds the one player: PlaybackDevice creates it on demand, while
// PlayWaveNormal and the window's destructor may find it empty.
std::unique_ptr<media::Player>& DeviceSlot() {
  static std::unique_ptr<media::Player> player;
  return player;
}

// A failed step of the player: the standard box with number, description and location.
void ReportPlaybackError(media::Result result) {
  // Joins loaded texts with the numeric result code and the player's own text for that result, one
  // per line.
  const QString text = LoadText(109) + QString::number(static_cast<int>(result)) + u'\n' +
                       LoadText(110) + QString::fromUtf8(media::ResultText(result)) + u'\n' +
                       LoadText(111);
  ShowStandardMessage(text, LoadText(112) + QStringLiteral("media"));
}

// False for folders and for paths that do not exist.
bool IsFile(const QString& path) { return QFileInfo(path).isFile(); }

// Hours are folded into minutes with at least two digits each, so 1 h 2 min 5 s shows as "62:05"
// and 65 s as "01:05".
QString MinutesSeconds(int64_t ms) {
  const TimeParts t = SplitMilliseconds(ms);
  return QStringLiteral("%1:%2")
      .arg(t.hours * 60 + t.minutes, 2, 10, QLatin1Char('0'))
      .arg(t.seconds, 2, 10, QLatin1Char('0'));
}

// The file list of a pane: the window sees its keys first, presses are reported after the
// list has moved its selection, the entry under the mouse becomes the tooltip, and the
// target list takes drops of files.
class PaneList : public QListWidget {
 public:
  // Mouse tracking makes mouseMoveEvent arrive without a pressed button, which the per-entry
  // tooltip needs.
  PaneList(frmDecoder* owner, int index) : QListWidget(owner), owner_(owner), index_(index) {
    setMouseTracking(true);
  }
  std::function<void(const QStringList&)> onDrop;

 protected:
  // The window's key table runs first; Ctrl keys it does not take are swallowed so the list's own
  // Ctrl shortcuts never run. Up and Down are reported as a left press after the list moves, so
  // BoxIndex, the tooltip and savedListIndex follow the keyboard.
  void keyPressEvent(QKeyEvent* event) override {
    if (owner_->HandleKey(event)) return;
    if (event->modifiers() & Qt::ControlModifier) return;
    QListWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
      owner_->FileBoxMouseDown(index_, Qt::LeftButton);
  }
  // The base class moves the selection first, so FileBoxMouseDown reads the new selection; a right
  // press then opens the context menu.
  void mousePressEvent(QMouseEvent* event) override {
    QListWidget::mousePressEvent(event);
    owner_->FileBoxMouseDown(index_, event->button(), event->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    QListWidget::mouseMoveEvent(event);
    if (QListWidgetItem* item = itemAt(event->position().toPoint())) setToolTip(item->text());
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Only a list with a drop handler, the target list, accepts dragged URLs.
    if (onDrop && event->mimeData()->hasUrls()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (onDrop && event->mimeData()->hasUrls()) event->acceptProposedAction();
  }
  // Only local files are passed on; other URLs are dropped silently, and an all-remote drop calls
  // nothing.
  void dropEvent(QDropEvent* event) override {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
      if (url.isLocalFile()) paths.append(url.toLocalFile());
    event->acceptProposedAction();
    if (onDrop && !paths.isEmpty()) onDrop(paths);
  }

 private:
  frmDecoder* owner_;
  int index_;
};

// The main window as the batch conversion sees it.
class WindowPort : public ConversionWindow {
 public:
  explicit WindowPort(frmDecoder* w) : w_(w) {}
  QString CapturedTargetFolder() const override { return w_->targetFolder; }
  QString TargetPaneFolder() const override { return w_->paneFolder[1]; }
  // Selected entries of the active pane in row order: search-mode entries are already full paths,
  // other entries get the pane folder in front, so "a.wav" in "/music/" becomes "/music/a.wav".
  QStringList SelectedSourcePaths() const override {
    const int pane = w_->BoxIndex;
    const bool search = pane == 0 && w_->modeMark == u"S";
    QStringList paths;
    QListWidget* list = w_->FileBox[pane];
    for (int row = 0; row < list->count(); ++row) {
      if (!list->item(row)->isSelected()) continue;
      const QString entry = list->item(row)->text();
      paths.append(search ? entry : AddBackslash(w_->paneFolder[pane]) + entry);
    }
    return paths;
  }
  bool IsPlaying() const override { return w_->playing; }
  void StopPlayback() override { w_->StopCommand(); }
  // Lets the conversion pause the rescans while it writes files.
  void SetRescanTimer(bool on) override {
    if (on) w_->tmrRescanFiles.start();
    else w_->tmrRescanFiles.stop();
  }
  void SetPointer(ConversionPointer pointer) override {
    w_->setCursor(pointer == ConversionPointer::Hourglass ? Qt::WaitCursor : Qt::ArrowCursor);
  }
  void SetEnabled(bool enabled) override { w_->setEnabled(enabled); }
  void RefreshTargetPane() override { w_->Refresh_Files(1); }
  void ProcessEvents() override { QApplication::processEvents(); }

 private:
  frmDecoder* w_;
};

}  // namespace

// Creates the player on first use; the post routine then runs when the application object is
// destroyed.
media::Player& PlaybackDevice() {
  auto& slot = DeviceSlot();
  if (!slot) {
    slot = std::make_unique<media::Player>();
    // The player's thread ends with the application object, before static data goes.
    qAddPostRoutine([] { DeviceSlot().reset(); });
  }
  return *slot;
}

// An empty path stops and closes an existing player without creating one. Otherwise it returns 3
// for a path that is not a file, and 0 in every other case, since failures to open or play are
// shown in a message box instead of returned.
int16_t PlayWaveNormal(const QString& file) {
  if (file.isEmpty()) {
    if (DeviceSlot()) {
      DeviceSlot()->Stop();
      DeviceSlot()->Close();
    }
    return 0;
  }
  media::Player& player = PlaybackDevice();
  // The player already exists at this point, even when the path is rejected.
  if (!IsFile(file)) return 3;
  player.Stop();
  player.Close();
  const media::Result opened = player.Open(file.toStdString());
  if (opened != media::Result::Ok) {
    ReportPlaybackError(opened);
    return 0;
  }
  media::Result played = player.Play(0);
  // Over 300000 ms (five minutes) the first play is stopped after 100 ms and restarted at 300 ms.
  if (played == media::Result::Ok && player.LengthMs() > 300000) {
    // Long files start a little in, as they always did.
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

// A wait cursor covers construction and is restored at the end; the window's fixed size comes from
// the background picture plus kMargin.
frmDecoder::frmDecoder(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmDecoder"));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QPixmap picture = Picture(QStringLiteral("MAIN_BACKGROUND"));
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
    auto* list = new PaneList(this, i);
    FileBox[i] = list;
    FileBox[i]->setObjectName(QStringLiteral("FileBox%1").arg(i));
    // Extended selection allows the multi-file copy, cut, delete and conversion commands.
    FileBox[i]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    FileBox[i]->setFont(font);
    for (QWidget* w : {static_cast<QWidget*>(Drive[i]), static_cast<QWidget*>(Diroctory[i]),
                       static_cast<QWidget*>(FileBox[i])})
      w->setStyleSheet(kListStyle);
    // The filter sends key presses of the drive boxes and folder lists through HandleKey, except
    // Up and Down.
    Drive[i]->installEventFilter(this);
    Diroctory[i]->installEventFilter(this);
    // ".." goes up from the pane folder; ShowFolder cleans the resulting path.
    connect(Diroctory[i], &QListWidget::itemDoubleClicked, this, [this, i](QListWidgetItem* item) {
      const QString name = item->text();
      ShowFolder(i, name == u".." ? QDir(paneFolder[i]).absoluteFilePath(QStringLiteral(".."))
                                  : AddBackslash(paneFolder[i]) + name);
    });
    connect(Drive[i], &QComboBox::activated, this, [this, i](int index) { ChangeDrive(i, index); });
  }
  // Only the target list takes drops; dropped files go straight to the conversion in DropFiles.
  FileBox[1]->setAcceptDrops(true);
  static_cast<PaneList*>(FileBox[1])->onDrop = [this](const QStringList& paths) {
    DropFiles(paths);
  };
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  for (QLabel* l : {Label1, Label2})
    l->setStyleSheet(QStringLiteral("color: #f2a93b; font-weight: bold;"));

  // Index 0 opens the quality window, 1 converts, 2 shows properties, 3 edits tags, as the
  // connections below wire them.
  const char* decodeIcons[4] = {"QUALITY", "CONVERT", "PROPERTIES", "TAG"};
  for (int i = 0; i < 4; ++i)
    btnDekodieren[i] = makeButton(QStringLiteral("btnDekodieren%1").arg(i).toLatin1().constData(),
                                  decodeIcons[i]);
  btnPlay = makeButton("btnPlay", "PLAY");
  btnStop = makeButton("btnStop", "STOP");
  ShowPlayPictures(false);
  btnSuchen = makeButton("btnSuchen", "SEARCH");
  btnLoeschen = makeButton("btnLoeschen", "DELETE");
  btnZurueck = makeButton("btnZurueck", "SWITCH");
  btnHelp = makeButton("btnHelp", "HELP");
  btnExit = makeButton("btnExit", "EXIT");
  // The switch between search results and folder view stays off until a search has produced
  // results.
  btnZurueck->setEnabled(false);
  connect(btnHelp, &GraphicButton::Click, this, [] { ShowHelp(); });
  connect(btnExit, &GraphicButton::Click, this, &frmDecoder::CloseME);
  connect(btnPlay, &GraphicButton::Click, this, &frmDecoder::PlayCommand);
  connect(btnStop, &GraphicButton::Click, this, &frmDecoder::StopCommand);
  connect(btnLoeschen, &GraphicButton::Click, this, &frmDecoder::DeleteCommand);
  connect(btnZurueck, &GraphicButton::Click, this, &frmDecoder::ToggleSearchResults);
  // The quality window is made once and kept; ConvertCommand reuses the same instance.
  connect(btnDekodieren[0], &GraphicButton::Click, this, [this] {
    if (!quality_) {
      quality_ = new frmMP3info(this);
      connect(quality_, &frmMP3info::HelpRequested, this, [] { ShowHelp(); });
    }
    quality_->exec();
  });
  connect(btnDekodieren[1], &GraphicButton::Click, this, &frmDecoder::ConvertCommand);
  connect(btnDekodieren[3], &GraphicButton::Click, this, &frmDecoder::ShowTagEditor);
  connect(btnDekodieren[2], &GraphicButton::Click, this, [this] {
    // The active file when one entry is selected, else the first selected entry; one
    // properties window at a time, shown again for another file while it is open.
    QListWidget* list = FileBox[BoxIndex];
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty()) return;
    QString path = GetActiveFileName();
    // The lowest row is searched for instead of relying on the order selectedItems returns.
    if (selected.size() > 1) {
      QListWidgetItem* first = selected.first();
      for (QListWidgetItem* item : selected)
        if (list->row(item) < list->row(first)) first = item;
      // Search-mode entries are full paths, others need the pane folder in front.
      path = (BoxIndex == 0 && modeMark == u"S") ? first->text()
                                                 : FolderOfPane(BoxIndex) + first->text();
    }
    // An existing properties window among the children is reused, so only one is open.
    PropertiesDialog* properties = findChild<PropertiesDialog*>();
    if (!properties) {
      properties = new PropertiesDialog(this);
      connect(properties, &PropertiesDialog::HelpRequested, this, [] { ShowHelp(); });
    }
    properties->ShowFile(path);
    properties->show();
    properties->raise();
  });
  // A double-click on a file runs the same properties command as its button.
  for (QListWidget* list : FileBox)
    connect(list, &QListWidget::itemDoubleClicked, btnDekodieren[2], &GraphicButton::Click);
  connect(btnSuchen, &GraphicButton::Click, this, [this] {
    // The search dialog fills the source list and sets bSearchResult. It is modal: Qt
    // blocks this window while it is up (disabling would disable the dialog too).
    tmrRescanFiles.stop();
    {
      MusicSearchDialog search(this);
      connect(&search, &MusicSearchDialog::HelpRequested, this, [] { ShowHelp(); });
      connect(&search, &MusicSearchDialog::ResultsReady, this, [this](const QStringList& paths) {
        ShowSearchResults(paths);
        bSearchResult = true;
        FitHorizontalExtent(FileBox[0]);
        FitHorizontalExtent(FileBox[1]);
      });
      connect(&search, &MusicSearchDialog::NothingFound, this, [this] {
        bSearchResult = false;
        btnZurueck->setEnabled(false);
        if (modeMark == u"S") ToggleSearchResults();
      });
      connect(&search, &MusicSearchDialog::Cancelled, this, [this] { bSearchResult = false; });
      search.exec();
    }
    tmrRescanFiles.start();
    // The search view is kept only when a search produced results and the list is not empty.
    const bool searchView = bSearchResult && FileBox[0]->count() > 0;
    SetSearchGeometry(searchView);
    if (searchView) btnZurueck->setEnabled(true);
    bSuchergebnisAktiv = searchView;
  });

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
  // Volume runs 0 to 65535 into the mixer; the position slider's maximum of 1 is replaced by the
  // file length in milliseconds when playback starts.
  slVol->setMax(65535);
  slWiedergabe->setMax(1);
  // Only a drag of the knob sets the volume; a glide after a click on the track does not.
  connect(slVol, &ctlSchieber::Changed, this, [this] {
    if (MixerWindow()) MixerWindow()->SetMasterVolume(static_cast<uint32_t>(slVol->Value()));
  });
  // A press stops the status timer so its ticks do not move the knob under the mouse, and marks
  // the press; the next automatic change seeks once through PositionRelease and clears the mark,
  // and MouseUp seeks as well.
  connect(slWiedergabe, &ctlSchieber::MouseDown, this, [this] {
    sliderHandled_ = true;
    tmrStatus.stop();
  });
  // During a drag the label shows the time under the knob; the actual seek waits for the release.
  connect(slWiedergabe, &ctlSchieber::Changed, this, [this] {
    tmrStatus.stop();
    lblPosition->setText(MinutesSeconds(slWiedergabe->Value()));
  });
  connect(slWiedergabe, &ctlSchieber::ChangedAuto, this, [this] {
    if (!sliderHandled_) return;
    sliderHandled_ = false;
    PositionRelease();
  });
  connect(slWiedergabe, &ctlSchieber::MouseUp, this, &frmDecoder::PositionRelease);
  lblPosition = new QLabel(this);
  lblPosition->setObjectName(QStringLiteral("lblPosition"));
  lblPosition->setStyleSheet(QStringLiteral("color: #e8eef5; font: bold 13px 'DejaVu Sans Mono';"));

  // The logo acts as a button through the event filter: releasing the mouse on it opens the about
  // window.
  picLogoMainScreen = new QLabel(this);
  picLogoMainScreen->setObjectName(QStringLiteral("picLogoMainScreen"));
  picLogoMainScreen->setProperty("pictureBox", true);
  picLogoMainScreen->setCursor(Qt::PointingHandCursor);
  picLogoMainScreen->installEventFilter(this);

  sSachTach = new QMenu(this);
  sSachTach->setObjectName(QStringLiteral("sSachTach"));
  mnuStart = sSachTach->addAction(QString());
  connect(mnuStart, &QAction::triggered, this, &frmDecoder::PlayCommand);

  // Both timers tick once a second: tmrStatus while playing, tmrRescanFiles for the background
  // rescans.
  tmrStatus.setInterval(1000);
  connect(&tmrStatus, &QTimer::timeout, this, &frmDecoder::StatusTick);
  tmrRescanFiles.setInterval(1000);
  connect(&tmrRescanFiles, &QTimer::timeout, this, &frmDecoder::RescanTick);

  // The window owns the dialogs; fileOp keeps only the raw pointer, so they must outlive its use.
  fileDialogs_ = std::make_unique<QtFileOperationDialogs>(this);
  fileOp.setDialogs(fileDialogs_.get());

  layoutControls();
  setFixedSize(size.width() + kMargin, size.height() + kMargin);
  PaintBackground(this);
  AdjustForLargeFonts(this);
  CenterForm(this);
  setWindowTitle(LoadText(0));
  setWindowIcon(QIcon(ProgramIcon(64)));
  settexte();
  picLogoMainScreen->setPixmap(Picture(QStringLiteral("LOGO_MAINSCREEN")));
  modeMark = QStringLiteral("F");
  // A list holding one empty string means no saved search, as ToggleSearchResults tests.
  searchList = QStringList{QString()};

  // From here on a failing step is passed over; a pane that cannot open its stored
  // folder opens the program folder.
  const AppSettings& settings = Settings();
  const QStringList drives = ListDrives();
  for (int i = 0; i < 2; ++i) {
    for (const QString& entry : drives)
      if (!entry.isEmpty()) Drive[i]->addItem(entry);
    // The stored drive is matched against the start of the entry texts; with no stored or found
    // drive the first entry is used.
    const QString drive = i == 0 ? settings.lastSourceDrive : settings.lastTargetDrive;
    const int at = drive.isEmpty() ? -1 : Drive[i]->findText(drive, Qt::MatchStartsWith);
    Drive[i]->setCurrentIndex(at >= 0 ? at : 0);
    const QString folder = i == 0 ? settings.lastSourceFolder : settings.lastTargetFolder;
    // A missing or unopenable stored folder falls back to the program folder.
    if (folder.isEmpty() || !DirectoryExists(folder) || !ShowFolder(i, folder))
      ShowFolder(i, ProgramFolder());
  }
  WriteLog(QStringLiteral("Init_Hauptform"), QStringLiteral("vor Stopfile"));
  // A simulated left press makes the source pane active and fills sourceFolder and targetFolder,
  // without a popup.
  FileBoxMouseDown(0, Qt::LeftButton);
  // Slot 0 keeps the source list's normal geometry; slot 1 spans from the drive box's top to the
  // list's bottom, so the search view covers the drive box and folder list.
  listTop[0] = FileBox[0]->y();
  listHeight[0] = FileBox[0]->height();
  listTop[1] = Drive[0]->y();
  listHeight[1] = FileBox[0]->y() + FileBox[0]->height() - Drive[0]->y();
  if (MixerWindow()) slVol->setValue(static_cast<int32_t>(MixerWindow()->MasterVolume()));
  // Does nothing unless something is playing.
  StopCommand();
  FileBoxMouseDown(0, Qt::LeftButton);
  autoplay = ReadAutoplaySetting();
  for (int i = 0; i < 2; ++i) SetDriveTooltip(i);
  lblPosition->setText(QStringLiteral("00:00"));
  // The provider captures this window, so the destructor clears it before the panes go away.
  SetPaneFolderProvider([this] {
    return PaneFolders{paneFolder[0], paneFolder[1], PaneDrive(0), PaneDrive(1)};
  });
  tmrRescanFiles.start();
  QApplication::restoreOverrideCursor();
}

// The timers are stopped before the player is reset, so no tick reaches a destroyed player.
frmDecoder::~frmDecoder() {
  SetPaneFolderProvider({});
  tmrStatus.stop();
  tmrRescanFiles.stop();
  // The player goes with the window that used it.
  DeviceSlot().reset();
}

// Pictures and cursors only; layoutControls gives the position.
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

// While playing, the normal picture is the pressed one and hovering shows the unpressed one; the
// playPictures property names the set in use.
void frmDecoder::ShowPlayPictures(bool playingNow) {
  const QPixmap pressed = Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_PRESSED"));
  const QPixmap unpressed = Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_UNPRESSED"));
  const QPixmap move = Picture(QStringLiteral("FRM_DECODER_BUTTON_PLAY_MOVE"));
  btnPlay->setBmpNormal(playingNow ? pressed : unpressed);
  btnPlay->setBmpOver(playingNow ? unpressed : move);
  btnPlay->setBmpPushed(pressed);
  btnPlay->setProperty("playPictures", playingNow ? QStringLiteral("PRESSED")
                                                  : QStringLiteral("UNPRESSED"));
}

// Fixed pixel positions; the four conversion buttons sit 56 apart at x 560, 616, 672 and 728.
void frmDecoder::layoutControls() {
  picLogoMainScreen->setGeometry(14, 8, 240, 64);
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

// Button captions and own tooltips are blanked so only the cTooltip group shows their texts, with
// a 200 ms delay and at most 200 pixels wide.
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
  mnuStart->setText(LoadText(25207));
  tooltips_ = new cTooltip(this);
  tooltips_->Create(this);
  tooltips_->DelayTime(cTooltip::kReshow, 200);
  tooltips_->DelayTime(cTooltip::kInitial, 200);
  tooltips_->MaxTipWidth(200);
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

// Drive entries hold the root before a tab, so only that first section is passed to VolumeLabel.
void frmDecoder::SetDriveTooltip(int index) {
  const QString root = Drive[index]->currentText().section(u'\t', 0, 0);
  Drive[index]->setToolTip(LoadText(25418 + index) + QStringLiteral(": ") + VolumeLabel(root));
}

// Matching on the root plus a tab avoids "/media" also matching "/media/usb"; when several entries
// match, the last one wins.
void frmDecoder::SelectDriveOf(int index, const QString& folder) {
  const QString drive = DriveOfPath(folder);
  for (int i = 0; i < Drive[index]->count(); ++i)
    if (Drive[index]->itemText(i).startsWith(drive + u'\t')) Drive[index]->setCurrentIndex(i);
}

// A drive root that cannot be read shows a message and returns false; a missing folder returns
// false silently. In both cases the pane keeps its former folder and lists.
bool frmDecoder::ShowFolder(int index, const QString& rawFolder) {
  const QString folder = AddBackslash(QDir::cleanPath(rawFolder));
  WriteLog(QStringLiteral("Diroctory_Change"), QStringLiteral("Index = %1").arg(index));
  const QString root = DriveOfPath(folder);
  if (!root.isEmpty() && !DirectoryExists(root)) {
    ShowMessage(LoadText(182) + QStringLiteral(": ") + folder, 0, LoadText(183));
    return false;
  }
  const QDir dir(folder);
  if (!dir.exists()) return false;
  WriteLog(QStringLiteral("Diroctory_Change"), QStringLiteral("Path = ") + folder);
  paneFolder[index] = folder;
  Diroctory[index]->clear();
  Diroctory[index]->addItem(QStringLiteral(".."));
  Diroctory[index]->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
  SelectDriveOf(index, folder);
  if (index == 0 && modeMark == u"S") {
    // A folder change in the source pane leaves the search view.
    modeMark = QStringLiteral("F");
    SetSearchGeometry(false);
  }
  // The list is emptied first, so if Refresh_Files returns early the pane shows no stale files.
  FileBox[index]->clear();
  Refresh_Files(index);
  if (index == 0) bSuchergebnisAktiv = false;
  // Remembered as the folder ChangeDrive returns to when a new drive cannot be read.
  lastPaneFolder[index] = folder;
  return true;
}

// entryIndex -1 keeps the current entry; the retry uses it. A drive that is not readable is
// checked again after 500 ms. If it is readable then, the code falls through and shows it. If not,
// driveRetry is set and the recursive call takes the other branch: a message, then a return to the
// last folder of the pane or to the program folder.
void frmDecoder::ChangeDrive(int index, int entryIndex) {
  if (entryIndex >= 0 && entryIndex != Drive[index]->currentIndex())
    Drive[index]->setCurrentIndex(entryIndex);
  SetDriveTooltip(index);
  const QString path = AddBackslash(Drive[index]->currentText().section(u'\t', 0, 0));
  if (!DirectoryExists(path)) {
    if (!driveRetry) {
      QThread::msleep(500);
      if (!DirectoryExists(path)) {
        driveRetry = true;
        ChangeDrive(index, -1);
        return;
      }
    } else {
      DriveInfo info;
      for (const DriveInfo& d : CurrentDriveInventory().Drives())
        if (d.root == path) info = d;
      QString text = LoadText(25003) + path + LoadText(25004);
      if (info.kind == DriveKind::Removable) {
        // Removable drives get an extra hint chosen by whether their device path marks a floppy;
        // CD drives get their own hint.
        const bool floppy = info.device.startsWith(QStringLiteral("/dev/fd"));
        text += u'\n' + LoadText(floppy ? 25006 : 25007);
      } else if (info.kind == DriveKind::CdRom) {
        text += u'\n' + LoadText(25005);
      }
      ShowMessage(text, 0, LoadText(0));
      driveRetry = false;
      const QString back =
          DirectoryExists(lastPaneFolder[index]) ? lastPaneFolder[index] : ProgramFolder();
      SelectDriveOf(index, back);
      ShowFolder(index, back);
      SetDriveTooltip(index);
      return;
    }
  }
  // Reset on every way out so the next failing drive again gets its 500 ms second chance.
  driveRetry = false;
  FileBox[index]->clear();
  ShowFolder(index, path);
  QApplication::processEvents();
}

// Paths without a drive part count as being on "/".
QString frmDecoder::PaneDrive(int index) const {
  const QString drive = DriveOfPath(paneFolder[index]);
  return drive.isEmpty() ? QStringLiteral("/") : drive;
}

QString frmDecoder::FolderOfPane(int index) const { return AddBackslash(paneFolder[index]); }

// Skipped for the source pane in search mode and for a pane whose drive box is hidden. Selected
// names are kept across the reload only when the file still exists.
void frmDecoder::Refresh_Files(int index) {
  if (index == 0 && modeMark == u"S") return;
  if (Drive[index]->isHidden()) return;
  QListWidget* list = FileBox[index];
  QSet<QString> selected;
  for (const QListWidgetItem* item : list->selectedItems()) selected.insert(item->text());
  const QString current = list->currentItem() ? list->currentItem()->text() : QString();
  const QDir dir(paneFolder[index]);
  if (paneFolder[index].isEmpty() || !dir.exists()) return;
  const QStringList names =
      dir.entryList({QLatin1String(kPatterns[index])}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  list->clear();
  list->addItems(names);
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    if (selected.contains(item->text()) && IsFile(dir.filePath(item->text())))
      item->setSelected(true);
  }
  // Any refresh empties fileOp's source list (pane 0) or target list (pane 1).
  if (index == 0) fileOp.clearSources();
  else fileOp.clearTargets();
  // Focus goes to the refreshed list only when it has entries and is visible; RescanTick uses this
  // to decide which pane ends up focused.
  if (list->count() > 0 && list->isVisible()) {
    list->setFocus();
    // The list index returns to the entry it was on, found by name, since files may have
    // come or gone meanwhile. It is selected only when nothing else is, so a rescan never
    // adds an entry the user did not choose to a selection that copy or delete would use.
    int row = savedListIndex[index];
    if (!current.isEmpty()) {
      const QList<QListWidgetItem*> same = list->findItems(current, Qt::MatchExactly);
      if (!same.isEmpty()) row = list->row(same.first());
    }
    if (row >= 0 && row < list->count()) {
      const bool none = list->selectedItems().isEmpty();
      list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
      if (none) list->item(row)->setSelected(true);
    }
  }
  FitHorizontalExtent(FileBox[0]);
  FitHorizontalExtent(FileBox[1]);
}

// Every press makes the pane active and copies both pane folders for the file commands; only a
// right press goes on to the context menu.
void frmDecoder::FileBoxMouseDown(int index, Qt::MouseButton button, const QPoint& pos) {
  QListWidget* list = FileBox[index];
  const QList<QListWidgetItem*> sel = list->selectedItems();
  list->setToolTip(sel.size() == 1 ? sel.first()->text() : LoadText(25412 + index));
  if (list->count() > 0) savedListIndex[index] = list->currentRow();
  BoxIndex = index;
  WriteLog(QStringLiteral("FileBox_MouseDown"),
           QStringLiteral("Catch path :") + paneFolder[0] + QStringLiteral(" <-> ") + paneFolder[1]);
  sourceFolder = paneFolder[0];
  targetFolder = paneFolder[1];
  if (button != Qt::RightButton) return;
  // A press below the last entry gives -1, taken as row 0, and the row is then capped at the last
  // entry.
  int row = list->indexAt(pos).row();
  if (row < 0) row = 0;
  WriteLog(QStringLiteral("FileBox_MouseDown"),
           QStringLiteral("Got new Index FileListBox:%1").arg(row));
  if (list->count() > 0) {
    // A row that an earlier right-click selected is deselected again, except after the first
    // right-click; a right-click on an already selected row stores -1, so that selection stays.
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
  const bool available = FileAvailable();
  // Start is disabled when the file under the menu is already the one playing.
  mnuStart->setEnabled(available && !(playing && activeFile == playingFile));
  WriteLog(QStringLiteral("FileBox_MouseDown"), QStringLiteral("Show poup:") + activeFile);
  sSachTach->popup(list->viewport()->mapToGlobal(pos));
}

// In search mode the current entry is already a full path, or empty. Otherwise an unset current
// row becomes row 0 without changing the selection, and an empty list yields just the pane folder.
QString frmDecoder::GetActiveFileName() {
  WriteLog(QStringLiteral("GetActiveFileName"), QStringLiteral("BoxIndex->%1").arg(BoxIndex));
  QListWidget* list = FileBox[BoxIndex];
  QString result;
  if (BoxIndex == 0 && modeMark == u"S") {
    result = list->currentItem() ? list->currentItem()->text() : QString();
  } else {
    if (list->count() > 0 && list->currentRow() < 0)
      list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    result = FolderOfPane(BoxIndex) + (list->currentItem() ? list->currentItem()->text() : QString());
  }
  WriteLog(QStringLiteral("GetActiveFileName"), result);
  return result;
}

// Sets activeFile as a side effect; a path with no name after the last slash fails silently, and a
// missing file shows a message.
bool frmDecoder::FileAvailable() {
  WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("Getting active filename"));
  activeFile = GetActiveFileName();
  WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("Result sFileName=") + activeFile);
  if (activeFile.section(u'/', -1).trimmed().isEmpty()) return false;
  if (IsFile(activeFile)) {
    WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("exist active sel. file:") + activeFile);
    return true;
  }
  ShowMessage(LoadText(25015) + u'\n' + activeFile + LoadText(25016), 0, LoadText(0));
  return false;
}

// keysStopped_ makes HandleKey swallow every key while the list is disabled; the two 250 ms sleeps
// block the event loop.
void frmDecoder::SelectAllFiles() {
  bSelectAll = true;
  QListWidget* list = FileBox[BoxIndex];
  keysStopped_ = true;
  list->setEnabled(false);
  QThread::msleep(250);
  list->selectAll();
  list->setEnabled(true);
  keysStopped_ = false;
  QThread::msleep(250);
  bSelectAll = false;
  QApplication::processEvents();
}

// While the window is in the background each tick only marks a pending rescan and remembers the
// active pane. On the first tick in the foreground both panes are refreshed, and outside search
// mode the remembered pane is refreshed last, so it takes the focus.
void frmDecoder::RescanTick() {
  const bool foreground = isForeground ? isForeground() : isActiveWindow();
  if (!foreground) {
    rescanPending = true;
    rememberedPane = BoxIndex;
    return;
  }
  if (!rescanPending) return;
  LockUpdates(this, true);
  BoxIndex = rememberedPane;
  Refresh_Files(1);
  Refresh_Files(0);
  if (modeMark != u"S") Refresh_Files(rememberedPane);
  rescanPending = false;
  LockUpdates(this, false);
}

// Losing activation remembers the active pane, so RescanTick restores it.
void frmDecoder::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) rememberedPane = BoxIndex;
  QWidget::changeEvent(event);
}

// Does nothing until the constructor has recorded both geometries; in the search view the list is
// raised over the drive box and folder list.
void frmDecoder::SetSearchGeometry(bool searchView) {
  const int at = searchView ? 1 : 0;
  if (listHeight[at] <= 0) return;
  FileBox[0]->setGeometry(FileBox[0]->x(), listTop[at], FileBox[0]->width(), listHeight[at]);
  if (searchView) FileBox[0]->raise();
}

// An empty result returns to folder mode, while the list stays cleared.
void frmDecoder::ShowSearchResults(const QStringList& paths) {
  FileBox[0]->clear();
  FileBox[0]->addItems(paths);
  modeMark = QStringLiteral("S");
  bSearchResult = !paths.isEmpty();
  const bool searchView = bSearchResult;
  SetSearchGeometry(searchView);
  Drive[0]->setHidden(searchView);
  if (searchView) btnZurueck->setEnabled(true);
  bSuchergebnisAktiv = searchView;
  if (!searchView) modeMark = QStringLiteral("F");
}

// Leaving the search view saves its entries in searchList and reloads the folder; entering
// restores the saved entries, or shows a message when there are none.
void frmDecoder::ToggleSearchResults() {
  if (modeMark == u"S") {
    searchList.clear();
    for (int i = 0; i < FileBox[0]->count(); ++i) searchList.append(FileBox[0]->item(i)->text());
    SetSearchGeometry(false);
    modeMark = QStringLiteral("F");
    Drive[0]->show();
    bSuchergebnisAktiv = false;
    Refresh_Files(0);
    return;
  }
  // No saved search is either an empty list or the single empty entry set in the constructor.
  const bool saved = !(searchList.size() == 1 && searchList.first().isEmpty()) &&
                     !searchList.isEmpty();
  if (saved) {
    FileBox[0]->clear();
    modeMark = QStringLiteral("S");
    FileBox[0]->addItems(searchList);
    FileBox[0]->setFocus();
    SetSearchGeometry(true);
    Drive[0]->hide();
    bSuchergebnisAktiv = true;
  } else {
    setEnabled(false);
    ShowMessage(LoadText(25141), 0, LoadText(0));
    setEnabled(true);
  }
}

// ---- playback ----

void frmDecoder::PlayCommand() {
  // The name is taken before the empty check, since GetActiveFileName may set the current row.
  const QString file = GetActiveFileName();
  if (FileBox[BoxIndex]->count() == 0) return;
  // Another file stops the one playing; the same file restarts from the slider position.
  if (file != playingFile) StopCommand();
  if (IsFile(file)) {
    media::Player& player = PlaybackDevice();
    PlayWaveNormal(QString());
    PlayWaveNormal(file.trimmed());
    playing = true;
    player.Stop();
    const int64_t from = slWiedergabe->Value();
    const int64_t length = player.LengthMs();
    // At least 1 keeps the slider range valid for a zero length.
    slWiedergabe->setMax(static_cast<int32_t>(std::max<int64_t>(1, length)));
    // Files up to 30000 ms start at the slider's value; longer ones are sought to 300 ms through
    // PositionRelease.
    if (length < 30001) {
      player.Play(from);
    } else {
      slWiedergabe->setValue(300);
      PositionRelease();
    }
    ShowPlayPictures(true);
    tmrStatus.start();
  }
  // Recorded even when the path is not a file, so the next call compares against it.
  playingFile = file;
}

void frmDecoder::StopCommand() {
  if (!playing) return;
  tmrStatus.stop();
  PlayWaveNormal(QString());
  lblPosition->setText(QStringLiteral("00:00"));
  playing = false;
  slWiedergabe->setMEnabled(true);
  slWiedergabe->setValue(0);
  ShowPlayPictures(false);
}

// Polls the position once a second; when the player reports stopped, as at the end of the file,
// StopCommand resets the slider and pictures.
void frmDecoder::StatusTick() {
  if (!playing) return;
  media::Player& player = PlaybackDevice();
  slWiedergabe->setValue(static_cast<int32_t>(player.PositionMs()));
  lblPosition->setText(MinutesSeconds(slWiedergabe->Value()));
  if (player.Mode() == media::kModeStopped) StopCommand();
}

// Seeks by stopping and playing again from the slider's value in milliseconds.
void frmDecoder::PositionRelease() {
  if (!playing) return;
  media::Player& player = PlaybackDevice();
  player.Stop();
  player.Play(slWiedergabe->Value());
  tmrStatus.start();
}

// ---- file commands ----

void frmDecoder::CreateFileBuffer(int index) {
  fileOp.clearSources();
  firstBuffered.clear();
  QString folder;
  if (index == 1) folder = AddBackslash(targetFolder);
  else if (modeMark != u"S") folder = AddBackslash(sourceFolder);
  QListWidget* list = FileBox[index];
  for (int row = 0; row < list->count(); ++row) {
    if (!list->item(row)->isSelected()) continue;
    const QString entry = list->item(row)->text();
    if (firstBuffered.isEmpty()) firstBuffered = entry;
    fileOp.addSource(folder + entry);
  }
}

// Takes sourceFolder as FileBoxMouseDown last set it.
void frmDecoder::CopyCommand() {
  CreateFileBuffer(BoxIndex);
  cutMode = false;
}

// Stops playback first, so the playing file can be moved.
void frmDecoder::CutCommand() {
  if (playing) StopCommand();
  sourceFolder = FolderOfPane(BoxIndex);
  CreateFileBuffer(BoxIndex);
  cutMode = true;
}

// A CD target is refused, and so are equal folders, compared with trailing slashes so "/a" and
// "/a/" match. Cut moves with undo allowed and ends cut mode; copy copies.
void frmDecoder::PasteCommand() {
  if (IsCdRomPath(targetFolder.trimmed())) {
    ShowMessage(LoadText(25000), 0, LoadText(0));
    return;
  }
  if (AddBackslash(sourceFolder) == AddBackslash(targetFolder)) {
    ShowMessage(LoadText(25037) + u'\n' + LoadText(25038), 0, LoadText(0));
    return;
  }
  if (fileOp.sourceCount() == 0) return;
  fileOp.addTarget(targetFolder);
  if (cutMode) {
    fileOp.setAllowUndo(true);
    fileOp.moveFiles();
    cutMode = false;
  } else {
    fileOp.copyFiles();
  }
  fileOp.clearTargets();
  fileOp.clearSources();
  // The source pane is reloaded only outside search mode, where Refresh_Files would return anyway.
  if (modeMark != u"S") Refresh_Files(0);
  Refresh_Files(1);
  QListWidget* list = FileBox[1];
  // The new selection is the first target entry whose name is contained, ignoring case, in the
  // first buffered entry, so a search-mode full path still matches its bare name.
  const QString first = firstBuffered.toUpper();
  for (int row = 0; row < list->count(); ++row) {
    list->item(row)->setSelected(false);
    if (!first.isEmpty() && first.contains(list->item(row)->text().toUpper())) {
      list->item(row)->setSelected(true);
      break;
    }
  }
}

// F5 copies the source selection to the target folder without the clipboard steps.
void frmDecoder::CopySelectionToTarget() {
  sourceFolder = FolderOfPane(0);
  targetFolder = FolderOfPane(1);
  cutMode = false;
  CreateFileBuffer(0);
  PasteCommand();
}

// Works only in the target pane; playback stops first, so the playing file can be deleted.
void frmDecoder::DeleteCommand() {
  if (BoxIndex != 1) return;
  if (playing) StopCommand();
  sourceFolder = FolderOfPane(0);
  targetFolder = FolderOfPane(1);
  CreateFileBuffer(1);
  if (fileOp.sourceCount() == 0) return;
  fileOp.setAllowUndo(true);
  fileOp.deleteFiles();
  fileOp.clearTargets();
  fileOp.clearSources();
  Refresh_Files(1);
}

// ---- conversion, tags ----

namespace {

// Fills the shared chooser request with an empty pattern, which lists every file, runs frmLoadSave
// modally and copies back only the cancel flag, full path and chosen folder.
FileChoice ChooseWithDialog(QWidget* owner, int mode, const QString& startFolder,
                            const QString& fileName) {
  FileChooserRequest& request = ChooserRequest();
  request.mode = mode;
  request.startFolder = startFolder;
  request.fileName = fileName;
  request.pattern.clear();
  frmLoadSave dialog(request, owner);
  dialog.exec();
  FileChoice choice;
  choice.cancelled = request.cancelled;
  choice.fullPath = request.fullPath;
  choice.chosenFolder = request.chosenFolder;
  return choice;
}

}  // namespace

void frmDecoder::ConvertCommand() {
  FileBox[0]->setFocus();
  // An empty drop list makes the run work from the selection that WindowPort reports.
  dropList.clear();
  WindowPort window(this);
  MessageBoxDialogs dialogs([this](int mode, const QString& folder, const QString& name) {
    return ChooseWithDialog(this, mode, folder, name);
  });
  frmSchreibFortschritt progress(this);
  // The quality and tag windows are created on demand and kept, so the buttons and later runs
  // share them.
  DialogChoices choices(
      [this] {
        if (!quality_) quality_ = new frmMP3info(this);
        return quality_;
      },
      [this] {
        if (!tags_) tags_ = new frmMP3tag(this);
        return tags_;
      });
  // All ports live on the stack for this one run and go when it returns.
  Mp3CodecEncoder encoder;
  BatchConversion run({&window, &dialogs, &progress, &choices, &encoder});
  run.Run();
}

void frmDecoder::DropFiles(const QStringList& paths) {
  dropList = paths;
  WindowPort window(this);
  MessageBoxDialogs dialogs([this](int mode, const QString& folder, const QString& name) {
    return ChooseWithDialog(this, mode, folder, name);
  });
  frmSchreibFortschritt progress(this);
  DialogChoices choices(
      [this] {
        if (!quality_) quality_ = new frmMP3info(this);
        return quality_;
      },
      [this] {
        if (!tags_) tags_ = new frmMP3tag(this);
        return tags_;
      });
  Mp3CodecEncoder encoder;
  BatchConversion run({&window, &dialogs, &progress, &choices, &encoder});
  run.ConvertDropped(paths);
}

// Needs a selection in the source list; the file itself comes from the active pane and must end in
// "mp3", in any case.
void frmDecoder::ShowTagEditor() {
  if (FileBox[0]->selectedItems().isEmpty()) return;
  const QString file = GetActiveFileName();
  if (ExtensionOf(file).compare(QStringLiteral("mp3"), Qt::CaseInsensitive) != 0) return;
  if (!tags_) {
    tags_ = new frmMP3tag(this);
    connect(tags_, &frmMP3tag::HelpRequested, this, [] { ShowHelp(); });
  }
  tags_->PreFill(FileNameOf(file));
  tags_->exec();
}

// ---- keys, close ----

bool frmDecoder::HandleKey(QKeyEvent* event) {
  // While SelectAllFiles runs, every key is swallowed.
  if (keysStopped_) return true;
  const int key = event->key();
  // The keypad flag is removed so keypad Enter counts as Enter with no modifiers.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // Ctrl with any other key returns false, and PaneList then swallows it.
  if (mods == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_A: SelectAllFiles(); return true;
      case Qt::Key_C: CopyCommand(); return true;
      case Qt::Key_X: CutCommand(); return true;
      case Qt::Key_V: PasteCommand(); return true;
      default: return false;
    }
  }
  if (mods == Qt::AltModifier && key == Qt::Key_E) {
    CloseME();
    return true;
  }
  switch (key) {
    case Qt::Key_Escape: CloseME(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right: PlayCommand(); return true;
    case Qt::Key_Left: StopCommand(); return true;
    case Qt::Key_Space:
      if (playing) StopCommand();
      else PlayCommand();
      return true;
    case Qt::Key_Delete:
    case Qt::Key_F8: DeleteCommand(); return true;
    case Qt::Key_F1: ShowHelp(); return true;
    case Qt::Key_F5: CopySelectionToTarget(); return true;
    default: break;
  }
  // Moves the focus between the two file lists.
  if (key == kOemKey5[0] || key == kOemKey5[1]) {
    FileBox[FileBox[0]->hasFocus() ? 1 : 0]->setFocus();
    return true;
  }
  return false;
}

// ShutDown(1) may decline; on consent the timers and tooltips are stopped and closing_ lets the
// next closeEvent through.
void frmDecoder::CloseME() {
  StopCommand();
  if (!ShutDown(1)) return;
  tmrRescanFiles.stop();
  tmrStatus.stop();
  tooltips_->RemoveAll();
  closing_ = true;
}

void frmDecoder::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event)) QWidget::keyPressEvent(event);
}

// Once closing_ is set the close goes ahead; otherwise the event is ignored and ShutDown(0)
// decides, and a yes only sets closing_ for a later close.
void frmDecoder::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  // Closed by the window manager: the orderly end without a question.
  event->ignore();
  if (ShutDown(0)) closing_ = true;
}

// A mouse release on the logo opens the about window modally. Key presses from the drive boxes and
// folder lists go through HandleKey, except Up and Down.
bool frmDecoder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picLogoMainScreen && event->type() == QEvent::MouseButtonRelease) {
    frmAbout about(true, this);
    about.exec();
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched != picLogoMainScreen) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Lists and drive boxes keep their own arrow keys; the rest of the table applies.
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down && HandleKey(key)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmora

/*
 * A modal file chooser that takes its settings from a shared FileChooserRequest and writes the
 * user's choice back into it. The constructor builds the controls, fills the drive list and shows
 * the request's start folder. ShowFolder refills the folder and file lists, and the drive list and
 * folder list lead into it. OnOK and OnCancel record the result in the request, then call Finish,
 * which runs once per dialog to undo the constructor's setup.
 */
#include "gui/browser/frm_load_save.h"

#include "gui/browser/frm_decoder.h"
#include "core/browser/paths.h"
#include "core/browser/drives.h"
#include "gui/frame/window_layout.h"
#include "gui/controls/ctooltip.h"
#include "gui/controls/graphic_button.h"
#include "gui/frame/artwork.h"
#include "gui/frame/help.h"
#include "gui/frame/message_box.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QTimer>

namespace velmora {

// One request object for the whole program, created at the first call; the dialog keeps a
// reference to it, so callers read its results here after the dialog closes.
FileChooserRequest& ChooserRequest() {
  static FileChooserRequest request;
  return request;
}

namespace {

const QString kStyle = QStringLiteral(
    "QListWidget, QComboBox, QLineEdit { background: #0d1424; color: #e8eef5;"
    " border: 1px solid #34506e; selection-background-color: #1f8a94; }"
    "QLabel { color: #f2a93b; font-weight: bold; }");

}  // namespace

// The override cursor pushed here is popped by Finish, which the finished_ flag lets run only
// once, so every dialog pops exactly what it pushed.
frmLoadSave::frmLoadSave(FileChooserRequest& request, QWidget* owner)
    : QDialog(owner), request_(request) {
  setObjectName(QStringLiteral("frmLoadSave"));
  setModal(true);
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  setStyleSheet(kStyle);
  lblDiagTitle = new QLabel(this);
  lblDiagTitle->setObjectName(QStringLiteral("lblDiagTitle0"));
  lblDiagTitle->setGeometry(16, 10, 300, 22);
  drvLaufwerkBox = new QComboBox(this);
  drvLaufwerkBox->setObjectName(QStringLiteral("drvLaufwerkBox"));
  drvLaufwerkBox->setGeometry(16, 40, 200, 24);
  dirVerzBox = new QListWidget(this);
  dirVerzBox->setObjectName(QStringLiteral("dirVerzBox"));
  dirVerzBox->setGeometry(16, 70, 200, 160);
  flbDateiBox = new QListWidget(this);
  flbDateiBox->setObjectName(QStringLiteral("flbDateiBox"));
  flbDateiBox->setGeometry(226, 40, 200, 190);
  txtDateiName = new QLineEdit(this);
  txtDateiName->setObjectName(QStringLiteral("txtDateiName"));
  txtDateiName->setGeometry(16, 240, 410, 24);
  // The buttons are help, cancel and OK in that order, which matches pbbutton[0..2]; at 46 px
  // apart from x = 290 they sit at x = 290, 336 and 382.
  const char* icons[3] = {"HELP", "CANCEL", "OK"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new GraphicButton(this);
    b->setObjectName(QStringLiteral("pbbutton%1").arg(i));
    const ButtonPictures pictures = ButtonPicturesFor(QLatin1String(icons[i]));
    b->setBmpNormal(pictures.normal);
    b->setBmpOver(pictures.over);
    b->setBmpPushed(pictures.pushed);
    b->resize(40, 40);
    b->move(290 + i * 46, 274);
    pbbutton[i] = b;
  }
  connect(pbbutton[0], &GraphicButton::Click, this, [] { ShowHelp(); });
  connect(pbbutton[1], &GraphicButton::Click, this, &frmLoadSave::OnCancel);
  connect(pbbutton[2], &GraphicButton::Click, this, &frmLoadSave::OnOK);
  // ".." is resolved against the current folder, and any other entry is appended to it; if
  // ShowFolder rejects the result, the lists stay unchanged.
  connect(dirVerzBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    ShowFolder(item->text() == u".." ? QDir(folder_).absoluteFilePath(QStringLiteral(".."))
                                     : AddBackslash(folder_) + item->text());
  });
  connect(flbDateiBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    txtDateiName->setText(item->text());
  });
  connect(drvLaufwerkBox, &QComboBox::activated, this, &frmLoadSave::ChangeDrive);
  resize(442, 324);
  settexte();
  CenterForm(this);
  setWindowTitle(LoadText(0));

  for (const QString& entry : ListDrives())
    if (!entry.isEmpty()) drvLaufwerkBox->addItem(entry);
  // An empty or unreachable start folder leaves the lists where they are.
  if (!request_.startFolder.isEmpty()) ShowFolder(request_.startFolder);
  // With no preset name the pattern is shown instead, and selectAll makes the first keystroke
  // replace it.
  txtDateiName->setText(request_.fileName.isEmpty() ? request_.pattern : request_.fileName);
  txtDateiName->selectAll();
  txtDateiName->setFocus();
}

frmLoadSave::~frmLoadSave() { Finish(); }

void frmLoadSave::settexte() {
  BlankControlTexts(this);
  lblDiagTitle->setText(LoadText(11200));
  lblDiagTitle->setText(LoadText(21));
  drvLaufwerkBox->setToolTip(LoadText(11400));
  dirVerzBox->setToolTip(LoadText(11401));
  flbDateiBox->setToolTip(LoadText(11404));
  txtDateiName->setToolTip(LoadText(11403));
  tooltips_ = new cTooltip(this);
  tooltips_->Create(this);
  tooltips_->DelayTime(cTooltip::kInitial, 200);
  tooltips_->DelayTime(cTooltip::kReshow, 200);
  tooltips_->MaxTipWidth(200);
  // Tooltip text ids by button index: help 11405, cancel 11407, OK 11406.
  const int tips[3] = {11405, 11407, 11406};
  for (int i = 0; i < 3; ++i) {
    pbbutton[i]->setText(QString());
    tooltips_->AddTool(pbbutton[i], LoadText(tips[i]));
  }
}

// Empty or whitespace-only input, or a missing folder, returns false before folder_ or the lists
// change. ".." is listed first even at a root, and an empty pattern lists all files. Drive entries
// have the form "drive<tab>text"; when several match, the last one stays selected.
bool frmLoadSave::ShowFolder(const QString& rawFolder) {
  const QString folder = AddBackslash(QDir::cleanPath(rawFolder));
  const QDir dir(folder);
  if (rawFolder.trimmed().isEmpty() || !dir.exists()) return false;
  folder_ = folder;
  dirVerzBox->clear();
  dirVerzBox->addItem(QStringLiteral(".."));
  dirVerzBox->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
  flbDateiBox->clear();
  const QStringList filter = request_.pattern.isEmpty() ? QStringList() : QStringList{request_.pattern};
  flbDateiBox->addItems(dir.entryList(filter, QDir::Files, QDir::Name | QDir::IgnoreCase));
  const QString drive = DriveOfPath(folder);
  for (int i = 0; i < drvLaufwerkBox->count(); ++i)
    if (drvLaufwerkBox->itemText(i).startsWith(drive + u'\t')) drvLaufwerkBox->setCurrentIndex(i);
  return true;
}

void frmLoadSave::ChangeDrive(int entryIndex) {
  setEnabled(false);
  // The root is the entry's text before its first tab, with the separator added.
  const QString root = AddBackslash(drvLaufwerkBox->itemText(entryIndex).section(u'\t', 0, 0));
  if (DirectoryExists(root)) {
    request_.driveRoot = root;
    ShowFolder(root);
    setEnabled(true);
    return;
  }
  // A root missing from the inventory leaves info default-constructed. Otherwise removable devices
  // under /dev/fd add text 11017, other removable drives 11015, and CD-ROMs 11014.
  DriveInfo info;
  for (const DriveInfo& d : CurrentDriveInventory().Drives())
    if (d.root == root) info = d;
  QString text = LoadText(11012) + root + LoadText(11013);
  if (info.kind == DriveKind::Removable)
    text += u'\n' + LoadText(info.device.startsWith(QStringLiteral("/dev/fd")) ? 11017 : 11015);
  else if (info.kind == DriveKind::CdRom)
    text += u'\n' + LoadText(11014);
  ShowMessage(text, 0, LoadText(0));
  // The lists keep showing the previous folder.
  const QString drive = DriveOfPath(folder_);
  for (int i = 0; i < drvLaufwerkBox->count(); ++i)
    if (drvLaufwerkBox->itemText(i).startsWith(drive + u'\t')) drvLaufwerkBox->setCurrentIndex(i);
  setEnabled(true);
}

// In mode 2 an empty name does nothing and the dialog stays open.
void frmLoadSave::OnOK() {
  const QString name = txtDateiName->text();
  if (request_.mode == 2 && name.isEmpty()) return;
  request_.cancelled = false;
  request_.fullPath = AddBackslash(folder_) + name;
  request_.fileName = name;
  request_.startFolder = folder_;
  request_.chosenFolder = folder_;
  // The request fields are already filled at this point, so a rejected name leaves cancelled false
  // and fullPath set while the dialog stays open.
  if (request_.mode == 2 && !IsValidFileName(name)) {
    ShowMessage(LoadText(12001) + u'\n' + name, 0, LoadText(0));
    return;
  }
  Finish();
  accept();
}

// The empty name stops playback, and the folder is saved so the next dialog starts there.
void frmLoadSave::OnCancel() {
  request_.cancelled = true;
  request_.startFolder = folder_;
  PlayWaveNormal(QString());
  Finish();
  QDialog::reject();
}

// Escape and the window's close box come through here, so a cancel always writes cancelled and
// startFolder.
void frmLoadSave::reject() { OnCancel(); }

void frmLoadSave::Finish() {
  if (finished_) return;
  finished_ = true;
  hide();
  if (tooltips_) tooltips_->RemoveAll();
  ReleaseButtonPictures(this);
  QApplication::restoreOverrideCursor();
}

// Return and Enter confirm even while the name field has focus.
void frmLoadSave::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: OnOK(); return;
    case Qt::Key_Escape: OnCancel(); return;
    case Qt::Key_F1: ShowHelp(); return;
    default: QDialog::keyPressEvent(event);
  }
}

}  // namespace velmora

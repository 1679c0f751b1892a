#include "gui/browser/folder_chooser_dialog.h"

#include "gui/browser/playback.h"
#include "core/browser/paths.h"
#include "core/browser/drives.h"
#include "gui/frame/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/frame/artwork.h"
#include "gui/frame/help.h"
#include "gui/frame/message_dialog.h"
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

FolderChooserDialog::FolderChooserDialog(FileChooserRequest& request, QWidget* owner)
    : QDialog(owner), request_(request) {
  setObjectName(QStringLiteral("FolderChooserDialog"));
  setModal(true);
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  setStyleSheet(kStyle);
  titleLabel = new QLabel(this);
  titleLabel->setObjectName(QStringLiteral("lblDiagTitle0"));
  titleLabel->setGeometry(16, 10, 300, 22);
  driveList = new QComboBox(this);
  driveList->setObjectName(QStringLiteral("driveList"));
  driveList->setGeometry(16, 40, 200, 24);
  folderList = new QListWidget(this);
  folderList->setObjectName(QStringLiteral("folderList"));
  folderList->setGeometry(16, 70, 200, 160);
  fileList = new QListWidget(this);
  fileList->setObjectName(QStringLiteral("fileList"));
  fileList->setGeometry(226, 40, 200, 190);
  fileNameEdit = new QLineEdit(this);
  fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
  fileNameEdit->setGeometry(16, 240, 410, 24);
  // The folder the lists show, beside the buttons; the whole path in its tooltip.
  pathLabel_ = new QLabel(this);
  pathLabel_->setObjectName(QStringLiteral("pathLabel"));
  pathLabel_->setGeometry(16, 284, 266, 20);
  pathLabel_->setStyleSheet(QStringLiteral("color: #b8c4d6; font-weight: normal;"));
  const char* icons[3] = {"HELP", "CANCEL", "OK"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new GraphicButton(this);
    b->setObjectName(QStringLiteral("buttons%1").arg(i));
    const ButtonPictures pictures = ButtonPicturesFor(QLatin1String(icons[i]));
    b->setNormalPixmap(pictures.normal);
    b->setHoverPixmap(pictures.over);
    b->setPressedPixmap(pictures.pushed);
    b->resize(40, 40);
    b->move(290 + i * 46, 274);
    buttons[i] = b;
  }
  connect(buttons[0], &GraphicButton::clicked, this, [] { ShowHelp(); });
  connect(buttons[1], &GraphicButton::clicked, this, &FolderChooserDialog::onCancel);
  connect(buttons[2], &GraphicButton::clicked, this, &FolderChooserDialog::onOk);
  connect(folderList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    ShowFolder(item->text() == u".." ? QDir(folder_).absoluteFilePath(QStringLiteral(".."))
                                     : EnsureTrailingSlash(folder_) + item->text());
  });
  connect(fileList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    fileNameEdit->setText(item->text());
  });
  connect(driveList, &QComboBox::activated, this, &FolderChooserDialog::ChangeDrive);
  resize(442, 324);
  applyTexts();
  CenterForm(this);
  setWindowTitle(LoadText(0));

  for (const QString& entry : ListDrives())
    if (!entry.isEmpty()) driveList->addItem(entry);
  ShowDropDownEntriesWhole(driveList);
  // An empty or unreachable start folder leaves the lists where they are.
  if (!request_.startFolder.isEmpty()) ShowFolder(request_.startFolder);
  fileNameEdit->setText(request_.fileName.isEmpty() ? request_.pattern : request_.fileName);
  fileNameEdit->selectAll();
  fileNameEdit->setFocus();
}

FolderChooserDialog::~FolderChooserDialog() { Finish(); }

void FolderChooserDialog::applyTexts() {
  BlankControlTexts(this);
  titleLabel->setText(LoadText(11200));
  titleLabel->setText(LoadText(21));
  driveList->setToolTip(LoadText(11400));
  folderList->setToolTip(LoadText(11401));
  fileList->setToolTip(LoadText(11404));
  fileNameEdit->setToolTip(LoadText(11403));
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);
  const int tips[3] = {11405, 11407, 11406};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->setText(QString());
    tooltips_->addTool(buttons[i], LoadText(tips[i]));
  }
}

bool FolderChooserDialog::ShowFolder(const QString& rawFolder) {
  const QString folder = EnsureTrailingSlash(QDir::cleanPath(rawFolder));
  const QDir dir(folder);
  if (rawFolder.trimmed().isEmpty() || !dir.exists()) return false;
  folder_ = folder;
  folderList->clear();
  folderList->addItem(QStringLiteral(".."));
  folderList->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
  fileList->clear();
  const QStringList filter = request_.pattern.isEmpty() ? QStringList() : QStringList{request_.pattern};
  fileList->addItems(dir.entryList(filter, QDir::Files, QDir::Name | QDir::IgnoreCase));
  const QString drive = DriveOfPath(folder);
  for (int i = 0; i < driveList->count(); ++i)
    if (driveList->itemText(i).startsWith(drive + u'\t')) driveList->setCurrentIndex(i);
  pathLabel_->setToolTip(folder);
  pathLabel_->setText(pathLabel_->fontMetrics().elidedText(folder, Qt::ElideMiddle, pathLabel_->width()));
  return true;
}

void FolderChooserDialog::ChangeDrive(int entryIndex) {
  setEnabled(false);
  const QString root = EnsureTrailingSlash(driveList->itemText(entryIndex).section(u'\t', 0, 0));
  if (DirectoryExists(root)) {
    request_.driveRoot = root;
    ShowFolder(root);
    setEnabled(true);
    return;
  }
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
  for (int i = 0; i < driveList->count(); ++i)
    if (driveList->itemText(i).startsWith(drive + u'\t')) driveList->setCurrentIndex(i);
  setEnabled(true);
}

void FolderChooserDialog::onOk() {
  const QString name = fileNameEdit->text();
  if (request_.mode == 2 && name.isEmpty()) return;
  request_.cancelled = false;
  request_.fullPath = EnsureTrailingSlash(folder_) + name;
  request_.fileName = name;
  request_.startFolder = folder_;
  request_.chosenFolder = folder_;
  if (request_.mode == 2 && !IsValidFileName(name)) {
    ShowMessage(LoadText(12001) + u'\n' + name, 0, LoadText(0));
    return;
  }
  Finish();
  accept();
}

void FolderChooserDialog::onCancel() {
  request_.cancelled = true;
  request_.startFolder = folder_;
  PlayWaveNormal(QString());
  Finish();
  QDialog::reject();
}

void FolderChooserDialog::reject() { onCancel(); }

void FolderChooserDialog::Finish() {
  if (finished_) return;
  finished_ = true;
  hide();
  if (tooltips_) tooltips_->removeAll();
  ReleaseButtonPictures(this);
  QApplication::restoreOverrideCursor();
}

void FolderChooserDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: onOk(); return;
    case Qt::Key_Escape: onCancel(); return;
    case Qt::Key_F1: ShowHelp(); return;
    default: QDialog::keyPressEvent(event);
  }
}

}  // namespace velmora

/*
 * A modal chooser of a folder, or of a file name inside one, that reads its start values from a
 * FileChooserRequest and writes its outcome back into the same request. The constructor builds
 * fixed-position widgets, fills the drive box and shows the start folder. showFolder rebuilds both
 * lists and the path label; the constructor, a double-click in the folder list and changeDrive all
 * reach it. onOk and onCancel store the result and end in finish, which the destructor also calls,
 * so the override cursor pushed at construction is popped once.
 */
#include "gui/browser/folder_chooser_dialog.h"

#include "gui/browser/playback.h"
#include "core/browser/paths.h"
#include "core/browser/drives.h"
#include "gui/shell/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/artwork.h"
#include "gui/shell/help.h"
#include "gui/shell/message_dialog.h"
#include "gui/shell/theme.h"
#include "core/shell/texts.h"
#include "gui/shell/window_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace velmora {

FolderChooserDialog::FolderChooserDialog(ChooserMode mode, FileChooserRequest& request, QWidget* owner)
    : QDialog(owner), mode_(mode), request_(request) {
  setObjectName(QStringLiteral("FolderChooserDialog"));
  setModal(true);
  // The arrow cursor overrides any wait cursor the owner set while the dialog is up; finish
  // restores it, and finished_ keeps that to one restore for this one push.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  // All labels are bold amber; the path label replaces this with its own muted, normal-weight
  // style below.
  setStyleSheet(theme::ListStyleSheet() +
                QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(theme::kAmber.name()));
  titleLabel_ = new QLabel(this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setGeometry(16, 10, 300, 22);
  driveList_ = new QComboBox(this);
  driveList_->setObjectName(QStringLiteral("driveList"));
  driveList_->setGeometry(16, 40, 200, 24);
  folderList_ = new QListWidget(this);
  folderList_->setObjectName(QStringLiteral("folderList"));
  folderList_->setGeometry(16, 70, 200, 160);
  fileList_ = new QListWidget(this);
  fileList_->setObjectName(QStringLiteral("fileList"));
  fileList_->setGeometry(226, 40, 200, 190);
  fileNameEdit_ = new QLineEdit(this);
  fileNameEdit_->setObjectName(QStringLiteral("fileNameEdit"));
  fileNameEdit_->setGeometry(16, 240, 410, 24);
  // The folder the lists show, beside the buttons; the whole path in its tooltip.
  pathLabel_ = new QLabel(this);
  pathLabel_->setObjectName(QStringLiteral("pathLabel"));
  pathLabel_->setGeometry(16, 284, 266, 20);
  pathLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: normal;").arg(theme::kMutedText.name()));
  // Builds one picture button of the bottom row: columns 0, 1 and 2 land at x 290, 336 and 382,
  // right of the path label that ends at x 282.
  auto button = [this](const char* name, const char* icon, int column) {
    auto* b = new GraphicButton(this);
    b->setObjectName(QLatin1String(name));
    const ButtonPictures pictures = ButtonPicturesFor(QLatin1String(icon));
    b->setNormalPixmap(pictures.normal);
    b->setHoverPixmap(pictures.over);
    b->setPressedPixmap(pictures.pushed);
    b->resize(40, 40);
    b->move(290 + column * 46, 274);
    return b;
  };
  helpButton_ = button("helpButton", "HELP", 0);
  cancelButton_ = button("cancelButton", "CANCEL", 1);
  okButton_ = button("okButton", "OK", 2);
  connect(helpButton_, &GraphicButton::clicked, this, [] { ShowHelp(); });
  connect(cancelButton_, &GraphicButton::clicked, this, &FolderChooserDialog::onCancel);
  connect(okButton_, &GraphicButton::clicked, this, &FolderChooserDialog::onOk);
  connect(folderList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // ".." is resolved against the shown folder, so "/music/rock/" leads to "/music/rock/.."; any
    // other entry is appended after the folder's slash. showFolder cleans either form before using
    // it.
    showFolder(item->text() == u".." ? QDir(folder_).absoluteFilePath(QStringLiteral(".."))
                                     : EnsureTrailingSlash(folder_) + item->text());
  });
  // A single click on a file copies its name into the edit, where OK reads it.
  connect(fileList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    fileNameEdit_->setText(item->text());
  });
  // activated fires only on a user's choice, so the setCurrentIndex calls in selectDriveOf do not
  // run changeDrive again.
  connect(driveList_, &QComboBox::activated, this, &FolderChooserDialog::changeDrive);
  resize(442, 324);
  applyTexts();
  CenterForm(this);
  setWindowTitle(LoadText(0));

  // Empty drive entries are skipped so the box holds only usable lines.
  for (const QString& entry : ListDrives())
    if (!entry.isEmpty()) driveList_->addItem(entry);
  ShowDropDownEntriesWhole(driveList_);
  // An empty or unreachable start folder leaves the lists where they are.
  if (!request_.startFolder.isEmpty()) showFolder(request_.startFolder);
  // With no file name in the request the edit starts with the pattern; selecting it all lets the
  // first keystroke replace it.
  fileNameEdit_->setText(request_.fileName.isEmpty() ? request_.pattern : request_.fileName);
  fileNameEdit_->selectAll();
  fileNameEdit_->setFocus();
}

FolderChooserDialog::~FolderChooserDialog() { finish(); }

void FolderChooserDialog::applyTexts() {
  // Control texts are blanked first so only the loaded texts set below remain.
  BlankControlTexts(this);
  titleLabel_->setText(LoadText(21));
  driveList_->setToolTip(LoadText(11400));
  folderList_->setToolTip(LoadText(11401));
  fileList_->setToolTip(LoadText(11404));
  fileNameEdit_->setToolTip(LoadText(11403));
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);
  const std::pair<GraphicButton*, int> tips[] = {
      {helpButton_, 11405}, {cancelButton_, 11407}, {okButton_, 11406}};
  for (const auto& [button, text] : tips) {
    button->setText(QString());
    tooltips_->addTool(button, LoadText(text));
  }
}

// The path is cleaned and given a trailing slash before the checks; a blank or whitespace-only
// argument or a missing folder returns false before folder_, the lists or the label change.
bool FolderChooserDialog::showFolder(const QString& rawFolder) {
  const QString folder = EnsureTrailingSlash(QDir::cleanPath(rawFolder));
  const QDir dir(folder);
  if (rawFolder.trimmed().isEmpty() || !dir.exists()) return false;
  folder_ = folder;
  folderList_->clear();
  folderList_->addItem(QStringLiteral(".."));
  // ".." is added by hand and the real dot entries are left out, so it appears exactly once, also
  // at "/", where its path cleans back to "/".
  folderList_->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
  fileList_->clear();
  // An empty pattern means no name filter and lists every file; files sort by name ignoring case,
  // folders by name.
  const QStringList filter = request_.pattern.isEmpty() ? QStringList() : QStringList{request_.pattern};
  fileList_->addItems(dir.entryList(filter, QDir::Files, QDir::Name | QDir::IgnoreCase));
  selectDriveOf(folder);
  pathLabel_->setToolTip(folder);
  // Middle elision keeps both the start and the last folder visible within the label's 266 pixels;
  // the tooltip holds the full path.
  pathLabel_->setText(pathLabel_->fontMetrics().elidedText(folder, Qt::ElideMiddle, pathLabel_->width()));
  return true;
}

// The drive entry holding `folder` is looked up among the box texts; with no match (-1) the
// selection stays as it is.
void FolderChooserDialog::selectDriveOf(const QString& folder) {
  QStringList entries;
  for (int i = 0; i < driveList_->count(); ++i) entries.append(driveList_->itemText(i));
  const int at = DriveEntryIndex(entries, folder);
  if (at >= 0) driveList_->setCurrentIndex(at);
}

// The dialog is disabled while the drive is checked so no click lands in between; a drive that
// cannot be read shows a message and leaves the lists and folder_ unchanged.
void FolderChooserDialog::changeDrive(int entryIndex) {
  setEnabled(false);
  const QString root = EnsureTrailingSlash(RootOfDriveEntry(driveList_->itemText(entryIndex)));
  if (DirectoryExists(root)) {
    request_.driveRoot = root;
    showFolder(root);
    setEnabled(true);
    return;
  }
  ShowMessage(DriveNotReadyMessage(root, kChooserDriveTexts), 0, LoadText(0));
  // The lists keep showing the previous folder.
  selectDriveOf(folder_);
  setEnabled(true);
}

// In FileName mode an empty name keeps the dialog open and writes nothing. The request is filled
// before the name check, so a rejected name leaves these fields set while the user tries again.
// Folder mode takes any text, even empty, and fullPath then ends at the folder's slash.
void FolderChooserDialog::onOk() {
  const QString name = fileNameEdit_->text();
  if (mode_ == ChooserMode::FileName && name.isEmpty()) return;
  request_.cancelled = false;
  request_.fullPath = EnsureTrailingSlash(folder_) + name;
  request_.fileName = name;
  request_.startFolder = folder_;
  request_.chosenFolder = folder_;
  if (mode_ == ChooserMode::FileName && !IsValidFileName(name)) {
    ShowMessage(LoadText(12001) + u'\n' + name, 0, LoadText(0));
    return;
  }
  finish();
  accept();
}

// The shown folder is kept as startFolder even on cancel, so the next opening starts there;
// PlayWaveNormal with an empty path stops and closes the player if one exists.
void FolderChooserDialog::onCancel() {
  request_.cancelled = true;
  request_.startFolder = folder_;
  PlayWaveNormal(QString());
  finish();
  QDialog::reject();
}

// Escape and the window's close button both come through reject, which gives them the same request
// state as the Cancel button.
void FolderChooserDialog::reject() { onCancel(); }

// Runs at most once, whether from OK, Cancel or the destructor, so the cursor pop and the picture
// release are not repeated.
void FolderChooserDialog::finish() {
  if (finished_) return;
  finished_ = true;
  hide();
  if (tooltips_) tooltips_->removeAll();
  ReleaseButtonPictures(this);
  QApplication::restoreOverrideCursor();
}

// Return and Enter accept from any child with focus, including the lists.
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

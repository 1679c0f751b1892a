// FolderChooserDialog: the program's own modal chooser for another target folder (mode 3) or
// another file name to save under (mode 2). Caller and dialog talk through one
// FileChooserRequest that the caller fills before and reads after.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace velmora {

class GraphicButton;
class ToolTipGroup;

struct FileChooserRequest {
  int mode = 3;          // 2: a file name to save under; 3: a folder
  QString startFolder;   // in: shown at opening; out: the folder shown last
  QString fileName;      // in: proposed name; out on OK: the name entered
  QString pattern;       // file list pattern (empty: all files)
  bool cancelled = true;
  QString fullPath;      // out on OK: folder with "/" + name field
  QString chosenFolder;  // out on OK: the folder shown
  QString driveRoot;     // out after a drive change: the new drive's root
};

// The program's one request record.
FileChooserRequest& ChooserRequest();

class FolderChooserDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FolderChooserDialog(FileChooserRequest& request, QWidget* owner = nullptr);
  ~FolderChooserDialog() override;

  QComboBox* driveList;
  QListWidget* folderList;
  QListWidget* fileList;
  QLineEdit* fileNameEdit;
  GraphicButton* buttons[3] = {};
  QLabel* titleLabel;

  // The folder the lists show (with "/").
  QString Folder() const { return folder_; }
  // Shows `folder` in the folder and file lists; false when it cannot be opened.
  bool ShowFolder(const QString& folder);
  void ChangeDrive(int entryIndex);
  void onOk();
  void onCancel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void applyTexts();
  void Finish();

  FileChooserRequest& request_;
  QString folder_;
  QLabel* pathLabel_ = nullptr;
  ToolTipGroup* tooltips_ = nullptr;
  bool finished_ = false;
};

}  // namespace velmora

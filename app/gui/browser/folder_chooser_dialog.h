// FolderChooserDialog: the program's own modal chooser for another target folder or another
// file name to save under. The caller fills a FileChooserRequest before and reads it after.
// Widgets are private: tests find them by object name (driveList, folderList, fileList,
// fileNameEdit, titleLabel, pathLabel, helpButton, cancelButton, okButton).
#pragma once

#include "core/browser/file_chooser.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace velmora {

class GraphicButton;
class ToolTipGroup;

class FolderChooserDialog : public QDialog {
  Q_OBJECT

 public:
  FolderChooserDialog(ChooserMode mode, FileChooserRequest& request, QWidget* owner = nullptr);
  ~FolderChooserDialog() override;

  // The folder the lists show (with "/").
  QString folder() const { return folder_; }
  // Shows `folder` in the folder and file lists; false when it cannot be opened.
  bool showFolder(const QString& folder);
  void changeDrive(int entryIndex);
  void onOk();
  void onCancel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void applyTexts();
  void selectDriveOf(const QString& folder);
  void finish();

  const ChooserMode mode_;
  FileChooserRequest& request_;
  QString folder_;
  QComboBox* driveList_ = nullptr;
  QListWidget* folderList_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QLineEdit* fileNameEdit_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  GraphicButton* helpButton_ = nullptr;
  GraphicButton* cancelButton_ = nullptr;
  GraphicButton* okButton_ = nullptr;
  ToolTipGroup* tooltips_ = nullptr;
  bool finished_ = false;
};

}  // namespace velmora

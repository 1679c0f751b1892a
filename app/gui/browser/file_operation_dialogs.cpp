#include "gui/browser/file_operation_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>

#include "gui/shell/message_dialog.h"

namespace velmora {

QtFileOperationDialogs::QtFileOperationDialogs(QWidget* parent) : parent_(parent) {}
QtFileOperationDialogs::~QtFileOperationDialogs() = default;

FileOperationDialogs::Answer QtFileOperationDialogs::confirm(const QString& title,
                                                             const QString& question) {
  // The progress window of an earlier item goes first: as a window-modal dialog it would
  // stand over the question and take its clicks and keys. The next item opens a new one.
  dialog_.reset();
  QMessageBox box(QMessageBox::Question, title, question,
                  QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel,
                  parent_);
  PlaceAboveEveryWindow(&box);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::YesToAll: return Answer::YesToAll;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

bool QtFileOperationDialogs::progress(const QString& title, int done, int total,
                                      const QString& current) {
  if (!dialog_) {
    dialog_ = std::make_unique<QProgressDialog>(parent_);
    dialog_->setWindowTitle(title);
    dialog_->setMinimumDuration(500);
    dialog_->setWindowModality(Qt::WindowModal);
  }
  dialog_->setMaximum(total);
  dialog_->setValue(done);
  dialog_->setLabelText(current);
  QApplication::processEvents();
  return !dialog_->wasCanceled();
}

void QtFileOperationDialogs::progressDone() { dialog_.reset(); }

void QtFileOperationDialogs::error(const QString& title, const QString& text) {
  // The progress window goes first, as before a question: shown by its own timer while the
  // message waits, it would cover the message. The next item opens a new one.
  dialog_.reset();
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent_);
  PlaceAboveEveryWindow(&box);
  box.exec();
}

}  // namespace velmora

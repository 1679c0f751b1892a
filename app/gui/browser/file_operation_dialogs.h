// The file operations' questions, progress and errors as the desktop user sees them:
// message boxes and a progress dialog owned by a window.
#pragma once

#include "core/browser/file_operation.h"

#include <memory>

class QWidget;
class QProgressDialog;

namespace velmora {

class QtFileOperationDialogs : public FileOperationDialogs {
 public:
  explicit QtFileOperationDialogs(QWidget* parent);
  ~QtFileOperationDialogs() override;

  Answer confirm(const QString& title, const QString& question) override;
  bool progress(const QString& title, int done, int total, const QString& current) override;
  void progressDone() override;
  void error(const QString& title, const QString& text) override;

 private:
  QWidget* parent_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace velmora

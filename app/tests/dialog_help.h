// For the dialog tests: the help file in a scratch program folder, and the check that a
// dialog's help opens over it.
#pragma once

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextBrowser>

#include <testsupport/tempdir.h>

#include "core/shell/program_paths.h"
#include "gui/shell/help.h"

namespace velmora::dialog_test {

// The help file in a scratch program folder, for the help buttons.
class HelpFolder {
 public:
  HelpFolder() {
    const QString folder = QString::fromStdString(dir_.path().string());
    if (!QFile::copy(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/Velmora-Encoder.hlp"),
                     folder + QStringLiteral("/Velmora-Encoder.hlp")))
      qFatal("the help file could not be copied");
    velmora::SetProgramFolder(folder);
  }
  ~HelpFolder() { velmora::SetProgramFolder(QString()); }

 private:
  testsupport::TempDir dir_;
};

// Opens the dialog modally as the program does, presses `press`, and checks that the help
// window opened over the dialog (its child, so the dialog's modality does not block it).
template <typename Dialog, typename Press>
void HelpOpensOverTheDialog(Dialog& dialog, Press press) {
  HelpFolder help;
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  QTRY_COMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(&dialog));
  press();
  QTextBrowser* window = velmora::HelpWindow();
  QVERIFY2(window, "the help did not open");
  QVERIFY(window->isVisible());
  QCOMPARE(window->parentWidget(), static_cast<QWidget*>(&dialog));
  QVERIFY(window->isWindow());
  window->close();
  QTRY_VERIFY(!velmora::HelpWindow());
  dialog.hide();
}

}  // namespace velmora::dialog_test

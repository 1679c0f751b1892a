#include "gui/shell/help.h"

#include "gui/shell/artwork.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/program_paths.h"
#include "core/shell/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace velmora {
namespace {

QPointer<QTextBrowser> helpWindow;

}  // namespace

QTextBrowser* HelpWindow() { return helpWindow.data(); }

void ShowHelp() {
  const QString path = ProgramFolder() + QLatin1String(kHelpFileName);
  if (!QFileInfo(path).isFile()) {
    ShowMessage(LoadText(106) + u'\n' + LoadText(0) + LoadText(107), kStyleOkOnly, LoadText(0));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowMessage(LoadText(106) + u'\n' + LoadText(0) + LoadText(107), kStyleOkOnly, LoadText(0));
    return;
  }
  // Over a modal dialog (the quality dialog, the tag editor) the help window belongs to
  // that dialog: a window outside it would be blocked by its modality and take no input.
  QWidget* modal = QApplication::activeModalWidget();
  if (!helpWindow) {
    helpWindow = new QTextBrowser;
    helpWindow->setObjectName(QStringLiteral("helpWindow"));
    helpWindow->setAttribute(Qt::WA_DeleteOnClose);
    helpWindow->setOpenExternalLinks(false);
    helpWindow->setWindowIcon(QIcon(ProgramIcon(64)));
    helpWindow->resize(640, 560);
  }
  if (helpWindow->parentWidget() != modal) helpWindow->setParent(modal, Qt::Window);
  helpWindow->setWindowTitle(LoadText(0) + QStringLiteral(" - Help"));
  helpWindow->setSearchPaths({ProgramFolder()});
  helpWindow->setHtml(QString::fromUtf8(file.readAll()));
  helpWindow->show();
  helpWindow->raise();
  helpWindow->activateWindow();
}

}  // namespace velmora

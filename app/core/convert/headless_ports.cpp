/*
 * Window, dialogs and progress ports that record each call made on them and answer from scripted
 * queues, with optional hooks so a driver can act at each event turn, message or progress open.
 */
#include "core/convert/headless_ports.h"

#include <QCoreApplication>

#include "core/shell/message_codes.h"

namespace velmora {

void HeadlessWindow::StopPlayback() {
  ++stops;
  playing = false;
}

void HeadlessWindow::ProcessEvents() {
  QCoreApplication::processEvents();
  if (onEvents) onEvents();
}

int ScriptedDialogs::ShowMessage(const QString& text, int style) {
  messages.append(text);
  if (onMessage) onMessage(text);
  if (style != kStyleYesNo) return kResultOk;
  // Only Yes/No questions use up a scripted answer, the oldest first; once the queue is empty
  // every question gets defaultAnswer.
  return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

FileChoice ScriptedDialogs::ChooseFile(ChooserMode mode, const QString& startFolder,
                                        const QString& fileName) {
  chooserModes.append(mode);
  chooserFolders.append(startFolder);
  chooserNames.append(fileName);
  return choices.isEmpty() ? FileChoice{} : choices.takeFirst();
}

void RecordingProgress::Open() {
  ++opens;
  if (onOpen) onOpen();
}

}  // namespace velmora

// What the desktop's batch conversion needs from the rest of the application, as small
// interfaces: the main window, the message box and file chooser, the progress dialog, the
// quality dialog and the tag editor. The windows implement them thinly; runs without a
// window use the headless set of headless_ports.h.
#pragma once

#include <QString>
#include <QStringList>

#include "core/browser/file_chooser.h"
#include "core/convert/quality_handover.h"
#include "core/tags/tag_handover.h"

namespace velmora {

enum class ConversionPointer { Normal, Hourglass, Icon };

// The main window as the run sees it.
class ConversionWindow {
 public:
  virtual ~ConversionWindow() = default;
  // The target folder captured at the last mouse press in a file list.
  virtual QString CapturedTargetFolder() const = 0;
  // The folder the target pane shows now.
  virtual QString TargetPaneFolder() const = 0;
  // The selected entries of the active pane, in list order, as full paths.
  virtual QStringList SelectedSourcePaths() const = 0;
  virtual bool IsPlaying() const = 0;
  virtual void StopPlayback() = 0;
  virtual void SetRescanTimer(bool on) = 0;
  virtual void SetPointer(ConversionPointer pointer) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void RefreshTargetPane() = 0;
  virtual void ProcessEvents() = 0;
};

// What the file chooser answers.
struct FileChoice {
  bool cancelled = true;
  QString fullPath;
  QString chosenFolder;
};

// The modal questions of the run.
class ConversionDialogs {
 public:
  virtual ~ConversionDialogs() = default;
  // The application's message box with its style codes and results (6 yes, 7 no, 1 OK).
  virtual int ShowMessage(const QString& text, int style) = 0;
  virtual FileChoice ChooseFile(ChooserMode mode, const QString& startFolder,
                                const QString& fileName) = 0;
  // The system message box that lists the encoder parameters when the log is on.
  virtual void ShowParameters(const QString& text) = 0;
};

// The progress dialog: fields written by the run (which keeps what it wrote itself), the
// cancel flag read after each poll.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void SetDetails(const QString& text) = 0;
  virtual void SetFileNumber(int number) = 0;
  virtual void SetFileCount(int count) = 0;
  virtual void SetElapsed(const QString& text) = 0;
  virtual void SetRemaining(const QString& text) = 0;
  virtual void SetSpeed(const QString& text) = 0;
  virtual void SetPercentText(const QString& text) = 0;
  virtual void SetPercent(int percent) = 0;
  virtual bool Cancelled() const = 0;
  virtual void SetCancelled(bool cancelled) = 0;
  virtual void TakeFocus() = 0;
};

// The quality dialog's current choices, and the tag editor's entries.
class ConversionChoices {
 public:
  virtual ~ConversionChoices() = default;
  virtual Mp3QualitySettings Quality() = 0;
  virtual TagEntries ReadTagEntries() = 0;
  virtual void ClearTagEntries() = 0;
};

}  // namespace velmora

// The desktop batch run's ports without any window, for runs that have none: the tests of
// the run and the benchmark driver. Each records what the run did to it and answers from
// what it was given, so a test can both script a run and check what the user would have
// seen.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/convert/batch_conversion.h"
#include "core/convert/conversion_ports.h"

namespace velmora {

// The main window: a target folder, a selection, and the run's effects counted.
class HeadlessWindow : public ConversionWindow {
 public:
  QString capturedFolder;  // the target folder at the last mouse press
  QString paneFolder;      // the folder the target pane shows
  QStringList selected;
  bool playing = false;
  int stops = 0;
  bool rescanOn = true;
  bool enabled = true;
  int refreshes = 0;
  // Runs after the application's events at every turn the run gives the window.
  std::function<void()> onEvents;

  // Both target folders at once, as a window whose target pane was clicked last.
  void SetTargetFolder(const QString& folder) { capturedFolder = paneFolder = folder; }

  QString CapturedTargetFolder() const override { return capturedFolder; }
  QString TargetPaneFolder() const override { return paneFolder; }
  QStringList SelectedSourcePaths() const override { return selected; }
  bool IsPlaying() const override { return playing; }
  void StopPlayback() override;
  void SetRescanTimer(bool on) override { rescanOn = on; }
  void SetPointer(ConversionPointer) override {}
  void SetEnabled(bool on) override { enabled = on; }
  void RefreshTargetPane() override { ++refreshes; }
  void ProcessEvents() override;
};

// The message box and file chooser: messages recorded, questions answered from `answers`
// in order (then `defaultAnswer`), choosers from `choices` in order (then cancelled).
class ScriptedDialogs : public ConversionDialogs {
 public:
  QStringList messages;
  QList<int> answers;
  int defaultAnswer = 7;  // No
  QList<FileChoice> choices;
  QList<ChooserMode> chooserModes;
  QStringList chooserFolders;
  QStringList chooserNames;
  QStringList parameters;
  // Sees every message as it is shown (a driver prints them).
  std::function<void(const QString&)> onMessage;

  int ShowMessage(const QString& text, int style) override;
  FileChoice ChooseFile(ChooserMode mode, const QString& startFolder, const QString& fileName) override;
  void ShowParameters(const QString& text) override { parameters.append(text); }
};

// The progress dialog: every field the run writes kept as written.
class RecordingProgress : public ProgressView {
 public:
  int opens = 0;
  int closes = 0;
  int fileNumber = 0;
  int fileCount = 0;
  QString details, elapsed, remaining, speed, percentText;
  int percent = 0;
  bool cancel = false;
  std::function<void()> onOpen;

  void Open() override;
  void Close() override { ++closes; }
  void SetDetails(const QString& text) override { details = text; }
  void SetFileNumber(int number) override { fileNumber = number; }
  void SetFileCount(int count) override { fileCount = count; }
  void SetElapsed(const QString& text) override { elapsed = text; }
  void SetRemaining(const QString& text) override { remaining = text; }
  void SetSpeed(const QString& text) override { speed = text; }
  void SetPercentText(const QString& text) override { percentText = text; }
  void SetPercent(int value) override { percent = value; }
  bool Cancelled() const override { return cancel; }
  void SetCancelled(bool value) override { cancel = value; }
  void TakeFocus() override {}
};

// Quality choices and tag entries as given; clearing the entries empties them.
class FixedChoices : public ConversionChoices {
 public:
  Mp3QualitySettings quality;
  TagEntries entries;
  Mp3QualitySettings Quality() override { return quality; }
  TagEntries ReadTagEntries() override { return entries; }
  void ClearTagEntries() override { entries = TagEntries{}; }
};

// One of each, wired to an encoder.
struct HeadlessPorts {
  HeadlessWindow window;
  ScriptedDialogs dialogs;
  RecordingProgress progress;
  FixedChoices choices;

  ConversionPorts Ports(EncoderLibrary* encoder) { return {&window, &dialogs, &progress, &choices, encoder}; }
};

}  // namespace velmora

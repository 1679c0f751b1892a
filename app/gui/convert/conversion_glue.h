// The conversion's interfaces served by the real dialogs: the application's message box,
// the file chooser the main window supplies, the quality dialog and the tag editor.
#pragma once

#include <functional>

#include "core/convert/conversion_ports.h"

namespace velmora {

class QualityDialog;
class TagEditorDialog;

class MessageBoxDialogs : public ConversionDialogs {
 public:
  using Chooser =
      std::function<FileChoice(ChooserMode mode, const QString& startFolder, const QString& fileName)>;
  explicit MessageBoxDialogs(Chooser chooser) : chooser_(std::move(chooser)) {}

  // The message box titled with the program name (text 0).
  int ShowMessage(const QString& text, int style) override;
  // Without a chooser every choice counts as cancelled.
  FileChoice ChooseFile(ChooserMode mode, const QString& startFolder, const QString& fileName) override;
  // The system's standard box with its default title.
  void ShowParameters(const QString& text) override;

 private:
  Chooser chooser_;
};

// The quality dialog's controls and the tag editor's entries. Each dialog is asked for
// through a function, so it can be created at its first use.
class DialogChoices : public ConversionChoices {
 public:
  DialogChoices(std::function<QualityDialog*()> quality, std::function<TagEditorDialog*()> tags)
      : quality_(std::move(quality)), tags_(std::move(tags)) {}

  Mp3QualitySettings Quality() override;
  TagEntries ReadTagEntries() override;
  void ClearTagEntries() override;

 private:
  std::function<QualityDialog*()> quality_;
  std::function<TagEditorDialog*()> tags_;
};

}  // namespace velmora

// The desktop's batch conversion of WAV files into MP3 files in the target folder:
// gathering the files, checking each target with the user, converting each file through
// the one conversion call (mp3_conversion.h) and showing its progress. Plain logic; the
// windows reach it through the interfaces of conversion_ports.h.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

#include "core/convert/conversion_ports.h"
#include "core/convert/encoder_library.h"
#include "core/convert/mp3_conversion.h"

namespace velmora {

struct ConversionPorts {
  ConversionWindow* window = nullptr;
  ConversionDialogs* dialogs = nullptr;
  ProgressView* progress = nullptr;
  ConversionChoices* choices = nullptr;
  EncoderLibrary* encoder = nullptr;  // the conversion's encoder, used for the whole run
};

class BatchConversion {
 public:
  explicit BatchConversion(const ConversionPorts& ports);

  // The convert command: converts the active pane's selection, or the dropped files when
  // a drop started the run.
  void Run();
  // A drop of files onto the target list: they become the run's input, in drop order.
  void ConvertDropped(const QStringList& paths);

  // The target of a source whose extension is "wav" in any case: the target pane's
  // folder, the source's name without extension, ".mp3". False (target unchanged) for
  // other sources.
  bool ChangeExtension(const QString& source, QString& target);

  // True when a file may be written at `path`, which the questions of this check may
  // change (another folder, another name, or the old file deleted).
  bool CheckTargetPath(QString& path, double minimumFree, const QString& defaultExtension);

  bool dropMode() const { return dropMode_; }

 private:
  enum class FileOutcome { Next, EndRun };

  void GatherFiles();
  FileOutcome ConvertOne(int k);
  // The progress dialog's figures, once a second while a file converts; the window takes
  // its turn at every poll, and the dialog's cancel button becomes the run's cancel flag.
  void ShowProgress(const ConversionProgress& progress, int k, const QString& source, const QString& target,
                    int64_t fileBytes);
  void EndRun();
  QString ParameterListing() const;

  ConversionPorts ports_;
  bool dropMode_ = false;
  QStringList dropList_;
  QStringList sourceList_;
  QStringList targetList_;
  int accepted_ = 0;
  // One conversion for the whole run: its parameter record is reused from file to file.
  Mp3Conversion conversion_;
  std::atomic<bool> cancel_{false};
  int64_t nextUpdateMs_ = 0;
  // The percentage last written to the dialog: an unchanged one is not written again.
  QString shownPercent_;
};

}  // namespace velmora

// The batch conversion of WAV files into MP3 files in the target folder: gathering the
// files, checking each target, driving one encoding job per file and showing its
// progress. Plain logic; the windows reach it through the interfaces of
// conversion_ports.h.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "core/convert/conversion_ports.h"

namespace velmora {

struct ConversionPorts {
  ConversionWindow* window = nullptr;
  ConversionDialogs* dialogs = nullptr;
  ProgressView* progress = nullptr;
  ConversionChoices* choices = nullptr;
  EncoderLibrary* encoder = nullptr;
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
  // Polls the job until it ends or the user cancels; the last status.
  int32_t PollUntilDone(int64_t fileBytes);
  void EndRun();
  QString ParameterListing() const;

  ConversionPorts ports_;
  bool dropMode_ = false;
  QStringList dropList_;
  QStringList sourceList_;
  QStringList targetList_;
  int accepted_ = 0;
  // One record reused from file to file: a field a step leaves alone keeps its value.
  Mp3EncodeParams params_{};
  WaveFormatInfo format_{};
};

}  // namespace velmora

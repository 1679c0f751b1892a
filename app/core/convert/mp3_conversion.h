// Converting one source file into one MP3 file: the one conversion call of the desktop's
// batch run and of velmora-encode. It drives libmp3codec.so's encoding job; the MP3 is
// written under a temporary name beside its target and put in place by the target policy
// only when complete, so a failure or a cancel leaves every file as it was. No window:
// progress goes to a callback, a cancel comes through a flag, and the result names what
// happened and says it in plain English.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include <mp3codec.h>

#include "core/convert/encoder_library.h"
#include "core/convert/target_placement.h"
#include "core/shell/settings.h"
#include "core/tags/tag_handover.h"

namespace velmora {

struct ConversionRequest {
  std::string source;  // paths as the file system's bytes
  std::string target;
  Mp3QualitySettings quality;
  // The tag editor's entries; what is left empty comes from the source's name.
  TagEntries tag;
  TargetPolicy policy = TargetPolicy::Replace;
};

enum class ConversionOutcome { Converted, Skipped, Failed, Cancelled };

enum class ConversionReason {
  None,               // converted
  Cancelled,          // the cancel flag was set while the job ran
  EncoderMissing,     // libmp3codec.so or its functions could not be bound
  SourceRefused,      // the encoder cannot read the source as a WAV file it knows
  TargetExists,       // Keep policy: a file is at the target
  TargetNotWritable,  // no file can be made beside the target
  JobRefused,         // the encoder refused to set the job up
  StartRefused,       // the encoder refused to start
  StoppedEarly,       // the job stopped before the end (a read or write failed, a full disk)
  TargetIsSource,     // the target is the source file itself
  NotPlaced,          // the finished MP3 could not be put at the target
};

struct ConversionResult {
  ConversionOutcome outcome = ConversionOutcome::Failed;
  ConversionReason reason = ConversionReason::None;
  // For a person: what happened, without any temporary path.
  std::string text;
  // The encoding job's own result code where it refused (1 when the call could not be made).
  int32_t libraryResult = MP3_ENCODE_OK;
  // Where the MP3 went (under Number, perhaps another name than the request's target).
  std::string target;
};

struct ConversionProgress {
  enum class Stage {
    Starting,  // the job is set up and about to start
    Started,   // the job runs (parameters() holds what it runs with)
    Encoding,  // one status poll while the job runs
  };
  Stage stage = Stage::Starting;
  int percent = 0;         // Encoding: 1..100 of the file, by the last status
  int64_t elapsedMs = 0;   // Encoding: since the job started
};

using ConversionProgressCallback = std::function<void(const ConversionProgress&)>;

class Mp3Conversion {
 public:
  explicit Mp3Conversion(EncoderLibrary& encoder) : encoder_(encoder) {}

  // Converts request.source into an MP3 at request.target. The callback runs on this thread
  // at each stage and at every status poll, so a window can take its turn there; setting
  // `cancel` (there or from another thread) ends the job and removes what it wrote.
  ConversionResult Convert(const ConversionRequest& request, const ConversionProgressCallback& progress,
                           const std::atomic<bool>& cancel);

  // The encoder's parameter record of the last job. One record is reused from file to file,
  // so a field the quality choices leave alone (a list without selection) keeps its value.
  const Mp3EncodeParams& parameters() const { return params_; }

 private:
  int32_t PollUntilDone(const ConversionProgressCallback& progress, const std::atomic<bool>& cancel);

  EncoderLibrary& encoder_;
  Mp3EncodeParams params_{};
  WaveFormatInfo format_{};
};

}  // namespace velmora

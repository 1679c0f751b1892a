/*
 * Runs one file through the encoder's job in a fixed order: read the WAV format, fill the
 * parameter record, claim the target name, set the stream up on a temporary beside the target,
 * start, poll the status, deinit, then commit the temporary or discard it. Each step logs its
 * result under one settings section and turns a failure into its own ConversionReason. ClaimedName
 * removes the empty name it holds unless the successful end releases it. params_ and format_ live
 * across calls, so any field a step does not rewrite keeps the previous file's value.
 */
#include "core/convert/mp3_conversion.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/convert/quality_handover.h"
#include "core/shell/log.h"
#include "fileio/open.h"
#include "fileio/replace.h"

namespace velmora {

namespace {

// Between two status polls the caller's window may take its turn; this short wait keeps the
// poll from taking a whole processor away from the encoder's worker.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// Written into format_.cbSize before every GetWaveInfo call, since format_ is reused from file to
// file.
constexpr uint16_t kFormatExtraBytes = 12;
// The result taken when a call could not be made at all (the optional had no value);
// ConversionResult.libraryResult reports it then.
constexpr int32_t kCallFailed = 1;
constexpr int kMostPercent = 100;

const QString kSection = QStringLiteral("mconvertTOmp3");

// Paths stay bytes throughout; they are decoded to text only for log lines and display names.
QString Decoded(const std::string& path) { return QFile::decodeName(path.c_str()); }
QString NameOf(const std::string& path) { return QFileInfo(Decoded(path)).fileName(); }
QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

ConversionResult Ended(ConversionOutcome outcome, ConversionReason reason, std::string text,
                       int32_t libraryResult = MP3_ENCODE_OK) {
  ConversionResult result;
  result.outcome = outcome;
  result.reason = reason;
  result.text = std::move(text);
  result.libraryResult = libraryResult;
  return result;
}

ConversionResult Failed(ConversionReason reason, std::string text, int32_t libraryResult = MP3_ENCODE_OK) {
  return Ended(ConversionOutcome::Failed, reason, std::move(text), libraryResult);
}

// Appends the library's bind error, whitespace simplified, to a fixed message; an empty error adds
// no colon.
std::string Unbound(const EncoderLibrary& encoder) {
  const QString why = encoder.BindError().simplified();
  return "the encoder library cannot be used" + (why.isEmpty() ? std::string() : ": " + why.toStdString());
}

std::string Refused(const char* what, int32_t code) {
  return std::string(what) + " (encoder result " + std::to_string(code) + ")";
}

// A name claimed for the new MP3 (Keep and Number) that is removed again unless the MP3
// took its place.
class ClaimedName {
 public:
  // Unlinks the held name when the scope ends; Release clears it so that a placed MP3 stays.
  ~ClaimedName() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  void Hold(std::string path) { path_ = std::move(path); }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace

ConversionResult Mp3Conversion::Convert(const ConversionRequest& request, const ConversionProgressCallback& progress,
                                        const std::atomic<bool>& cancel) {
  const std::string& source = request.source;
  const QString sourceName = NameOf(source);
  // Flags and quality go in before the source is read; bit rates and stereo mode need its sample
  // rate and channels, so they follow GetWaveInfo.
  HandOverFlagsAndQuality(request.quality, params_);

  format_.cbSize = kFormatExtraBytes;
  const std::optional<int32_t> wave = encoder_.GetWaveInfo(source, &format_);
  // The log shows kCallFailed for an unbound call too, but the checks below still tell that case
  // apart from a refusal.
  const int32_t waveResult = wave.value_or(kCallFailed);
  WriteLog(kSection, QStringLiteral("CheckWaveFileResult (") + sourceName + QStringLiteral("):") +
                         QString::number(waveResult));
  if (!wave) return Failed(ConversionReason::EncoderMissing, Unbound(encoder_), kCallFailed);
  if (waveResult != MP3_ENCODE_OK)
    return Failed(ConversionReason::SourceRefused,
                  Refused("the encoder cannot read it as a WAV file it knows", waveResult), waveResult);

  HandOverForSource(request.quality, format_.nSamplesPerSec, format_.nChannels, params_);
  const Id3v1Tag tag = TagForSource(request.tag, Decoded(source));
  // The tag is copied byte for byte into the parameter record; the assertion stops the build when
  // the two sizes differ.
  static_assert(sizeof params_.tag == sizeof tag);
  std::memcpy(&params_.tag, &tag, sizeof tag);

  ClaimedName claimed;
  // Keep and Number create an empty file here. An empty result with EEXIST (Keep found a file, or
  // Number used up its names) is a skip, not a failure.
  const std::string target = ClaimTargetName(request.target, request.policy);
  if (target.empty()) {
    if (errno == EEXIST)
      return Ended(ConversionOutcome::Skipped, ConversionReason::TargetExists, "the target exists");
    return Failed(ConversionReason::TargetNotWritable,
                  "cannot create the target: " + std::string(std::strerror(errno)));
  }
  // Replace created nothing, so nothing is held; a file already at the target must survive a
  // failed run.
  if (request.policy != TargetPolicy::Replace) claimed.Hold(target);

  fileio::ReplacementFile replacement;
  const bool staged = replacement.Open(target);
  // errno is captured at once, before later calls can overwrite it.
  const std::string stagingError = staged ? std::string() : std::strerror(errno);
  const std::string work = replacement.temporaryPath();
  // When staging failed the init call is not made, but the log line below still records
  // kCallFailed.
  const std::optional<int32_t> init =
      staged ? encoder_.MP3InitStream(source, work, &params_) : std::optional<int32_t>(kCallFailed);
  const int32_t initResult = init.value_or(kCallFailed);
  WriteLog(kSection, QStringLiteral("MP3InitStream (") + sourceName + QStringLiteral(")->(") + NameOf(target) +
                         QStringLiteral(") result:") + QString::number(initResult));
  if (!staged) return Failed(ConversionReason::TargetNotWritable, "cannot write beside the target: " + stagingError);
  // MP3DeInitStream is called after a refused init as well, as on every later exit from the job.
  if (initResult != MP3_ENCODE_OK) {
    encoder_.MP3DeInitStream();
    return Failed(ConversionReason::JobRefused,
                  init ? Refused("the encoder refused the job", initResult) : Unbound(encoder_), initResult);
  }

  if (progress) progress({ConversionProgress::Stage::Starting, 0, 0});
  const std::optional<int32_t> start = encoder_.StartEncoding();
  // A start result above 100 is logged as 100.
  const int32_t startResult = std::min(start.value_or(kCallFailed), kMostPercent);
  WriteLog(kSection, QStringLiteral("StartEncoding result:") + QString::number(startResult));
  // No pause before the first poll: libmp3codec.so marks the job running inside
  // StartEncoding, so the first status is already this file's.
  if (startResult != MP3_ENCODE_OK) {
    encoder_.MP3DeInitStream();
    return Failed(ConversionReason::StartRefused,
                  start ? Refused("the encoder could not start", startResult) : Unbound(encoder_), startResult);
  }
  if (progress) progress({ConversionProgress::Stage::Started, 0, 0});

  // Deinit runs once polling ends, whether the job finished, stopped or was cancelled; the cancel
  // flag is read only afterwards, so a cancel set meanwhile still counts.
  const int32_t finalStatus = PollUntilDone(progress, cancel);
  const int32_t releaseResult = encoder_.MP3DeInitStream().value_or(kCallFailed);
  const bool cancelled = cancel.load();
  WriteLog(kSection, QStringLiteral("Encoding complete MP3DeInitStream result:") + QString::number(releaseResult));
  WriteLog(kSection, QStringLiteral("Encoding cancel by user:") + BoolText(cancelled));

  // A cancel wins over a finished status, and its result names no target.
  if (cancelled) return Ended(ConversionOutcome::Cancelled, ConversionReason::Cancelled, "interrupted");
  // The job stopped before its end (a read or write failed, the drive is full), or the
  // finished MP3 could not be put in place: the cut-short temporary goes.
  ConversionResult result;
  // Checked in order: a stopped job, then a target that is the source, then the commit; the first
  // that fails becomes the result, and a later check is not made.
  if (finalStatus == MP3_ENCODE_STATUS_NOT_RUNNING)
    result = Failed(ConversionReason::StoppedEarly,
                    "the encoder stopped before the end of the file (a read or write failed, or the disk is full)");
  else if (fileio::SameFile(source, target))
    result = Failed(ConversionReason::TargetIsSource, "the target is the source file");
  else if (!replacement.Commit())
    result = Failed(ConversionReason::NotPlaced, "cannot put the MP3 in place: " + std::string(std::strerror(errno)));
  // A default ConversionResult has reason None, so this separates every failure above from a clean
  // commit.
  if (result.reason != ConversionReason::None) {
    replacement.Discard();
    WriteLog(kSection, QStringLiteral("Convert result: not complete, temporary removed: ") + Decoded(work) +
                           QStringLiteral(" ->") + Decoded(target));
    return result;
  }
  // The claimed name now holds the committed MP3, so it must not be unlinked.
  claimed.Release();
  WriteLog(kSection, QStringLiteral("Convert result:0 ") + Decoded(source) + QStringLiteral(" ->") + Decoded(target));
  // The reason stays None and the text empty; only the outcome and the target are set.
  result.outcome = ConversionOutcome::Converted;
  result.target = target;
  return result;
}

// Loops until the job reports finished or not running, or the cancel flag is set, and returns the
// last status seen (kCallFailed when cancelled before any poll).
int32_t Mp3Conversion::PollUntilDone(const ConversionProgressCallback& progress, const std::atomic<bool>& cancel) {
  QElapsedTimer clock;
  clock.start();
  int32_t status = kCallFailed;
  int percent = 1;
  for (;;) {
    if (progress) progress({ConversionProgress::Stage::Encoding, percent, clock.elapsed()});
    // Cancel is checked after the callback, so a cancel set inside the callback ends the loop
    // before the next status call.
    if (cancel.load()) return status;
    // A status call that cannot be made keeps the previous status, so the loop goes on instead of
    // ending.
    status = encoder_.GetEncodeStatus().value_or(status);
    if (status == MP3_ENCODE_STATUS_FINISHED) {
      WriteLog(kSection, QStringLiteral("Encoding succesfully complete"));
      return status;
    }
    if (status == MP3_ENCODE_STATUS_NOT_RUNNING) {
      WriteLog(kSection, QStringLiteral("Encoding not succesfully complete"));
      return status;
    }
    // Any other status is shown as a percent clamped to 1..100: a status of 250 shows 100, and -4
    // shows 1.
    percent = status > kMostPercent ? kMostPercent : (status < 1 ? 1 : status);
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace velmora

#include "cli/file_conversion.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "cli/audio_decoder.h"
#include "cli/id3v2_writer.h"
#include "cli/loudness.h"
#include "cli/plan.h"
#include "cli/tag_fields.h"
#include "core/convert/batch_conversion.h"
#include "core/convert/mp3codec_encoder.h"
#include "fileio/open.h"
#include "core/frame/binder.h"
#include "core/frame/message_codes.h"

namespace velmora::cli {

namespace fs = std::filesystem;

namespace {

// Of a decoded input's progress, this share is the decoding; the rest is the encoding.
constexpr double kDecodeShare = 0.15;
constexpr int32_t kStatusFinished = -1024;
constexpr int32_t kStatusNotRunning = -512;
constexpr int kMostNumberedNames = 100000;

}  // namespace

Mp3QualitySettings QualitySettingsOf(const QualityChoice& q) {
  Mp3QualitySettings s;
  s.stereoMode = static_cast<int16_t>(q.stereoMode);
  s.minBitRate = static_cast<int16_t>(q.minBitRate);
  s.maxBitRate = static_cast<int16_t>(q.maxBitRate);
  s.quality = static_cast<int16_t>(q.quality);
  s.vbrQuality = static_cast<int16_t>(q.vbrQuality);
  s.cbr = q.cbr;
  s.vbr = !q.cbr;
  s.vbrWriteHeader = q.vbrHeader;
  s.copyright = q.copyright;
  s.original = q.original;
  s.privateFlag = q.privateBit;
  s.writeCrc = q.crc;
  return s;
}

namespace {

// The main window as the run sees it: the one source selected, the staging folder as
// the target pane.
class StagingWindow : public ConversionWindow {
 public:
  StagingWindow(QString source, QString folder) : source_(std::move(source)), folder_(std::move(folder)) {}
  QString CapturedTargetFolder() const override { return folder_; }
  QString TargetPaneFolder() const override { return folder_; }
  QStringList SelectedSourcePaths() const override { return {source_}; }
  bool IsPlaying() const override { return false; }
  void StopPlayback() override {}
  void SetRescanTimer(bool) override {}
  void SetPointer(ConversionPointer) override {}
  void SetEnabled(bool) override {}
  void RefreshTargetPane() override {}
  void ProcessEvents() override {}

 private:
  QString source_;
  QString folder_;
};

// Messages become the file's failure reason; questions are answered No and choosers
// cancelled, so nothing outside the staging folder is ever touched.
class RecordingDialogs : public ConversionDialogs {
 public:
  int ShowMessage(const QString& text, int) override {
    messages.append(text.simplified());
    return kResultNo;
  }
  FileChoice ChooseFile(int, const QString&, const QString&) override { return {}; }
  void ShowParameters(const QString&) override {}
  QStringList messages;
};

// The progress dialog: its cancel flag is the program's interrupt.
class InterruptProgress : public ProgressView {
 public:
  explicit InterruptProgress(const std::atomic<bool>& cancel) : cancel_(cancel) {}
  void Open() override {}
  void Close() override {}
  void SetDetails(const QString&) override {}
  void SetFileNumber(int) override {}
  void SetFileCount(int) override {}
  void SetElapsed(const QString&) override {}
  void SetRemaining(const QString&) override {}
  void SetSpeed(const QString&) override {}
  QString PercentText() const override { return percent_; }
  void SetPercentText(const QString& text) override { percent_ = text; }
  void SetPercent(int) override {}
  bool Cancelled() const override { return cancel_.load(); }
  void SetCancelled(bool) override {}
  void TakeFocus() override {}

 private:
  const std::atomic<bool>& cancel_;
  QString percent_;
};

class FixedChoices : public ConversionChoices {
 public:
  FixedChoices(const Mp3QualitySettings& quality, const TagEntries& entries)
      : quality_(quality), entries_(entries) {}
  Mp3QualitySettings Quality() override { return quality_; }
  TagEntries ReadTagEntries() override { return entries_; }
  void ClearTagEntries() override { entries_ = TagEntries{}; }

 private:
  Mp3QualitySettings quality_;
  TagEntries entries_;
};

// The encoding job as the run drives it, watched: whether it started, how it ended, and
// its percentage passed on as progress.
class WatchedEncoder : public EncoderLibrary {
 public:
  WatchedEncoder(EncoderLibrary& inner, std::function<void(double)> progress)
      : inner_(inner), progress_(std::move(progress)) {}

  std::optional<int32_t> GetWaveInfo(const QString& source, WaveFormatInfo* info) override {
    return inner_.GetWaveInfo(source, info);
  }
  std::optional<int32_t> MP3InitStream(const QString& source, const QString& target,
                                       Mp3EncodeParams* params) override {
    return inner_.MP3InitStream(source, target, params);
  }
  std::optional<int32_t> StartEncoding() override {
    started = true;
    return inner_.StartEncoding();
  }
  std::optional<int32_t> GetEncodeStatus() override {
    const std::optional<int32_t> status = inner_.GetEncodeStatus();
    if (status) {
      lastStatus = *status;
      if (*status >= 0 && *status != lastPercent_) {
        lastPercent_ = *status;
        if (progress_) progress_(std::min(*status, 100) / 100.0);
      }
    }
    return status;
  }
  std::optional<int32_t> MP3DeInitStream() override { return inner_.MP3DeInitStream(); }

  bool started = false;
  int32_t lastStatus = 0;

 private:
  EncoderLibrary& inner_;
  std::function<void(double)> progress_;
  int32_t lastPercent_ = -1;
};

QString& BindFailure() {
  static QString message;
  return message;
}

struct BatchOutcome {
  bool encoded = false;  // the job finished and its MP3 is in the staging folder
  bool started = false;  // the encoding began (a failure after that is the file's own)
  std::string reason;
};

// One run of the application's batch conversion over one source.
BatchOutcome RunBatch(const std::string& source, const std::string& stagingFolder,
                      const Options& options, const TagEntries& entries,
                      const std::atomic<bool>& cancel, const std::function<void(double)>& progress) {
  static Mp3CodecEncoder library;
  StagingWindow window(QFile::decodeName(source.c_str()), QFile::decodeName(stagingFolder.c_str()) + u'/');
  RecordingDialogs dialogs;
  InterruptProgress progressView(cancel);
  // The batch conversion writes the ID3v1 tag: its texts spelt in Latin-1 first.
  FixedChoices choices(QualitySettingsOf(options.quality), Id3v1EntriesOf(entries));
  WatchedEncoder encoder(library, progress);
  BindFailure().clear();
  BatchConversion({&window, &dialogs, &progressView, &choices, &encoder}).Run();

  BatchOutcome outcome;
  outcome.started = encoder.started;
  const fs::path staged = fs::path(stagingFolder) / (StemOf(source) + ".mp3");
  outcome.encoded = encoder.lastStatus == kStatusFinished && !cancel.load() && fs::exists(staged);
  if (!outcome.encoded) {
    QStringList reasons;
    if (!BindFailure().isEmpty()) reasons.append(BindFailure().simplified());
    reasons.append(dialogs.messages);
    if (encoder.started && encoder.lastStatus == kStatusNotRunning)
      reasons.append(QStringLiteral("the encoder stopped before the end (a read, conversion or write failure)"));
    if (reasons.isEmpty()) reasons.append(QStringLiteral("not converted"));
    outcome.reason = reasons.join(QStringLiteral(" / ")).toStdString();
  }
  return outcome;
}

bool IsWavName(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".wav";
}

// Renames without replacing; false with errno EEXIST when something is at `to`.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  return false;
}

}  // namespace

ReportMessage PlaceTarget(const std::string& staged, const JobMessage& job) {
  ReportMessage done;
  done.kind = ReportKind::Finished;
  done.id = job.id;
  done.target = job.target;
  if (fileio::SameFile(job.source, job.target)) {
    done.outcome = FileOutcome::Failed;
    done.reason = "the target is the source file";
    return done;
  }
  if (job.policy == IfExists::Overwrite) {
    if (std::rename(staged.c_str(), job.target.c_str()) == 0) {
      done.outcome = FileOutcome::Converted;
      return done;
    }
  } else {
    std::string target = job.target;
    for (int k = 2; k < kMostNumberedNames; ++k) {
      if (RenameNoReplace(staged, target)) {
        done.outcome = FileOutcome::Converted;
        done.target = target;
        return done;
      }
      if (errno != EEXIST) break;
      if (job.policy == IfExists::Skip) {
        done.outcome = FileOutcome::Skipped;
        done.reason = "the target appeared during the conversion: " + target;
        return done;
      }
      target = NumberedName(job.target, k).string();
    }
  }
  done.outcome = FileOutcome::Failed;
  done.reason = "cannot move the MP3 into place: " + std::string(std::strerror(errno));
  return done;
}

namespace {

// The ID3v2 tag (and the picture) of the staged MP3, before it is moved into place; the
// batch conversion has already put the ID3v1 tag at its end.
std::string WriteTags(const std::string& staged, const Options& options, const ProbeResult& probe,
                      const TagEntries& entries, const LoudnessMeter& meter) {
  if (options.tagLayout == TagLayout::Id3v1Only) return {};
  Id3v2Content content = Id3v2ContentFor(options.tags, probe.tags, entries);
  if (options.replayGain) {
    double loudness = 0, peak = 0;
    if (!meter.Result(&loudness, &peak)) return "its loudness could not be measured";
    // Silence has no loudness to bring to the reference: it gets no gain.
    if (std::isfinite(loudness))
      content.userTexts = {{"REPLAYGAIN_TRACK_GAIN", ReplayGainText(loudness)},
                           {"REPLAYGAIN_TRACK_PEAK", ReplayPeakText(peak)}};
  }
  if (!options.noCover) {
    if (!options.coverFile.empty()) {
      if (std::string error = ReadPictureFile(options.coverFile, &content.cover); !error.empty()) return error;
    } else {
      content.cover = probe.picture;
    }
  }
  return WriteId3v2(staged, content, options.tagLayout == TagLayout::Id3v2AndId3v1);
}

ReportMessage Finished(int id, FileOutcome outcome, std::string reason) {
  ReportMessage report;
  report.kind = ReportKind::Finished;
  report.id = id;
  report.outcome = outcome;
  report.reason = std::move(reason);
  return report;
}

}  // namespace

ReportMessage ConvertFile(const JobMessage& job, const FileConversionContext& context) {
  static const bool handlerSet = [] {
    SetBindFailureHandler([](const QString& message) { BindFailure() = message; });
    return true;
  }();
  (void)handlerSet;
  const std::atomic<bool>& cancel = *context.cancel;
  const auto report = [&](ReportKind kind, double value) {
    ReportMessage message;
    message.kind = kind;
    message.id = job.id;
    (kind == ReportKind::Started ? message.seconds : message.fraction) = value;
    if (context.report) context.report(message);
  };

  {
    const fileio::UniqueFd readable = fileio::OpenRegularFd(job.source);
    if (!readable)
      return Finished(job.id, FileOutcome::Failed, "cannot read the input: " + std::string(std::strerror(errno)));
  }
  const ProbeResult probe = ProbeAudioFile(job.source);
  const bool wav = IsWavName(job.source);
  if (!wav && !probe.ok) return Finished(job.id, FileOutcome::Failed, probe.error);
  report(ReportKind::Started, probe.seconds);
  const TagEntries entries = TagEntriesFor(context.options->tags, probe.tags, job.source);
  const fs::path staged = fs::path(job.stagingFolder) / (StemOf(job.source) + ".mp3");

  const bool album = context.options->albumGain;
  LoudnessMeter meter(album);
  PcmSink measure;
  if (context.options->replayGain)
    measure = [&meter](const int16_t* samples, std::size_t frames, int channels, int rate) {
      meter.Add(samples, frames, channels, rate);
    };

  BatchOutcome outcome;
  if (wav) {
    outcome = RunBatch(job.source, job.stagingFolder, *context.options, entries, cancel,
                       [&](double f) { report(ReportKind::Progress, f); });
  }
  // WAV files the encoding job cannot open (a codec or layout it does not know) still
  // convert when FFmpeg reads them.
  const bool decode = !wav || (!outcome.encoded && !outcome.started && !cancel.load() && probe.ok);
  if (decode) {
    const std::string decoded = (fs::path(job.scratchFolder) / (StemOf(job.source) + ".wav")).string();
    const DecodeResult result = DecodeToWav(job.source, decoded, cancel, [&](double f) {
      report(ReportKind::Progress, f * kDecodeShare);
    }, measure);
    if (result.outcome == DecodeOutcome::Cancelled) return Finished(job.id, FileOutcome::Cancelled, "interrupted");
    if (result.outcome == DecodeOutcome::Failed)
      return Finished(job.id, FileOutcome::Failed, wav ? outcome.reason : result.error);
    outcome = RunBatch(decoded, job.stagingFolder, *context.options, entries, cancel, [&](double f) {
      report(ReportKind::Progress, kDecodeShare + f * (1 - kDecodeShare));
    });
    ::unlink(decoded.c_str());
  }

  if (cancel.load()) {
    ::unlink(staged.c_str());
    return Finished(job.id, FileOutcome::Cancelled, "interrupted");
  }
  if (!outcome.encoded) {
    ::unlink(staged.c_str());
    return Finished(job.id, FileOutcome::Failed, outcome.reason);
  }
  if (!decode && measure && context.options->tagLayout != TagLayout::Id3v1Only) {
    // A WAV file the encoding job read itself: its PCM is read once more for the measure.
    const DecodeResult measured = DecodeToWav(job.source, std::string(), cancel, {}, measure);
    if (measured.outcome == DecodeOutcome::Cancelled) {
      ::unlink(staged.c_str());
      return Finished(job.id, FileOutcome::Cancelled, "interrupted");
    }
  }
  if (std::string error = WriteTags(staged.string(), *context.options, probe, entries, meter); !error.empty()) {
    ::unlink(staged.c_str());
    return Finished(job.id, FileOutcome::Failed, error);
  }
  if (album) {
    // The album's gain needs every file of the folder: the MP3 waits, tagged with its
    // track values, until the parent has them all.
    ReportMessage measured;
    measured.kind = ReportKind::Measured;
    measured.id = job.id;
    double loudness = 0;
    meter.Result(&loudness, &measured.peak);
    measured.blockLoudness = meter.BlockLoudness();
    if (context.report) context.report(measured);
    ReportMessage staging = Finished(job.id, FileOutcome::Staged, {});
    staging.target = staged.string();
    return staging;
  }
  ReportMessage placed = PlaceTarget(staged.string(), job);
  ::unlink(staged.c_str());
  return placed;
}

}  // namespace velmora::cli

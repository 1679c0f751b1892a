#include "cli/file_conversion.h"

#include <unistd.h>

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
#include "core/convert/mp3_conversion.h"
#include "core/convert/mp3codec_encoder.h"
#include "core/convert/target_placement.h"
#include "core/shell/binder.h"
#include "fileio/open.h"

namespace velmora::cli {

namespace fs = std::filesystem;

namespace {

// Of a decoded input's progress, this share is the decoding; the rest is the encoding.
constexpr double kDecodeShare = 0.15;

}  // namespace

// The quality lists' entry nearest to an encoder quality 0..9 (entries 0..4 are 1, 3, 5,
// 7, 9); the encoder itself is given the exact value (EncoderAtQuality).
int16_t QualityListEntryOf(int quality) { return static_cast<int16_t>(std::clamp(quality / 2, 0, 4)); }

Mp3QualitySettings QualitySettingsOf(const QualityChoice& q) {
  Mp3QualitySettings s;
  s.stereoMode = static_cast<int16_t>(q.stereoMode);
  s.minBitRate = static_cast<int16_t>(q.minBitRate);
  s.maxBitRate = static_cast<int16_t>(q.maxBitRate);
  s.quality = QualityListEntryOf(q.quality);
  s.vbrQuality = QualityListEntryOf(q.vbrQuality);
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

struct EncodeOutcome {
  ConversionResult result;
  bool encoded() const { return result.outcome == ConversionOutcome::Converted; }
  // The encoding job could not take the file as it is (a WAV layout or codec it does not
  // know): FFmpeg may still read it.
  bool refusedSource() const {
    return result.reason == ConversionReason::SourceRefused || result.reason == ConversionReason::JobRefused ||
           result.reason == ConversionReason::StartRefused;
  }
};

// The encoding job with the command line's qualities: they take the encoder's whole scale
// 0..9, where the desktop program's lists offer only 1, 3, 5, 7 and 9.
class EncoderAtQuality : public EncoderLibrary {
 public:
  EncoderAtQuality(EncoderLibrary& inner, const QualityChoice& quality) : inner_(inner), quality_(quality) {}

  std::optional<int32_t> GetWaveInfo(const std::string& source, WaveFormatInfo* info) override {
    return inner_.GetWaveInfo(source, info);
  }
  std::optional<int32_t> MP3InitStream(const std::string& source, const std::string& target,
                                       Mp3EncodeParams* params) override {
    params->quality = quality_.quality;
    params->vbrQuality = quality_.vbrQuality;
    return inner_.MP3InitStream(source, target, params);
  }
  std::optional<int32_t> StartEncoding() override { return inner_.StartEncoding(); }
  std::optional<int32_t> GetEncodeStatus() override { return inner_.GetEncodeStatus(); }
  std::optional<int32_t> MP3DeInitStream() override { return inner_.MP3DeInitStream(); }
  QString BindError() const override { return inner_.BindError(); }

 private:
  EncoderLibrary& inner_;
  const QualityChoice& quality_;
};

// One source through the conversion call into the staging folder, with the ID3v1 tag.
EncodeOutcome Encode(const std::string& source, const std::string& staged, const Options& options,
                     const TagEntries& entries, const std::atomic<bool>& cancel,
                     const std::function<void(double)>& progress) {
  static Mp3CodecEncoder library;
  EncoderAtQuality encoder(library, options.quality);
  Mp3Conversion conversion(encoder);
  ConversionRequest request;
  request.source = source;
  request.target = staged;
  request.quality = QualitySettingsOf(options.quality);
  // The ID3v1 tag's texts spelt in Latin-1 first.
  request.tag = Id3v1EntriesOf(entries);
  // The staging folder is this file's own: the target's policy applies when it is placed.
  request.policy = TargetPolicy::Replace;
  int lastPercent = -1;
  EncodeOutcome outcome;
  outcome.result = conversion.Convert(
      request,
      [&](const ConversionProgress& step) {
        if (step.stage != ConversionProgress::Stage::Encoding || step.percent == lastPercent) return;
        lastPercent = step.percent;
        if (progress) progress(step.percent / 100.0);
      },
      cancel);
  return outcome;
}

bool IsWavName(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".wav";
}

}  // namespace

TargetPolicy PolicyOf(IfExists ifExists) {
  switch (ifExists) {
    case IfExists::Skip:
      return TargetPolicy::Keep;
    case IfExists::Rename:
      return TargetPolicy::Number;
    case IfExists::Overwrite:
      return TargetPolicy::Replace;
  }
  return TargetPolicy::Keep;
}

ReportMessage PlaceTarget(const std::string& staged, const JobMessage& job) {
  const Placement placement = PlaceFinishedFile(staged, job.target, PolicyOf(job.policy), job.source);
  ReportMessage done;
  done.kind = ReportKind::Finished;
  done.id = job.id;
  done.target = placement.target;
  done.reason = placement.reason;
  switch (placement.outcome) {
    case PlacementOutcome::Placed:
      done.outcome = FileOutcome::Converted;
      break;
    case PlacementOutcome::Kept:
      done.outcome = FileOutcome::Skipped;
      break;
    case PlacementOutcome::Failed:
      done.outcome = FileOutcome::Failed;
      break;
  }
  return done;
}

namespace {

// The ID3v2 tag (and the picture) of the staged MP3, before it is moved into place; the
// conversion has already put the ID3v1 tag at its end.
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
  // A library that cannot be bound is the file's failure, said in its result.
  static const bool quietBinding = [] {
    SetBindFailureHandler([](const QString&) {});
    return true;
  }();
  (void)quietBinding;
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

  EncodeOutcome outcome;
  if (wav) {
    outcome = Encode(job.source, staged.string(), *context.options, entries, cancel,
                     [&](double f) { report(ReportKind::Progress, f); });
  }
  // WAV files the encoding job cannot open (a codec or layout it does not know) still
  // convert when FFmpeg reads them.
  const bool decode = !wav || (outcome.refusedSource() && !cancel.load() && probe.ok);
  if (decode) {
    const std::string decoded = (fs::path(job.scratchFolder) / (StemOf(job.source) + ".wav")).string();
    const DecodeResult result = DecodeToWav(job.source, decoded, cancel, [&](double f) {
      report(ReportKind::Progress, f * kDecodeShare);
    }, measure);
    if (result.outcome == DecodeOutcome::Cancelled) return Finished(job.id, FileOutcome::Cancelled, "interrupted");
    if (result.outcome == DecodeOutcome::Failed)
      return Finished(job.id, FileOutcome::Failed, wav ? outcome.result.text : result.error);
    outcome = Encode(decoded, staged.string(), *context.options, entries, cancel, [&](double f) {
      report(ReportKind::Progress, kDecodeShare + f * (1 - kDecodeShare));
    });
    ::unlink(decoded.c_str());
  }

  if (cancel.load()) {
    ::unlink(staged.c_str());
    return Finished(job.id, FileOutcome::Cancelled, "interrupted");
  }
  if (!outcome.encoded()) {
    ::unlink(staged.c_str());
    return Finished(job.id, FileOutcome::Failed, outcome.result.text);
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

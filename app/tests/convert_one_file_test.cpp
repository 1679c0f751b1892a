// The one conversion call, without any window: real WAV files through the real
// libmp3codec.so, each way a file can end (converted, kept, numbered, cancelled, refused,
// cut short), what is left on disk after each, and what the result says.
#include <QCoreApplication>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>

#include <testsupport/signals.h>
#include <testsupport/tempdir.h>
#include <testsupport/tools.h>
#include <testsupport/wav.h>

#include "core/convert/mp3_conversion.h"
#include "core/convert/mp3codec_encoder.h"
#include "core/convert/target_placement.h"
#include "core/shell/binder.h"
#include "core/tags/id3v1.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Runs the single-file conversion, Mp3Conversion::Convert, and PlaceFinishedFile with no window,
// on WAV tones generated in a temporary folder per test and encoded by the real Mp3CodecEncoder.
// Each test checks the result's outcome, reason and text, the exact set of names left in the
// folder, and, where a file is placed, that mpg123 can decode it. ScriptedEncoder wraps the real
// encoder to fake a job that ends early or a library that never loaded. Bind-failure messages are
// collected by a handler installed once per run, and every test's cleanup fails if any were
// reported and not cleared. NamesIn lists a folder's file names, and LastBlock reads a file's
// trailing 128-byte ID3v1 block.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Copies the file's final 128 bytes straight over an Id3v1Tag, so the struct is read in its stored
// byte layout. A file shorter than 128 bytes yields EmptyTag() unchanged.
Id3v1Tag LastBlock(const fs::path& path) {
  const testsupport::Bytes b = testsupport::ReadFileBytes(path);
  Id3v1Tag tag = EmptyTag();
  if (b.size() >= 128) std::memcpy(&tag, b.data() + b.size() - 128, 128);
  return tag;
}

// The real encoder with a job that reports it stopped before its end, as the library does
// when a write fails on a full disk; or with no library at all.
class ScriptedEncoder : public EncoderLibrary {
 public:
  // StopsEarly forwards every call but reports that the job is no longer running at every status
  // poll. Unbound makes GetWaveInfo return nothing and gives a bind error text.
  enum class Fault { StopsEarly, Unbound };
  ScriptedEncoder(EncoderLibrary& real, Fault fault) : real_(real), fault_(fault) {}
  std::optional<int32_t> GetWaveInfo(const std::string& s, WaveFormatInfo* i) override {
    if (fault_ == Fault::Unbound) return std::nullopt;
    return real_.GetWaveInfo(s, i);
  }
  std::optional<int32_t> MP3InitStream(const std::string& s, const std::string& t, Mp3EncodeParams* p) override {
    return real_.MP3InitStream(s, t, p);
  }
  std::optional<int32_t> StartEncoding() override { return real_.StartEncoding(); }
  // The real status call still runs, so the real job is polled as usual, but its answer is
  // replaced by NOT_RUNNING. To the conversion, the job looks finished before its end.
  std::optional<int32_t> GetEncodeStatus() override {
    real_.GetEncodeStatus();
    return MP3_ENCODE_STATUS_NOT_RUNNING;
  }
  std::optional<int32_t> MP3DeInitStream() override { return real_.MP3DeInitStream(); }
  // The text is non-empty only for Unbound, and the "no library" case expects it inside the result
  // text.
  QString BindError() const override {
    return fault_ == Fault::Unbound ? QStringLiteral("The library libmp3codec.so could not be loaded.") : QString();
  }

 private:
  EncoderLibrary& real_;
  Fault fault_;
};

}  // namespace

class ConvertOneFileTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir_;
  // One real encoder serves every test. A case may wrap it in a ScriptedEncoder instead.
  Mp3CodecEncoder encoder_;
  // Filled by the bind-failure handler. Checked and reported by cleanup after each test.
  QStringList bindFailures_;

  // Writes a 16-bit PCM 440 Hz tone at amplitude 0.4 into the test's folder. The frame count is
  // rate × seconds, truncated: for example, 22050 × 3.0 gives 66150 frames.
  fs::path Wav(const std::string& name, double seconds, uint32_t rate = 44100, uint16_t channels = 2) {
    const fs::path path = dir_->path() / name;
    const size_t frames = static_cast<size_t>(rate * seconds);
    testsupport::WritePcm16Wav(path, rate, channels, testsupport::Tone(440.0, rate, channels, frames, 0.4));
    return path;
  }

  // Builds a request with the default tag and a cancel flag that is never set. It uses encoder_
  // unless another encoder is passed in.
  ConversionResult Convert(const fs::path& source, const fs::path& target, TargetPolicy policy,
                           const ConversionProgressCallback& progress = {}, EncoderLibrary* encoder = nullptr) {
    ConversionRequest request;
    request.source = source.string();
    request.target = target.string();
    request.policy = policy;
    std::atomic<bool> cancel{false};
    Mp3Conversion conversion(encoder ? *encoder : encoder_);
    return conversion.Convert(request, progress, cancel);
  }

 private slots:
  void initTestCase() {
    // Every bind failure is recorded rather than shown, so a test that never expects one fails at
    // cleanup.
    SetBindFailureHandler([this](const QString& m) { bindFailures_.append(m); });
    // Tests decode every produced MP3 with mpg123, so the whole run stops early if mpg123 is
    // absent.
    QVERIFY2(testsupport::HaveTool("mpg123"), "mpg123 is needed to check the MP3 files");
  }
  void init() { dir_ = std::make_unique<testsupport::TempDir>(); }
  void cleanup() {
    // The folder is removed before the bind-failure check, so a failing check still leaves no
    // files behind.
    dir_.reset();
    QVERIFY2(bindFailures_.isEmpty(), qPrintable(bindFailures_.join('\n')));
  }
  void cleanupTestCase() { SetBindFailureHandler({}); }

  // A finished MP3 with its tag and its progress reported in order, stage by stage.
  void convertsWithTagAndProgress() {
    // A mono 22050 Hz tone of 3 seconds. It is mono so that the stereo mode chosen from the source
    // can be checked.
    const fs::path source = Wav("Take Five.wav", 3.0, 22050, 1);
    ConversionRequest request;
    request.source = source.string();
    request.target = (dir_->path() / "out.mp3").string();
    request.tag.artist = QStringLiteral("Quartet");
    // No title is set, so the tag's title must come from the source's file name without its
    // extension.
    request.tag.genre = 8;
    std::vector<ConversionProgress::Stage> stages;
    int lastPercent = 0;
    bool percentsInOrder = true;
    std::atomic<bool> cancel{false};
    Mp3Conversion conversion(encoder_);
    const ConversionResult result = conversion.Convert(
        request,
        [&](const ConversionProgress& step) {
          // A stage is recorded only when it differs from the previous one, so stages holds the
          // distinct stages in the order they arrived.
          if (stages.empty() || stages.back() != step.stage) stages.push_back(step.stage);
          if (step.stage != ConversionProgress::Stage::Encoding) return;
          // Every Encoding step must report a percent from 1 to 100 that never falls below the
          // previous step's.
          percentsInOrder = percentsInOrder && step.percent >= lastPercent && step.percent >= 1 && step.percent <= 100;
          lastPercent = step.percent;
        },
        cancel);

    QCOMPARE(int(result.outcome), int(ConversionOutcome::Converted));
    QCOMPARE(int(result.reason), int(ConversionReason::None));
    QCOMPARE(result.target, request.target);
    using Stage = ConversionProgress::Stage;
    QVERIFY((stages == std::vector<Stage>{Stage::Starting, Stage::Started, Stage::Encoding}));
    QVERIFY(percentsInOrder);
    QCOMPARE(conversion.parameters().stereoMode, 3);  // a mono source
    int rate = 0, channels = 0;
    const auto pcm = testsupport::DecodeMp3WithMpg123(request.target, &rate, &channels);
    QVERIFY(pcm.has_value());
    QCOMPARE(rate, 22050);
    // 22050 × 2.9 is 63945. The decoded samples must exceed that count, so the MP3 holds nearly
    // the whole 3 seconds.
    QVERIFY(pcm->size() > size_t(22050 * 2.9));
    const Id3v1Tag tag = LastBlock(request.target);
    QCOMPARE(TagText(tag.title), QStringLiteral("Take Five"));
    QCOMPARE(TagText(tag.artist), QStringLiteral("Quartet"));
    QCOMPARE(int(tag.genre), 8);
    // Only the source and the finished MP3 remain, so no working file is left after a successful
    // conversion.
    QCOMPARE(NamesIn(dir_->path()), (std::set<std::string>{"Take Five.wav", "out.mp3"}));
  }

  // A name that is not valid UTF-8 is carried as the file system's bytes.
  void fileNameBytesArePassedThrough() {
    const fs::path source = Wav("caf\xE9-\xFF.wav", 0.5);
    const fs::path target = dir_->path() / "caf\xE9-\xFF.mp3";
    const ConversionResult result = Convert(source, target, TargetPolicy::Replace);
    QCOMPARE(int(result.outcome), int(ConversionOutcome::Converted));
    QVERIFY(testsupport::DecodeMp3WithMpg123(target.string()).has_value());
  }

  // What each policy does with a file already at the target, and with none.
  void targetPolicies() {
    const fs::path source = Wav("a.wav", 0.5);
    const testsupport::Bytes old{'O', 'L', 'D'};
    struct Case {
      const char* what;
      TargetPolicy policy;
      std::vector<std::string> existing;
      ConversionOutcome outcome;
      const char* placedAs;  // empty: nothing new placed
    };
    const Case cases[] = {
        {"replace, nothing there", TargetPolicy::Replace, {}, ConversionOutcome::Converted, "a.mp3"},
        {"replace an old MP3", TargetPolicy::Replace, {"a.mp3"}, ConversionOutcome::Converted, "a.mp3"},
        {"keep, nothing there", TargetPolicy::Keep, {}, ConversionOutcome::Converted, "a.mp3"},
        {"keep an old MP3", TargetPolicy::Keep, {"a.mp3"}, ConversionOutcome::Skipped, ""},
        {"number past two", TargetPolicy::Number, {"a.mp3", "a (2).mp3"}, ConversionOutcome::Converted, "a (3).mp3"},
    };
    // Each case gets a fresh out folder, seeded with its existing files and removed at the end of
    // the case. This keeps the cases independent.
    for (const Case& c : cases) {
      const fs::path out = dir_->path() / "out";
      fs::create_directories(out);
      for (const std::string& name : c.existing) testsupport::WriteFileBytes(out / name, old);
      const ConversionResult result = Convert(source, out / "a.mp3", c.policy);
      // With a.mp3 and a (2).mp3 present, the Number policy places the new file as a (3).mp3, and
      // result.target names that file.
      QVERIFY2(result.outcome == c.outcome, c.what);
      std::set<std::string> expected(c.existing.begin(), c.existing.end());
      if (*c.placedAs) {
        expected.insert(c.placedAs);
        QCOMPARE(result.target, (out / c.placedAs).string());
        QVERIFY2(testsupport::DecodeMp3WithMpg123((out / c.placedAs).string()).has_value(), c.what);
      } else {
        QCOMPARE(int(result.reason), int(ConversionReason::TargetExists));
      }
      QVERIFY2(NamesIn(out) == expected, c.what);
      // Every existing file that was not the one placed keeps its old bytes. In the replace case,
      // a.mp3 is excluded because it was overwritten.
      for (const std::string& name : c.existing)
        if (name != c.placedAs) QVERIFY2(testsupport::ReadFileBytes(out / name) == old, c.what);
      fs::remove_all(out);
    }
  }

  // Every failure and a cancel leave the folder as it was, an old MP3 byte for byte, and
  // say what happened without naming a temporary file.
  void failuresLeaveEverythingAsItWas() {
    // A 20-second tone gives the cancel case and the stops-early case an encoding job that reports
    // Encoding progress.
    const fs::path good = Wav("good.wav", 20.0);
    // Five bytes of text in a file with a .wav name, which the encoder must refuse.
    testsupport::WriteFileBytes(dir_->path() / "text.wav", testsupport::Bytes{'h', 'e', 'l', 'l', 'o'});
    ScriptedEncoder stopsEarly(encoder_, ScriptedEncoder::Fault::StopsEarly);
    ScriptedEncoder unbound(encoder_, ScriptedEncoder::Fault::Unbound);
    struct Case {
      const char* what;
      const char* source;
      EncoderLibrary* encoder;
      bool cancelAtFirstPoll;
      ConversionOutcome outcome;
      ConversionReason reason;
      const char* saying;
    };
    const Case cases[] = {
        {"not audio", "text.wav", nullptr, false, ConversionOutcome::Failed, ConversionReason::SourceRefused,
         "cannot read it as a WAV file"},
        {"missing", "gone.wav", nullptr, false, ConversionOutcome::Failed, ConversionReason::SourceRefused,
         "(encoder result 10)"},
        {"job cut short", "good.wav", &stopsEarly, false, ConversionOutcome::Failed, ConversionReason::StoppedEarly,
         "stopped before the end"},
        {"no library", "good.wav", &unbound, false, ConversionOutcome::Failed, ConversionReason::EncoderMissing,
         "libmp3codec.so could not be loaded"},
        {"cancelled", "good.wav", nullptr, true, ConversionOutcome::Cancelled, ConversionReason::Cancelled,
         "interrupted"},
    };
    // Three hundred bytes, each 7, stand for an old MP3 at the target. Every case must leave it
    // byte for byte.
    const testsupport::Bytes old(300, 7);
    for (const Case& c : cases) {
      const fs::path out = dir_->path() / "out";
      fs::create_directories(out);
      testsupport::WriteFileBytes(out / "good.mp3", old);
      bool temporarySeen = false;
      ConversionRequest request;
      request.source = (dir_->path() / c.source).string();
      request.target = (out / "good.mp3").string();
      std::atomic<bool> cancel{false};
      Mp3Conversion conversion(c.encoder ? *c.encoder : encoder_);
      const ConversionResult result = conversion.Convert(
          request,
          [&](const ConversionProgress& step) {
            if (step.stage != ConversionProgress::Stage::Encoding) return;
            // Two names in the folder during encoding means good.mp3 plus a separate working file.
            // This shows the output is not written over the target.
            temporarySeen = temporarySeen || NamesIn(out).size() == 2;
            // Sets the cancel flag at the first Encoding step, so the conversion has a job in
            // progress when it sees the flag.
            if (c.cancelAtFirstPoll) cancel.store(true);
          },
          cancel);
      QVERIFY2(result.outcome == c.outcome, c.what);
      QVERIFY2(result.reason == c.reason, c.what);
      // Each case's text must contain its phrase. For the missing file, that phrase is the
      // encoder's numeric result as written in the text.
      QVERIFY2(result.text.find(c.saying) != std::string::npos, (std::string(c.what) + ": " + result.text).c_str());
      // The text must not contain the out folder's path, so it never names the working file.
      QVERIFY2(result.text.find(out.string()) == std::string::npos, result.text.c_str());
      // Only the cancel and stops-early cases reach encoding, so only they must have shown the
      // working file.
      if (c.cancelAtFirstPoll || c.encoder == &stopsEarly) QVERIFY2(temporarySeen, c.what);
      QVERIFY2(NamesIn(out) == std::set<std::string>{"good.mp3"}, c.what);
      QVERIFY2(testsupport::ReadFileBytes(out / "good.mp3") == old, c.what);
      fs::remove_all(out);
    }
    // Clears any bind failures these cases reported, so cleanup's empty check passes.
    bindFailures_.clear();
  }

  // A target that is the source itself: the source is never replaced.
  void targetIsTheSource() {
    const fs::path source = Wav("same.wav", 0.5);
    const testsupport::Bytes before = testsupport::ReadFileBytes(source);
    // The source is given as its own target under Replace. The result must give TargetIsSource,
    // and the WAV keeps its exact bytes.
    const ConversionResult result = Convert(source, source, TargetPolicy::Replace);
    QCOMPARE(int(result.reason), int(ConversionReason::TargetIsSource));
    QVERIFY(testsupport::ReadFileBytes(source) == before);
    QCOMPARE(NamesIn(dir_->path()), (std::set<std::string>{"same.wav"}));
  }

  // A folder where no file can be made: refused before the job starts, nothing made.
  void targetFolderNotWritable() {
    const fs::path source = Wav("a.wav", 0.5);
    const fs::path locked = dir_->path() / "locked";
    fs::create_directories(locked);
    // Read and execute only, with no write permission for the owner, so no file can be created
    // inside.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
      const char* what;
      fs::path target;
      bool skip;  // root writes into read-only folders
    };
    const Case cases[] = {{"missing folder", dir_->path() / "no" / "such" / "a.mp3", false},
                          {"read-only folder", locked / "a.mp3", ::geteuid() == 0}};
    for (const Case& c : cases) {
      if (c.skip) continue;
      const ConversionResult result = Convert(source, c.target, TargetPolicy::Replace);
      QVERIFY2(result.reason == ConversionReason::TargetNotWritable, c.what);
      QVERIFY2(result.text.find("cannot write beside the target") != std::string::npos, result.text.c_str());
    }
    // Restores full permissions so the folder can be checked and the temporary folder removed.
    fs::permissions(locked, fs::perms::owner_all);
    QVERIFY(fs::is_empty(locked));
    // Neither refusal created anything, either in the locked folder or beside the source.
    QCOMPARE(NamesIn(dir_->path()), (std::set<std::string>{"a.wav", "locked"}));
  }

  // Moving a finished file into place by each policy, never onto the source.
  void placingAFinishedFile() {
    const fs::path out = dir_->path();
    struct Case {
      const char* what;
      TargetPolicy policy;
      bool targetThere;
      PlacementOutcome outcome;
      const char* placedAs;
    };
    const Case cases[] = {
        {"replace", TargetPolicy::Replace, true, PlacementOutcome::Placed, "t.mp3"},
        {"keep, free", TargetPolicy::Keep, false, PlacementOutcome::Placed, "t.mp3"},
        {"keep, taken", TargetPolicy::Keep, true, PlacementOutcome::Kept, ""},
        {"number", TargetPolicy::Number, true, PlacementOutcome::Placed, "t (2).mp3"},
    };
    for (const Case& c : cases) {
      // Each case starts with a "finished" file, and with an old t.mp3 when targetThere is set.
      // The folder is emptied at the end of the case.
      testsupport::WriteFileBytes(out / "finished", testsupport::Bytes{'N', 'E', 'W'});
      if (c.targetThere) testsupport::WriteFileBytes(out / "t.mp3", testsupport::Bytes{'O', 'L', 'D'});
      // The last argument is the source path used for the onto-source check. Here "src" exists in
      // none of these cases.
      const Placement placement =
          PlaceFinishedFile((out / "finished").string(), (out / "t.mp3").string(), c.policy, (out / "src").string());
      QVERIFY2(placement.outcome == c.outcome, c.what);
      if (*c.placedAs) {
        QCOMPARE(placement.target, (out / c.placedAs).string());
        QVERIFY2(testsupport::ReadFileBytes(out / c.placedAs) == (testsupport::Bytes{'N', 'E', 'W'}), c.what);
        // A placed file is moved, so "finished" no longer exists. When the target is kept,
        // "finished" stays and t.mp3 keeps its old bytes.
        QVERIFY2(!fs::exists(out / "finished"), c.what);
      } else {
        QVERIFY2(testsupport::ReadFileBytes(out / "t.mp3") == (testsupport::Bytes{'O', 'L', 'D'}), c.what);
        QVERIFY2(fs::exists(out / "finished"), c.what);
      }
      for (const auto& entry : fs::directory_iterator(out)) fs::remove(entry.path());
    }
    testsupport::WriteFileBytes(out / "finished", testsupport::Bytes{'N'});
    testsupport::WriteFileBytes(out / "src.wav", testsupport::Bytes{'S'});
    // Target and source are the same path. Even under Replace, placement fails and src.wav keeps
    // its byte 'S'.
    const Placement ontoSource = PlaceFinishedFile((out / "finished").string(), (out / "src.wav").string(),
                                                   TargetPolicy::Replace, (out / "src.wav").string());
    QCOMPARE(int(ontoSource.outcome), int(PlacementOutcome::Failed));
    QCOMPARE(testsupport::ReadFileBytes(out / "src.wav"), testsupport::Bytes{'S'});
  }
};

QTEST_GUILESS_MAIN(ConvertOneFileTest)
#include "convert_one_file_test.moc"

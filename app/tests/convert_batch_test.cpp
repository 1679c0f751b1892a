// The batch conversion driven end to end through the real libmp3codec.so, with the
// windows replaced by the headless ports: real WAV files in, real MP3 files out, checked
// with mpg123 and by their frame headers and tags.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <cstring>

#include <testsupport/signals.h>
#include <testsupport/tempdir.h>
#include <testsupport/tools.h>
#include <testsupport/wav.h>

#include "core/browser/drives.h"
#include "core/convert/batch_conversion.h"
#include "core/convert/headless_ports.h"
#include "core/convert/mp3codec_encoder.h"
#include "core/shell/binder.h"
#include "core/shell/log.h"
#include "core/shell/texts.h"
#include "core/tags/id3v1.h"

using namespace velmora;

namespace {

// Converts a filesystem path to QString through its narrow string form.
QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Free space by folder prefix, over one fixed drive and optionally a CD-ROM drive.
class TestDrives : public DriveInventory {
 public:
  // Returned unchanged by Drives; init resets it to one fixed drive at "/".
  std::vector<DriveInfo> drives;
  // Empty means no folder is short of space.
  QString lowSpaceFolder;
  std::vector<DriveInfo> Drives() const override { return drives; }
  // Reports 0 bytes for any folder whose path starts with lowSpaceFolder, and 1e12 for everything
  // else, so only that prefix triggers the free-space branch.
  double FreeBytes(const QString& folder) const override {
    return !lowSpaceFolder.isEmpty() && folder.startsWith(lowSpaceFolder) ? 0.0 : 1e12;
  }
};

// Both fields stay 0 when FirstFrame finds no usable header, so a failed parse shows up as a 0 in
// the comparisons.
struct MpegHeader {
  int kbps = 0;
  int rate = 0;
};

// The first frame header of a file that starts with an MPEG audio frame.
MpegHeader FirstFrame(const std::filesystem::path& path) {
  const testsupport::Bytes b = testsupport::ReadFileBytes(path);
  static const int v1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int v2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000},
                                  {44100, 48000, 32000}};
  // The first byte must be 0xFF and the top three bits of the second byte must be set. This is the
  // MPEG audio frame sync, and files shorter than 4 bytes are rejected before it is read.
  if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return {};
  // Version sits in bits 4-3 of the second byte. The bitrate index is the high nibble of the third
  // byte, and the rate index is in its bits 3-2.
  const int version = (b[1] >> 3) & 3;
  const int bitrateIndex = b[2] >> 4;
  const int rateIndex = (b[2] >> 2) & 3;
  // These indices have no entry in the tables used here, so they return the zero header instead of
  // indexing past them.
  if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || version == 1) return {};
  // Version 3 reads v1, and versions 0 and 2 read v2. For example, bytes FF FB 90 give version 3,
  // bitrate index 9 and rate index 0, which is v1[9] = 128 kbps and rates[3][0] = 44100 Hz.
  return {version == 3 ? v1[bitrateIndex] : v2[bitrateIndex], rates[version][rateIndex]};
}

// Copies the file's last 128 bytes over an EmptyTag, so a file shorter than 128 bytes yields the
// empty tag. The memcpy of 128 bytes requires Id3v1Tag to be exactly that size, field for field.
Id3v1Tag LastBlock(const std::filesystem::path& path) {
  const testsupport::Bytes b = testsupport::ReadFileBytes(path);
  Id3v1Tag tag = EmptyTag();
  if (b.size() >= 128) std::memcpy(&tag, b.data() + b.size() - 128, 128);
  return tag;
}

// The encoder library as it behaves when the target drive fills up during a job: the job
// runs on the real library (so a partial MP3 is on disk), but the first job's status
// reports it stopped before its end (-512), as the library does when a write fails.
struct FullDriveEncoder : EncoderLibrary {
  // Holds the real library by reference, so the wrapper must not outlive encoder_.
  explicit FullDriveEncoder(EncoderLibrary& real) : real_(real) {}
  // Counts MP3InitStream calls; job 1 is the first file the run starts.
  int job = 0;
  std::optional<int32_t> GetWaveInfo(const std::string& s, WaveFormatInfo* i) override {
    return real_.GetWaveInfo(s, i);
  }
  std::optional<int32_t> MP3InitStream(const std::string& s, const std::string& t,
                                       Mp3EncodeParams* p) override {
    ++job;
    return real_.MP3InitStream(s, t, p);
  }
  std::optional<int32_t> StartEncoding() override { return real_.StartEncoding(); }
  // The real status is still fetched on every poll. While job is 1 it is replaced by
  // MP3_ENCODE_STATUS_NOT_RUNNING, and from the second job on the real value passes through
  // unchanged.
  std::optional<int32_t> GetEncodeStatus() override {
    const std::optional<int32_t> status = real_.GetEncodeStatus();
    return job == 1 ? std::optional<int32_t>(MP3_ENCODE_STATUS_NOT_RUNNING) : status;
  }
  std::optional<int32_t> MP3DeInitStream() override { return real_.MP3DeInitStream(); }

 private:
  // A reference only; the wrapper owns nothing and frees nothing.
  EncoderLibrary& real_;
};

}  // namespace

// Each test gets a new temporary folder holding a wav source folder and an mp3 target folder.
// Headless ports record every window, dialog and progress call the run makes.
class ConvertBatchTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir_;
  std::filesystem::path src_, dst_;
  TestDrives drives_;
  HeadlessWindow window_;
  ScriptedDialogs dialogs_;
  RecordingProgress progress_;
  FixedChoices choices_;
  Mp3CodecEncoder encoder_;
  // Filled by the bind-failure handler installed in initTestCase. cleanup fails the test if any
  // message arrived.
  QStringList bindFailures_;

  // Bundles pointers to fixture members, so a BatchConversion built from them must not outlive the
  // fixture. The brace order has to match the fields of ConversionPorts.
  ConversionPorts Ports() {
    return {&window_, &dialogs_, &progress_, &choices_, &encoder_};
  }

  // Writes a 440 Hz tone at amplitude 0.4 with rate * seconds frames, e.g. 44100 * 0.5 = 22050
  // frames. For 8 bits, each 16-bit sample is shifted right by 8 and offset by 128: -32768 becomes
  // 0, 0 becomes 128 and 32767 becomes 255.
  std::filesystem::path Wav(const std::string& name, uint32_t rate, uint16_t channels,
                            double seconds, int bits = 16) {
    const auto path = src_ / name;
    const size_t frames = static_cast<size_t>(rate * seconds);
    const auto samples = testsupport::Tone(440.0, rate, channels, frames, 0.4);
    if (bits == 16) {
      testsupport::WritePcm16Wav(path, rate, channels, samples);
    } else {
      std::vector<uint8_t> bytes(samples.size());
      for (size_t i = 0; i < samples.size(); ++i) bytes[i] = uint8_t((samples[i] >> 8) + 128);
      testsupport::WritePcm8Wav(path, rate, channels, bytes);
    }
    return path;
  }

  // Counts directory entries whose extension is exactly ".mp3"; other files in the target folder,
  // such as temporaries, are ignored.
  int Mp3Count() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dst_))
      if (e.path().extension() == ".mp3") ++n;
    return n;
  }

 private slots:
  // Runs once before all tests. It installs the bind-failure collector and stops the whole suite
  // early if mpg123 is not installed.
  void initTestCase() {
    SetBindFailureHandler([this](const QString& m) { bindFailures_.append(m); });
    QVERIFY2(testsupport::HaveTool("mpg123"), "mpg123 is needed to check the MP3 files");
  }

  // Runs before each test. Replacing dir_ gives fresh folders, and the single fixed drive at "/"
  // with 1e12 free bytes means no space or CD-ROM check fires unless a test adds one. The target
  // folder is set with a trailing slash, and the ports and log mode are reset.
  void init() {
    dir_ = std::make_unique<testsupport::TempDir>();
    src_ = dir_->path() / "wav";
    dst_ = dir_->path() / "mp3";
    std::filesystem::create_directories(src_);
    std::filesystem::create_directories(dst_);
    drives_.drives = {DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}}};
    drives_.lowSpaceFolder.clear();
    SetDriveInventory(&drives_);
    window_ = HeadlessWindow{};
    window_.SetTargetFolder(Str(dst_) + QLatin1Char('/'));
    dialogs_ = ScriptedDialogs{};
    progress_ = RecordingProgress{};
    choices_ = FixedChoices{};
    SetLogMode(false);
  }

  // Runs after each test. It unhooks the drive inventory and the log, and turns any bind failure
  // collected during the test into a failure.
  void cleanup() {
    SetDriveInventory(nullptr);
    SetLogMode(false);
    SetLogFilePath(QString());
    QVERIFY2(bindFailures_.isEmpty(), qPrintable(bindFailures_.join('\n')));
  }

  // Three formats go through one run with playback on, so the run must stop playback once, open
  // and close the progress window once and refresh the list once. The editor's title and genre 5
  // go to the first file only. The others take their file name as title and genre 12, and
  // "Live.Set.01.wav" shows that only the last extension is replaced.
  void threeFormatsWithTagsEndToEnd() {
    const auto a = Wav("Live.Set.01.wav", 44100, 2, 2.0);
    const auto b = Wav("mono22.wav", 22050, 1, 2.0);
    const auto c = Wav("eight11.WAV", 11025, 2, 2.0, 8);
    window_.selected = {Str(a), Str(b), Str(c)};
    window_.playing = true;
    choices_.entries.title = QStringLiteral("Typed title");
    choices_.entries.genre = 5;

    BatchConversion run(Ports());
    run.Run();

    QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join('|')));
    QCOMPARE(window_.stops, 1);
    QCOMPARE(progress_.opens, 1);
    QCOMPARE(progress_.closes, 1);
    QCOMPARE(progress_.fileCount, 3);
    QCOMPARE(progress_.fileNumber, 3);
    QCOMPARE(window_.refreshes, 1);
    QVERIFY(window_.enabled);
    QVERIFY(window_.rescanOn);
    QVERIFY(!run.dropMode());

    struct Expect {
      const char* file;
      int kbps, rate, channels;
      const char* title;
      int genre;
    } expects[] = {{"Live.Set.01.mp3", 128, 44100, 2, "Typed title", 5},
                   {"mono22.mp3", 80, 22050, 1, "mono22", 12},
                   {"eight11.mp3", 32, 11025, 2, "eight11", 12}};
    for (const Expect& e : expects) {
      const auto path = dst_ / e.file;
      QVERIFY2(std::filesystem::exists(path), e.file);
      const MpegHeader h = FirstFrame(path);
      QCOMPARE(h.kbps, e.kbps);
      QCOMPARE(h.rate, e.rate);
      int rate = 0, channels = 0;
      const auto pcm = testsupport::DecodeMp3WithMpg123(path.string(), &rate, &channels);
      QVERIFY2(pcm.has_value(), e.file);
      QCOMPARE(rate, e.rate);
      QCOMPARE(channels, e.channels);
      // About two seconds of the 440 Hz tone (amplitude 0.4) came back.
      QVERIFY(pcm->size() / size_t(channels) > size_t(rate * 1.9));
      const double tone =
          testsupport::ToneAmplitude(*pcm, uint16_t(channels), 0, uint32_t(rate), 440.0);
      // At least 0.3 of the 0.4 amplitude written must come back at 440 Hz through encode and
      // decode.
      QVERIFY2(tone > 0.3, qPrintable(QStringLiteral("%1: 440 Hz at %2").arg(e.file).arg(tone)));

      const Id3v1Tag tag = LastBlock(path);
      QVERIFY2(HasTagIdentifier(tag), e.file);
      QCOMPARE(TagText(tag.title), QString::fromLatin1(e.title));
      QCOMPARE(TagText(tag.artist), QStringLiteral("Unknown"));
      QCOMPARE(TagText(tag.album), QStringLiteral("Unknown"));
      QCOMPARE(TagText(tag.comment), QStringLiteral("Unknown"));
      // The year field is four bytes with no terminator, so exactly four bytes are compared.
      QCOMPARE(QByteArray(tag.year, 4), QByteArray("Unk."));
      QCOMPARE(int(tag.genre), e.genre);
    }
    // The editor's entries were taken by the first file and cleared.
    QVERIFY(choices_.entries.AllTextsEmpty());
  }

  // With the log on and an MP3 among four selected files, the run shows no dialog. It writes one
  // failure line for song.mp3 and success lines for the three WAVs, and still produces exactly
  // three MP3s.
  void searchSelectionWithMp3IsLoggedAndSkipped() {
    testsupport::TempDir logDir;
    SetLogFilePath(Str(logDir / "run.APL"));
    SetLogMode(true);
    const auto a = Wav("a.wav", 44100, 2, 0.5);
    const auto b = Wav("b.wav", 44100, 1, 0.5);
    // 1000 filler bytes; only its .mp3 name sets it apart from the WAV files.
    testsupport::WriteFileBytes(src_ / "song.mp3", testsupport::Bytes(1000, 0x11));
    const auto c = Wav("c.wav", 44100, 2, 0.5);
    window_.selected = {Str(a), Str(src_ / "song.mp3"), Str(b), Str(c)};

    BatchConversion(Ports()).Run();

    QCOMPARE(Mp3Count(), 3);
    QVERIFY(dialogs_.messages.isEmpty());
    QFile log(Str(logDir / "run.APL"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    QCOMPARE(text.count(QStringLiteral("Converting NOT succsessfull! File: ")), 1);
    QCOMPARE(text.count(QStringLiteral("Converting succsessfull! File: ")), 3);
    QVERIFY(text.contains(QStringLiteral("mconvertTOmp3 > Files to convert2")));
    QVERIFY(text.contains(QStringLiteral("mconvertTOmp3 > Encoding succesfully complete")));
    // The result line joins the source path and the target built from dst_ plus "/a.mp3".
    QVERIFY(text.contains(QStringLiteral("mconvertTOmp3 > Convert result:0 ") + Str(a) +
                          QStringLiteral(" ->") + Str(dst_) + QStringLiteral("/a.mp3")));
    // With the log on, the parameters are listed before each file, one per line.
    QCOMPARE(dialogs_.parameters.size(), 3);
    // Two of the three parameter lists are checked. The first, for stereo a.wav, and the second,
    // for mono b.wav, differ only in their eighth line.
    QCOMPARE(dialogs_.parameters.at(0), QStringLiteral("1\n0\n0\n0\n0\n128\n128\n0\n1\n1\n"));
    QCOMPARE(dialogs_.parameters.at(1), QStringLiteral("1\n0\n0\n0\n0\n128\n128\n3\n1\n1\n"));
  }

  // The scripted answer 7 to the replace question leads to the file chooser, and cancelling it
  // drops b.wav. The chooser opens in file-name mode on the target folder with the name b.mp3.
  // Only a.wav is counted and encoded, and the old b.mp3 keeps its three bytes.
  void overwriteNoAndCancelledChooserDropsTheFile() {
    const auto a = Wav("a.wav", 44100, 2, 0.5);
    const auto b = Wav("b.wav", 44100, 2, 0.5);
    testsupport::WriteFileBytes(dst_ / "b.mp3", testsupport::Bytes{'O', 'L', 'D'});
    window_.selected = {Str(a), Str(b)};
    dialogs_.answers = {7};
    dialogs_.choices = {FileChoice{true, {}, {}}};

    BatchConversion(Ports()).Run();

    QCOMPARE(dialogs_.messages.size(), 1);
    QCOMPARE(dialogs_.messages.first(), QStringLiteral("Overwrite the existing file?\n") +
                                            Str(dst_ / "b.mp3"));
    QVERIFY(dialogs_.chooserModes == QList<ChooserMode>{ChooserMode::FileName});
    QCOMPARE(dialogs_.chooserFolders.first(), Str(dst_) + QLatin1Char('/'));
    QCOMPARE(dialogs_.chooserNames.first(), QStringLiteral("b.mp3"));
    QCOMPARE(progress_.fileCount, 1);
    QVERIFY(std::filesystem::exists(dst_ / "a.mp3"));
    QCOMPARE(testsupport::ReadFileBytes(dst_ / "b.mp3"), (testsupport::Bytes{'O', 'L', 'D'}));
  }

  // The same answer followed by a chosen name writes the new MP3 there, at 128 kbps for 44.1 kHz
  // stereo, and leaves the old a.mp3 untouched.
  void overwriteNoWithANewName() {
    const auto a = Wav("a.wav", 44100, 2, 0.5);
    testsupport::WriteFileBytes(dst_ / "a.mp3", testsupport::Bytes{'O', 'L', 'D'});
    window_.selected = {Str(a)};
    dialogs_.answers = {7};
    dialogs_.choices = {FileChoice{false, Str(dst_ / "renamed.mp3"), Str(dst_)}};

    BatchConversion(Ports()).Run();

    QVERIFY(std::filesystem::exists(dst_ / "renamed.mp3"));
    QCOMPARE(FirstFrame(dst_ / "renamed.mp3").kbps, 128);
    QCOMPARE(testsupport::ReadFileBytes(dst_ / "a.mp3"), (testsupport::Bytes{'O', 'L', 'D'}));
  }

  // Yes to the replace question keeps the old MP3 until the new one is complete: a
  // cancel, or a job that ends before its end, leaves it byte for byte; a finished job
  // replaces it. No temporary is left in any case.
  void overwriteYesReplacesOnlyWhenComplete() {
    // Twenty seconds of audio keep the job running long enough for onEvents to see its temporary
    // file. Window, dialogs and progress are rebuilt for each case because the previous case
    // leaves counters and callbacks behind.
    const auto a = Wav("a.wav", 44100, 2, 20.0);
    const testsupport::Bytes old(500, 1);
    struct Case {
      const char* what;
      bool cancel;
      bool fullDrive;
    };
    for (const Case& c : {Case{"cancelled", true, false}, Case{"cut short", false, true},
                          Case{"finished", false, false}}) {
      testsupport::WriteFileBytes(dst_ / "a.mp3", old);
      window_ = HeadlessWindow{};
      window_.SetTargetFolder(Str(dst_) + QLatin1Char('/'));
      window_.selected = {Str(a)};
      dialogs_ = ScriptedDialogs{};
      dialogs_.answers = {6};
      progress_ = RecordingProgress{};
      bool oldThereAtStart = false;
      bool temporarySeen = false;
      // Records on opening the progress window that the old MP3 is still there, byte for byte,
      // before any encoding starts.
      progress_.onOpen = [&] {
        oldThereAtStart = std::filesystem::exists(dst_ / "a.mp3") && testsupport::ReadFileBytes(dst_ / "a.mp3") == old;
      };
      // While the first file is in work, this looks for a temporary whose name starts with
      // ".a.mp3.". In the cancel case it cancels only after seeing one, so the cancel lands in the
      // middle of a job.
      window_.onEvents = [&] {
        if (progress_.fileNumber != 1) return;
        for (const auto& entry : std::filesystem::directory_iterator(dst_))
          temporarySeen = temporarySeen || entry.path().filename().string().rfind(".a.mp3.", 0) == 0;
        if (c.cancel && temporarySeen) progress_.cancel = true;
      };
      // Built in every case but passed to the run only in the cut-short case.
      FullDriveEncoder full(encoder_);
      // The cast gives both branches of the conditional the same pointer type.
      EncoderLibrary* encoder = c.fullDrive ? static_cast<EncoderLibrary*>(&full) : &encoder_;

      BatchConversion({&window_, &dialogs_, &progress_, &choices_, encoder}).Run();

      QVERIFY2(oldThereAtStart, c.what);
      QVERIFY2(temporarySeen, c.what);
      std::vector<std::string> left;
      for (const auto& entry : std::filesystem::directory_iterator(dst_))
        left.push_back(entry.path().filename().string());
      // Exactly one entry remains in every case, so neither a temporary nor a second MP3 is left
      // behind.
      QCOMPARE(left, std::vector<std::string>{"a.mp3"});
      if (c.cancel || c.fullDrive) {
        QVERIFY2(testsupport::ReadFileBytes(dst_ / "a.mp3") == old, c.what);
      } else {
        QCOMPARE(FirstFrame(dst_ / "a.mp3").kbps, 128);
        QVERIFY(testsupport::DecodeMp3WithMpg123((dst_ / "a.mp3").string()).has_value());
      }
      QCOMPARE(dialogs_.messages.size(), c.fullDrive ? 2 : 1);  // the question, and the failure
      // The cancel case set the flag, so finding it false shows the run clears it before
      // returning.
      QVERIFY(!progress_.cancel);
      QCOMPARE(window_.refreshes, 1);
      QVERIFY(window_.enabled);
    }
  }

  // Cancels on the 20th event poll during the 30 second second file. a.mp3 must be complete and
  // decodable, while b.mp3 and c.mp3 must not exist. The progress window closes once, the list is
  // refreshed once and rescan is turned back on.
  void cancelDuringSecondOfThree() {
    const auto a = Wav("a.wav", 44100, 2, 0.5);
    const auto b = Wav("b.wav", 44100, 2, 30.0);
    const auto c = Wav("c.wav", 44100, 2, 0.5);
    window_.selected = {Str(a), Str(b), Str(c)};
    int polls = 0;
    bool partialSeen = false;
    window_.onEvents = [&] {
      if (progress_.fileNumber != 2) return;
      if (++polls == 20) {
        // In work under a temporary name beside it, never under its own name.
        for (const auto& entry : std::filesystem::directory_iterator(dst_))
          partialSeen = partialSeen || entry.path().filename().string().rfind(".b.mp3.", 0) == 0;
        partialSeen = partialSeen && !std::filesystem::exists(dst_ / "b.mp3");
        progress_.cancel = true;
      }
    };

    BatchConversion(Ports()).Run();

    QVERIFY(partialSeen);
    QVERIFY(std::filesystem::exists(dst_ / "a.mp3"));
    QVERIFY(testsupport::DecodeMp3WithMpg123((dst_ / "a.mp3").string()).has_value());
    QVERIFY(!std::filesystem::exists(dst_ / "b.mp3"));
    QVERIFY(!std::filesystem::exists(dst_ / "c.mp3"));
    QCOMPARE(progress_.closes, 1);
    QCOMPARE(window_.refreshes, 1);
    QVERIFY(window_.rescanOn);
  }

  // A five-byte file named .wav cannot be read as a WAV. It gets the error message and is skipped,
  // and the next file is still encoded at 80 kbps for 22.05 kHz stereo.
  void unreadableSourceIsReportedAndTheRunGoesOn() {
    testsupport::WriteFileBytes(src_ / "bad.wav", testsupport::Bytes{'h', 'e', 'l', 'l', 'o'});
    const auto b = Wav("b.wav", 22050, 2, 0.5);
    window_.selected = {Str(src_ / "bad.wav"), Str(b)};

    BatchConversion(Ports()).Run();

    QCOMPARE(dialogs_.messages.size(), 1);
    QCOMPARE(dialogs_.messages.first(),
             QStringLiteral("Error!30\n The source file :bad.wav could not be opened or read. "
                            "Please check this file or the media.\nThe encoding process will be "
                            "halted and the file will be skipped!"));
    QCOMPARE(FirstFrame(dst_ / "b.mp3").kbps, 80);
    QCOMPARE(Mp3Count(), 1);
  }

  // The wrapped encoder cuts the first job short. The partial first.mp3 is removed and one message
  // is shown: texts 25027 and 25042 and the target path, joined by newlines. job reaching 2 shows
  // the run went on to the second file.
  void jobEndingIncompleteRemovesTheTargetAndTheRunGoesOn() {
    const auto a = Wav("first.wav", 22050, 2, 3.0);
    const auto b = Wav("second.wav", 22050, 2, 0.5);
    window_.selected = {Str(a), Str(b)};
    FullDriveEncoder full(encoder_);

    BatchConversion({&window_, &dialogs_, &progress_, &choices_, &full}).Run();

    const QString first = Str(dst_) + QStringLiteral("/first.mp3");
    QVERIFY2(!QFileInfo::exists(first), "a cut-short MP3 must not stay behind");
    QCOMPARE(dialogs_.messages,
             QStringList{LoadText(25027) + u'\n' + LoadText(25042) + u'\n' + first});
    QVERIFY(dialogs_.messages.first().contains(QStringLiteral("could not be written completely")));
    QCOMPARE(full.job, 2);
    QCOMPARE(FirstFrame(dst_ / "second.mp3").kbps, 80);
    QCOMPARE(Mp3Count(), 1);
  }

  // With no WAV in the selection, only text 25018 is shown and no progress window opens. The
  // rescan flag that was on stays on, and drop mode is off.
  void everyFileDroppedShowsNoWavMessage() {
    testsupport::WriteFileBytes(src_ / "x.mp3", testsupport::Bytes(10, 0));
    window_.selected = {Str(src_ / "x.mp3")};
    window_.rescanOn = true;

    BatchConversion run(Ports());
    run.Run();

    QCOMPARE(dialogs_.messages, QStringList{LoadText(25018)});
    QCOMPARE(dialogs_.messages.first(), QStringLiteral("No WAV file was selected for conversion!"));
    QCOMPARE(progress_.opens, 0);
    QVERIFY(window_.rescanOn);
    QVERIFY(!run.dropMode());
  }

  // ConvertDropped converts the dropped list and ignores the pane selection, so d.wav is not
  // touched. Drop mode is off afterwards, so the next Run converts the selection and only adds
  // d.mp3.
  void droppedFilesThenPaneSelection() {
    const auto a = Wav("a.wav", 44100, 2, 0.5);
    const auto b = Wav("b.wav", 44100, 2, 0.5);
    const auto c = Wav("c.wav", 44100, 2, 0.5);
    const auto d = Wav("d.wav", 44100, 2, 0.5);
    window_.selected = {Str(d)};

    BatchConversion run(Ports());
    run.ConvertDropped({Str(a), Str(b), Str(c)});
    QVERIFY(!run.dropMode());
    QCOMPARE(Mp3Count(), 3);
    QVERIFY(!std::filesystem::exists(dst_ / "d.mp3"));

    run.Run();
    QCOMPARE(Mp3Count(), 4);
    QVERIFY(std::filesystem::exists(dst_ / "d.mp3"));
  }

  // A target folder on a CD-ROM drive gives text 25000 before any progress window opens, and
  // nothing is written to that folder.
  void targetFolderOnCdRomConvertsNothing() {
    const auto cd = dir_->path() / "cd";
    std::filesystem::create_directories(cd);
    drives_.drives.push_back(DriveInfo{Str(cd) + QLatin1Char('/'), DriveKind::CdRom, {}, {}, {}});
    window_.capturedFolder = Str(cd) + QLatin1Char('/');
    window_.selected = {Str(Wav("a.wav", 44100, 2, 0.5))};

    BatchConversion(Ports()).Run();

    QCOMPARE(dialogs_.messages, QStringList{LoadText(25000)});
    QCOMPARE(progress_.opens, 0);
    QVERIFY(std::filesystem::is_empty(cd));
  }

  // CheckTargetPath takes the path by reference and rewrites it to the folder the user picks. It
  // returns false when the file is to be dropped. The last argument supplies the extension for a
  // name that has none.
  void checkTargetPathCdRomAndFreeSpace() {
    const auto cd = dir_->path() / "cd";
    const auto full = dir_->path() / "full";
    const auto other = dir_->path() / "other";
    for (const auto& f : {cd, full, other}) std::filesystem::create_directories(f);
    drives_.drives.push_back(DriveInfo{Str(cd) + QLatin1Char('/'), DriveKind::CdRom, {}, {}, {}});
    drives_.lowSpaceFolder = Str(full);
    BatchConversion run(Ports());

    // A CD-ROM target: message, folder chooser, then the chosen folder.
    dialogs_.choices = {FileChoice{false, {}, Str(other)}};
    QString path = Str(cd / "song.mp3");
    // The CD-ROM target triggers its message and a folder chooser. The file name is kept and
    // joined to the chosen folder.
    QVERIFY(run.CheckTargetPath(path, 1.0, QString()));
    QCOMPARE(path, Str(other / "song.mp3"));
    QCOMPARE(dialogs_.messages.last(),
             QStringLiteral("It is not possible to save song.mp3 to a CD-ROM drive. Please "
                            "select a new directory!"));
    QVERIFY(dialogs_.chooserModes.last() == ChooserMode::Folder);

    // A full medium: message with the path, folder chooser; cancelling drops the file.
    dialogs_.choices = {FileChoice{false, {}, Str(other)}};
    path = Str(full / "song.mp3");
    QVERIFY(run.CheckTargetPath(path, 1.0, QString()));
    QCOMPARE(path, Str(other / "song.mp3"));
    QCOMPARE(dialogs_.messages.last(),
             QStringLiteral("There is not enough space on this media to save \n") +
                 Str(full / "song.mp3") +
                 QStringLiteral("\n . Please select a new directory/different media."));
    dialogs_.choices = {FileChoice{true, {}, {}}};
    path = Str(full / "song.mp3");
    // Cancelling the folder chooser for the full medium returns false, which drops the file.
    QVERIFY(!run.CheckTargetPath(path, 1.0, QString()));

    // No extension: refused without a default, completed with one.
    path = Str(other / "noext");
    // With an empty default extension, a name without extension is refused; with ".mp3" it is
    // completed.
    QVERIFY(!run.CheckTargetPath(path, 1.0, QString()));
    path = Str(other / "noext");
    QVERIFY(run.CheckTargetPath(path, 1.0, QStringLiteral(".mp3")));
    QCOMPARE(path, Str(other / "noext.mp3"));
  }

  // A name ending in .wav, in any letter case, becomes the same base name with .mp3 in the target
  // folder. A name ending otherwise, or with no extension, returns false and leaves target as it
  // was. A ".wav" in a directory name does not count.
  void changeExtensionRule() {
    BatchConversion run(Ports());
    QString target = QStringLiteral("unchanged");
    QVERIFY(run.ChangeExtension(QStringLiteral("/rec/Live.Set.wav"), target));
    QCOMPARE(target, Str(dst_) + QStringLiteral("/Live.Set.mp3"));
    QVERIFY(run.ChangeExtension(QStringLiteral("/rec/LOUD.WaV"), target));
    QCOMPARE(target, Str(dst_) + QStringLiteral("/LOUD.mp3"));
    target = QStringLiteral("unchanged");
    QVERIFY(!run.ChangeExtension(QStringLiteral("/rec/song.mp3"), target));
    QVERIFY(!run.ChangeExtension(QStringLiteral("/rec.wav/noextension"), target));
    QCOMPARE(target, QStringLiteral("unchanged"));
  }
};

// QTEST_MAIN supplies main; the run here needs no widgets.
QTEST_MAIN(ConvertBatchTest)
#include "convert_batch_test.moc"

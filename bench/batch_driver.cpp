// velmora_batch_bench <wav folder> <mp3 folder>: converts every WAV file of the folder
// through the application's batch conversion logic (the run of the convert button, with
// the stored default quality settings and tags), exactly as the program drives
// libmp3codec.so; the windows are replaced by silent stand-ins that answer "Yes" to an
// overwrite question. Exit code 0 when every WAV file gave an MP3 file.
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#include "core/convert/batch_conversion.h"
#include "core/convert/mp3codec_encoder.h"

using namespace velmora;

namespace {

struct HeadlessWindow : ConversionWindow {
  QString folder;
  QStringList selected;
  QString CapturedTargetFolder() const override { return folder; }
  QString TargetPaneFolder() const override { return folder; }
  QStringList SelectedSourcePaths() const override { return selected; }
  bool IsPlaying() const override { return false; }
  void StopPlayback() override {}
  void SetRescanTimer(bool) override {}
  void SetPointer(ConversionPointer) override {}
  void SetEnabled(bool) override {}
  void RefreshTargetPane() override {}
  void ProcessEvents() override { QCoreApplication::processEvents(); }
};

struct AnswerYes : ConversionDialogs {
  int ShowMessage(const QString& text, int) override {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 6;
  }
  FileChoice ChooseFile(int, const QString&, const QString&) override { return {}; }
  void ShowParameters(const QString&) override {}
};

struct SilentProgress : ProgressView {
  QString percent;
  bool cancel = false;
  void Open() override {}
  void Close() override {}
  void SetDetails(const QString&) override {}
  void SetFileNumber(int) override {}
  void SetFileCount(int) override {}
  void SetElapsed(const QString&) override {}
  void SetRemaining(const QString&) override {}
  void SetSpeed(const QString&) override {}
  QString PercentText() const override { return percent; }
  void SetPercentText(const QString& t) override { percent = t; }
  void SetPercent(int) override {}
  bool Cancelled() const override { return cancel; }
  void SetCancelled(bool c) override { cancel = c; }
  void TakeFocus() override {}
};

struct DefaultChoices : ConversionChoices {
  TagEntries entries;
  Mp3QualitySettings Quality() override { return Mp3QualitySettings{}; }
  TagEntries ReadTagEntries() override { return entries; }
  void ClearTagEntries() override { entries = TagEntries{}; }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <wav folder> <mp3 folder>\n", argv[0]);
    return 2;
  }
  const QDir source(QString::fromLocal8Bit(argv[1]));
  const QDir target(QString::fromLocal8Bit(argv[2]));
  HeadlessWindow window;
  window.folder = target.absolutePath() + QLatin1Char('/');
  for (const QString& name : source.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name))
    window.selected.append(source.absoluteFilePath(name));

  AnswerYes dialogs;
  SilentProgress progress;
  DefaultChoices choices;
  Mp3CodecEncoder encoder;
  BatchConversion({&window, &dialogs, &progress, &choices, &encoder}).Run();

  const int made = static_cast<int>(target.entryList({QStringLiteral("*.mp3")}, QDir::Files).size());
  return made == window.selected.size() ? 0 : 1;
}

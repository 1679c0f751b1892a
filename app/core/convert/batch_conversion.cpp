#include "core/convert/batch_conversion.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/convert/progress_figures.h"
#include "core/frame/log.h"
#include "core/frame/message_codes.h"
#include "core/browser/paths.h"
#include "core/browser/drives.h"
#include "core/frame/texts.h"
#include "core/tags/tag_handover.h"
#include "fileio/open.h"
#include "fileio/replace.h"

namespace velmora {

namespace {

constexpr int kChooseFileName = 2;
constexpr int kChooseFolder = 3;

constexpr int32_t kStatusFinished = MP3_ENCODE_STATUS_FINISHED;
constexpr int32_t kStatusNotRunning = MP3_ENCODE_STATUS_NOT_RUNNING;
constexpr int64_t kUpdateIntervalMs = 1000;
// Between two status polls the window's events run; this short wait keeps the poll from
// taking a whole processor away from the encoder's worker.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

constexpr uint16_t kFormatExtraBytes = 12;
constexpr double kAnyFreeByte = 1.0;

const QString kSection = QStringLiteral("mconvertTOmp3");
const QString kSectionLower = QStringLiteral("mconverttomp3");

QString FolderOf(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString NameWithoutExtension(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? fileName : fileName.left(dot);
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

BatchConversion::BatchConversion(const ConversionPorts& ports) : ports_(ports) {}

void BatchConversion::ConvertDropped(const QStringList& paths) {
  dropList_ = paths;
  dropMode_ = true;
  Run();
}

bool BatchConversion::ChangeExtension(const QString& source, QString& target) {
  if (ExtensionOf(source).compare(QLatin1String("wav"), Qt::CaseInsensitive) != 0) return false;
  const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
  target = AddBackslash(ports_.window->TargetPaneFolder()) + NameWithoutExtension(name) +
           QStringLiteral(".mp3");
  WriteLog(QStringLiteral("ChangeExtension"), QStringLiteral("Sourcefile :") + source);
  WriteLog(QStringLiteral("ChangeExtension"), QStringLiteral("Destinationfile :") + target);
  return true;
}

bool BatchConversion::CheckTargetPath(QString& path, double minimumFree,
                                      const QString& defaultExtension) {
  if (ExtensionOf(path).isEmpty()) {
    if (defaultExtension.isEmpty()) return false;
    path += defaultExtension;
  }
  const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  QString folder = FolderOf(path);
  ConversionDialogs& dialogs = *ports_.dialogs;

  for (;;) {
    folder = AddBackslash(folder);
    if (IsCdRomPath(folder)) {
      ports_.window->SetPointer(ConversionPointer::Normal);
      dialogs.ShowMessage(LoadText(20004) + fileName + LoadText(20005), kStyleOk);
      const FileChoice choice = dialogs.ChooseFile(kChooseFolder, folder, fileName);
      if (choice.cancelled) return false;
      folder = choice.chosenFolder;
      continue;
    }

    path = folder + fileName;
    while (FreeBytes(folder) < minimumFree) {
      dialogs.ShowMessage(LoadText(20006) + QLatin1Char('\n') + path + QLatin1Char('\n') +
                              LoadText(20007),
                          kStyleOk);
      const FileChoice choice = dialogs.ChooseFile(kChooseFolder, folder, fileName);
      if (choice.cancelled) return false;
      folder = AddBackslash(choice.chosenFolder);
    }

    path = folder + fileName;
    while (FileExists(path)) {
      const int answer =
          dialogs.ShowMessage(LoadText(20008) + QLatin1Char('\n') + path, kStyleYesNo);
      // Yes: the old file stays until the new MP3 is complete and is renamed over it,
      // so a failed or cancelled conversion leaves it as it was.
      if (answer == kResultYes) return true;
      const FileChoice choice = dialogs.ChooseFile(kChooseFileName, folder, fileName);
      if (choice.cancelled) return false;
      if (!FileExists(choice.fullPath)) {
        path = choice.fullPath;
        EnsureExtension(path, defaultExtension);
        return true;
      }
    }
    return true;
  }
}

void BatchConversion::Run() {
  ConversionWindow& window = *ports_.window;
  const QString targetFolder = window.CapturedTargetFolder();
  WriteLog(kSection, QStringLiteral("Check destination drive:") + targetFolder);
  if (IsCdRomPath(targetFolder)) {
    ports_.dialogs->ShowMessage(LoadText(25000), kStyleOk);
    dropMode_ = false;
    return;
  }

  const bool playing = window.IsPlaying();
  WriteLog(kSection, QStringLiteral("Stop if playing:") + BoolText(playing));
  if (playing) window.StopPlayback();

  accepted_ = 0;
  window.SetRescanTimer(false);
  window.SetPointer(ConversionPointer::Hourglass);
  GatherFiles();
  window.SetPointer(ConversionPointer::Normal);

  if (accepted_ == 0) {
    ports_.encoder->MP3DeInitStream();
    ports_.dialogs->ShowMessage(LoadText(25018), kStyleOk);
    window.SetRescanTimer(true);
    dropMode_ = false;
    return;
  }

  window.SetPointer(ConversionPointer::Icon);
  ports_.progress->Open();
  WriteLog(kSection, QStringLiteral("Files to convert") + QString::number(accepted_ - 1));
  for (int k = 0; k < accepted_; ++k) {
    if (ConvertOne(k) == FileOutcome::EndRun) break;
  }
  EndRun();
}

void BatchConversion::GatherFiles() {
  QStringList taken;
  if (dropMode_) {
    WriteLog(kSectionLower, QStringLiteral("Get Files from OLE-Container"));
    taken = dropList_;
  } else {
    WriteLog(kSectionLower, QStringLiteral("Get files from FileBox"));
    WriteLog(kSection, QStringLiteral("Create filearrays ..."));
    taken = ports_.window->SelectedSourcePaths();
  }
  sourceList_.clear();
  targetList_.clear();
  for (const QString& source : taken) {
    QString target;
    const bool qualifies = ChangeExtension(source, target);
    WriteLog(kSectionLower, (qualifies ? QStringLiteral("Converting succsessfull! File: ")
                                       : QStringLiteral("Converting NOT succsessfull! File: ")) +
                                target);
    if (CheckTargetPath(target, kAnyFreeByte, QString())) {
      sourceList_.append(source);
      targetList_.append(target);
      ++accepted_;
    }
  }
}

BatchConversion::FileOutcome BatchConversion::ConvertOne(int k) {
  ConversionWindow& window = *ports_.window;
  ProgressView& progress = *ports_.progress;
  EncoderLibrary& encoder = *ports_.encoder;
  const QString source = sourceList_.at(k).trimmed();
  const QString target = targetList_.at(k).trimmed();
  const QString sourceName = QFileInfo(source).fileName();
  const QString targetName = QFileInfo(target).fileName();

  window.SetEnabled(false);
  progress.SetDetails(LoadText(25039));
  const Mp3QualitySettings quality = ports_.choices->Quality();
  HandOverFlagsAndQuality(quality, params_);

  format_.cbSize = kFormatExtraBytes;
  const int32_t waveResult = encoder.GetWaveInfo(source, &format_).value_or(1);
  WriteLog(kSection, QStringLiteral("CheckWaveFileResult (") + sourceName + QStringLiteral("):") +
                         QString::number(waveResult));
  if (waveResult != MP3_ENCODE_OK) {
    ports_.dialogs->ShowMessage(LoadText(25027) + QString::number(waveResult) +
                                    QLatin1Char('\n') + LoadText(25028) + sourceName +
                                    LoadText(25029) + QLatin1Char('\n') + LoadText(25030),
                                kStyleOk);
    return FileOutcome::Next;
  }

  HandOverForSource(quality, format_.nSamplesPerSec, format_.nChannels, params_);
  const Id3v1Tag tag = TagForSource(ports_.choices->ReadTagEntries(), source);
  static_assert(sizeof params_.tag == sizeof tag);
  std::memcpy(&params_.tag, &tag, sizeof tag);
  ports_.choices->ClearTagEntries();

  // The MP3 is written under a temporary name beside the target and renamed over it only
  // when complete: a failure or a cancel leaves no partial file and an existing MP3 as it
  // was.
  fileio::ReplacementFile replacement;
  const bool staged = replacement.Open(QFile::encodeName(target).toStdString());
  const QString work = QFile::decodeName(replacement.temporaryPath().c_str());
  const int32_t initResult = staged ? encoder.MP3InitStream(source, work, &params_).value_or(1) : 1;
  WriteLog(kSection, QStringLiteral("MP3InitStream (") + sourceName + QStringLiteral(")->(") +
                         targetName + QStringLiteral(") result:") +
                         QString::number(initResult));
  if (initResult != MP3_ENCODE_OK) {
    ports_.dialogs->ShowMessage(LoadText(25019), kStyleOk);
    if (staged) encoder.MP3DeInitStream();
    return FileOutcome::EndRun;
  }

  window.SetEnabled(false);
  progress.SetFileNumber(k + 1);
  progress.SetElapsed(QStringLiteral("00:00:00"));
  progress.SetRemaining(QString());
  progress.SetFileCount(accepted_);
  progress.SetDetails(LoadText(25040) + QLatin1Char('\n') + sourceName + QLatin1Char('\n') +
                      LoadText(25041) + QLatin1Char('\n') + target);
  progress.SetCancelled(false);
  progress.TakeFocus();

  const int64_t fileBytes = QFileInfo(source).size();
  int32_t startResult = encoder.StartEncoding().value_or(1);
  if (startResult > 100) startResult = 100;
  WriteLog(kSection, QStringLiteral("StartEncoding result:") + QString::number(startResult));
  // No pause before the first poll: libmp3codec.so marks the job running inside
  // StartEncoding, so the first status is already this file's.
  if (startResult != MP3_ENCODE_OK) {
    ports_.dialogs->ShowMessage(LoadText(25019) + QString::number(startResult), kStyleOk);
    encoder.MP3DeInitStream();
    return FileOutcome::EndRun;
  }

  if (LogMode()) ports_.dialogs->ShowParameters(ParameterListing());

  const int32_t finalStatus = PollUntilDone(fileBytes);

  window.ProcessEvents();
  const int32_t releaseResult = encoder.MP3DeInitStream().value_or(1);
  window.ProcessEvents();
  const bool cancelled = progress.Cancelled();
  WriteLog(kSection, QStringLiteral("Encoding complete MP3DeInitStream result:") +
                         QString::number(releaseResult));
  WriteLog(kSection, QStringLiteral("Encoding cancel by user:") + BoolText(cancelled));
  window.SetPointer(ConversionPointer::Normal);

  if (cancelled) {
    replacement.Discard();
    progress.SetCancelled(false);
    return FileOutcome::EndRun;
  }
  // The job stopped before its end (a write failed, the drive is full), or the finished
  // MP3 could not be put in place: the cut-short temporary goes, the user is told which
  // file failed, and the run goes on with the next file.
  const bool complete = finalStatus != kStatusNotRunning;
  const bool ontoSource =
      fileio::SameFile(QFile::encodeName(source).toStdString(), QFile::encodeName(target).toStdString());
  if (!complete || ontoSource || !replacement.Commit()) {
    replacement.Discard();
    WriteLog(kSection, QStringLiteral("Convert result: not complete, temporary removed: ") + work +
                           QStringLiteral(" ->") + target);
    ports_.dialogs->ShowMessage(LoadText(25027) + QLatin1Char('\n') + LoadText(25042) +
                                    QLatin1Char('\n') + target,
                                kStyleOk);
    return FileOutcome::Next;
  }
  WriteLog(kSection, QStringLiteral("Convert result:0 ") + sourceList_.at(k) +
                         QStringLiteral(" ->") + targetList_.at(k));
  return FileOutcome::Next;
}

int32_t BatchConversion::PollUntilDone(int64_t fileBytes) {
  ProgressView& progress = *ports_.progress;
  QElapsedTimer clock;
  clock.start();
  int64_t nextUpdate = kUpdateIntervalMs;
  int32_t status = 1;
  do {
    ports_.window->ProcessEvents();
    status = ports_.encoder->GetEncodeStatus().value_or(status);
    if (status == kStatusFinished) {
      WriteLog(kSection, QStringLiteral("Encoding succesfully complete"));
      return status;
    }
    if (status == kStatusNotRunning) {
      WriteLog(kSection, QStringLiteral("Encoding not succesfully complete"));
      return status;
    }
    const int64_t elapsed = clock.elapsed();
    if (elapsed > nextUpdate) {
      nextUpdate = elapsed + kUpdateIntervalMs;
      const int percent = status > 100 ? 100 : (status < 1 ? 1 : status);
      const QString percentText = QString::number(percent) + QLatin1Char('%');
      if (progress.PercentText() != percentText) {
        const ProgressFigures figures = ComputeProgressFigures(percent, elapsed, fileBytes);
        progress.SetPercent(percent);
        progress.SetPercentText(percentText);
        progress.SetSpeed(figures.speed);
        progress.SetElapsed(figures.elapsed);
        progress.SetRemaining(figures.remaining);
      }
    }
    if (!progress.Cancelled()) std::this_thread::sleep_for(kPollInterval);
  } while (!progress.Cancelled());
  return status;
}

void BatchConversion::EndRun() {
  ConversionWindow& window = *ports_.window;
  window.SetEnabled(true);
  window.RefreshTargetPane();
  ports_.progress->Close();
  sourceList_.clear();
  targetList_.clear();
  window.SetRescanTimer(true);
  dropMode_ = false;
  window.SetPointer(ConversionPointer::Normal);
}

QString BatchConversion::ParameterListing() const {
  const int32_t values[] = {params_.copyright, params_.crc,        params_.original,
                            params_.privateBit, params_.writeVbrHeader, params_.bitRate,
                            params_.maxBitRate, params_.stereoMode, params_.quality,
                            params_.vbrQuality};
  QString text;
  for (const int32_t value : values) text += QString::number(value) + QLatin1Char('\n');
  return text;
}

}  // namespace velmora

/*
 * Runs a batch conversion of WAV files to MP3. Run checks the captured target folder, stops
 * playback and calls GatherFiles, which pairs each source with a target in the target pane's
 * folder and keeps only the pairs whose target CheckTargetPath accepts. ConvertOne converts the
 * pairs in order through the shared Mp3Conversion, feeds ShowProgress from its callback and maps
 * each result to going on or ending the run. EndRun re-enables the window and clears the lists.
 * dropMode_, set by ConvertDropped, chooses the input and is reset on every way out of Run.
 */
#include "core/convert/batch_conversion.h"

#include <QFile>
#include <QFileInfo>

#include "core/convert/progress_figures.h"
#include "core/shell/log.h"
#include "core/shell/message_codes.h"
#include "core/browser/paths.h"
#include "core/browser/drives.h"
#include "core/shell/texts.h"

namespace velmora {

namespace {


// Progress figures are refreshed at most once per this many milliseconds of reported conversion
// time.
constexpr int64_t kUpdateIntervalMs = 1000;
// As a minimum of free space, 1.0 rejects only a folder with no free bytes at all.
constexpr double kAnyFreeByte = 1.0;

const QString kSection = QStringLiteral("mconvertTOmp3");
const QString kSectionLower = QStringLiteral("mconverttomp3");

// Keeps the trailing "/": "/a/b.wav" gives "/a/", and a path without "/" gives "".
QString FolderOf(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString NameWithoutExtension(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? fileName : fileName.left(dot);
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

BatchConversion::BatchConversion(const ConversionPorts& ports)
    : ports_(ports), conversion_(*ports.encoder) {}

void BatchConversion::ConvertDropped(const QStringList& paths) {
  dropList_ = paths;
  dropMode_ = true;
  Run();
}

bool BatchConversion::ChangeExtension(const QString& source, QString& target) {
  if (ExtensionOf(source).compare(QLatin1String("wav"), Qt::CaseInsensitive) != 0) return false;
  const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
  // Example: "/in/Track.WAV" with the target pane at "/out" gives "/out/Track.mp3".
  target = EnsureTrailingSlash(ports_.window->TargetPaneFolder()) + NameWithoutExtension(name) +
           QStringLiteral(".mp3");
  WriteLog(QStringLiteral("ChangeExtension"), QStringLiteral("Sourcefile :") + source);
  WriteLog(QStringLiteral("ChangeExtension"), QStringLiteral("Destinationfile :") + target);
  return true;
}

bool BatchConversion::CheckTargetPath(QString& path, double minimumFree,
                                      const QString& defaultExtension) {
  // GatherFiles passes an empty default, so a target left empty by a non-WAV source is rejected
  // here.
  if (ExtensionOf(path).isEmpty()) {
    if (defaultExtension.isEmpty()) return false;
    path += defaultExtension;
  }
  const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  QString folder = FolderOf(path);
  ConversionDialogs& dialogs = *ports_.dialogs;

  for (;;) {
    folder = EnsureTrailingSlash(folder);
    // A CD-ROM folder is refused: the user picks another folder and the loop starts over. The new
    // folder therefore also goes through the free-space and existing-file checks.
    if (IsCdRomPath(folder)) {
      ports_.window->SetPointer(ConversionPointer::Normal);
      dialogs.ShowMessage(LoadText(20004) + fileName + LoadText(20005), kStyleOk);
      const FileChoice choice = dialogs.ChooseFile(ChooserMode::Folder, folder, fileName);
      if (choice.cancelled) return false;
      folder = choice.chosenFolder;
      continue;
    }

    path = folder + fileName;
    // With the run's minimum of one byte, this repeats only while the chosen folder has no free
    // space. Each new choice is checked again.
    while (FreeBytes(folder) < minimumFree) {
      dialogs.ShowMessage(LoadText(20006) + QLatin1Char('\n') + path + QLatin1Char('\n') +
                              LoadText(20007),
                          kStyleOk);
      const FileChoice choice = dialogs.ChooseFile(ChooserMode::Folder, folder, fileName);
      if (choice.cancelled) return false;
      folder = EnsureTrailingSlash(choice.chosenFolder);
    }

    path = folder + fileName;
    while (FileExists(path)) {
      const int answer =
          dialogs.ShowMessage(LoadText(20008) + QLatin1Char('\n') + path, kStyleYesNo);
      // Yes: the old file stays until the new MP3 is complete and is renamed over it,
      // so a failed or cancelled conversion leaves it as it was.
      if (answer == kResultYes) return true;
      const FileChoice choice = dialogs.ChooseFile(ChooserMode::FileName, folder, fileName);
      if (choice.cancelled) return false;
      // Only a name that does not exist ends the check. With the empty default from GatherFiles,
      // EnsureExtension appends nothing, since any name contains an empty string.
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
  // Nothing is gathered for a CD-ROM target. dropMode_ is reset so that the next Run reads the
  // pane selection again.
  if (IsCdRomPath(targetFolder)) {
    ports_.dialogs->ShowMessage(LoadText(25000), kStyleOk);
    dropMode_ = false;
    return;
  }

  const bool playing = window.IsPlaying();
  WriteLog(kSection, QStringLiteral("Stop if playing:") + BoolText(playing));
  if (playing) window.StopPlayback();

  accepted_ = 0;
  // The rescan timer stays off until the run ends, whether it ends below with no files or in
  // EndRun.
  window.SetRescanTimer(false);
  window.SetPointer(ConversionPointer::Hourglass);
  GatherFiles();
  window.SetPointer(ConversionPointer::Normal);

  if (accepted_ == 0) {
    // With no accepted files, the encoder stream is closed and the window restored here, since
    // EndRun is not reached.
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
    // Files run in gathering order. An EndRun outcome skips the remaining files, and EndRun runs
    // in either case.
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
    // A non-WAV source leaves target empty, so CheckTargetPath rejects it and it is not counted.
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
  // The two lists are parallel: index k of sourceList_ and of targetList_ belong to the same file.
  const QString source = sourceList_.at(k).trimmed();
  const QString target = targetList_.at(k).trimmed();
  const QString sourceName = QFileInfo(source).fileName();

  window.SetEnabled(false);
  progress.SetDetails(LoadText(25039));
  ConversionRequest request;
  request.source = QFile::encodeName(source).toStdString();
  request.target = QFile::encodeName(target).toStdString();
  request.quality = ports_.choices->Quality();
  request.tag = ports_.choices->ReadTagEntries();
  request.policy = TargetPolicy::Replace;  // the user has answered for an existing file

  const int64_t fileBytes = QFileInfo(source).size();
  bool started = false;
  // The callback runs during the conversion and may set cancel_, which Convert is given along with
  // the request.
  const ConversionResult result = conversion_.Convert(
      request,
      [&](const ConversionProgress& step) {
        if (step.stage == ConversionProgress::Stage::Started) started = true;
        ShowProgress(step, k, sourceName, target, fileBytes);
      },
      cancel_);

  // The editor's entries went into this file's tag once its source could be read.
  const bool sourceRead = result.reason != ConversionReason::EncoderMissing &&
                          result.reason != ConversionReason::SourceRefused;
  if (sourceRead) ports_.choices->ClearTagEntries();
  // The Icon pointer set by Run is replaced by the normal one only for files whose conversion
  // reached the Started stage.
  if (started) window.SetPointer(ConversionPointer::Normal);

  switch (result.reason) {
    case ConversionReason::None:
    // A TargetExists result goes on to the next file without any message.
    case ConversionReason::TargetExists:
      return FileOutcome::Next;
    case ConversionReason::Cancelled:
      // The dialog's cancel flag is cleared before the run ends, so the dialog does not keep
      // showing a cancel.
      progress.SetCancelled(false);
      return FileOutcome::EndRun;
    case ConversionReason::EncoderMissing:
    case ConversionReason::SourceRefused:
      ports_.dialogs->ShowMessage(LoadText(25027) + QString::number(result.libraryResult) +
                                      QLatin1Char('\n') + LoadText(25028) + sourceName +
                                      LoadText(25029) + QLatin1Char('\n') + LoadText(25030),
                                  kStyleOk);
      return FileOutcome::Next;
    case ConversionReason::TargetNotWritable:
    // These results stop the whole run after one message; the remaining files are not tried.
    case ConversionReason::JobRefused:
      ports_.dialogs->ShowMessage(LoadText(25019), kStyleOk);
      return FileOutcome::EndRun;
    case ConversionReason::StartRefused:
      ports_.dialogs->ShowMessage(LoadText(25019) + QString::number(result.libraryResult), kStyleOk);
      return FileOutcome::EndRun;
    case ConversionReason::StoppedEarly:
    case ConversionReason::TargetIsSource:
    case ConversionReason::NotPlaced:
      // The user is told which file failed, and the run goes on with the next file.
      ports_.dialogs->ShowMessage(LoadText(25027) + QLatin1Char('\n') + LoadText(25042) +
                                      QLatin1Char('\n') + target,
                                  kStyleOk);
      return FileOutcome::Next;
  }
  return FileOutcome::Next;
}

void BatchConversion::ShowProgress(const ConversionProgress& step, int k, const QString& sourceName,
                                   const QString& target, int64_t fileBytes) {
  ProgressView& progress = *ports_.progress;
  switch (step.stage) {
    case ConversionProgress::Stage::Starting:
      ports_.window->SetEnabled(false);
      progress.SetFileNumber(k + 1);
      progress.SetElapsed(QStringLiteral("00:00:00"));
      progress.SetRemaining(QString());
      progress.SetFileCount(accepted_);
      progress.SetDetails(LoadText(25040) + QLatin1Char('\n') + sourceName + QLatin1Char('\n') +
                          LoadText(25041) + QLatin1Char('\n') + target);
      progress.SetCancelled(false);
      cancel_.store(false);
      progress.TakeFocus();
      // Resets the throttle, so the first figures appear once more than 1000 ms of conversion have
      // been reported.
      nextUpdateMs_ = kUpdateIntervalMs;
      return;
    case ConversionProgress::Stage::Started:
      if (LogMode()) ports_.dialogs->ShowParameters(ParameterListing());
      return;
    case ConversionProgress::Stage::Encoding:
      break;
  }
  ports_.window->ProcessEvents();
  // Example: at 1200 ms the figures update, and the next update waits until past 2200 ms.
  // nextUpdateMs_ follows the reported time, not the wall clock.
  if (step.elapsedMs > nextUpdateMs_) {
    nextUpdateMs_ = step.elapsedMs + kUpdateIntervalMs;
    const QString percentText = QString::number(step.percent) + QLatin1Char('%');
    // An unchanged percentage writes nothing, so the speed and time fields also stay as they are
    // until the percentage moves.
    if (shownPercent_ != percentText) {
      const ProgressFigures figures = ComputeProgressFigures(step.percent, step.elapsedMs, fileBytes);
      progress.SetPercent(step.percent);
      progress.SetPercentText(percentText);
      shownPercent_ = percentText;
      progress.SetSpeed(figures.speed);
      progress.SetElapsed(figures.elapsed);
      progress.SetRemaining(figures.remaining);
    }
  }
  // The dialog's cancel button is read after each poll and copied into cancel_, which Convert was
  // given.
  if (progress.Cancelled()) cancel_.store(true);
}

void BatchConversion::EndRun() {
  ConversionWindow& window = *ports_.window;
  window.SetEnabled(true);
  // Refreshes the target pane so that new MP3 files appear, then undoes what Run changed: the
  // lists, the timer, the drop mode and the pointer.
  window.RefreshTargetPane();
  ports_.progress->Close();
  sourceList_.clear();
  targetList_.clear();
  window.SetRescanTimer(true);
  dropMode_ = false;
  window.SetPointer(ConversionPointer::Normal);
}

QString BatchConversion::ParameterListing() const {
  const Mp3EncodeParams& params = conversion_.parameters();
  // Ten parameter values, listed one per line in this order.
  const int32_t values[] = {params.copyright, params.crc,        params.original,
                            params.privateBit, params.writeVbrHeader, params.bitRate,
                            params.maxBitRate, params.stereoMode, params.quality,
                            params.vbrQuality};
  QString text;
  for (const int32_t value : values) text += QString::number(value) + QLatin1Char('\n');
  return text;
}

}  // namespace velmora

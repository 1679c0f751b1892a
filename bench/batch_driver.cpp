// velmora_batch_bench <wav folder> <mp3 folder>: converts every WAV file of the folder
// through the application's batch conversion logic (the run of the convert button, with
// the stored default quality settings and tags), exactly as the program drives
// libmp3codec.so; the windows are the headless ports, answering "Yes" to an overwrite
// question. Exit code 0 when every WAV file gave an MP3 file.
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#include "core/convert/batch_conversion.h"
#include "core/convert/headless_ports.h"
#include "core/convert/mp3codec_encoder.h"
#include "core/shell/message_codes.h"

using namespace velmora;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <wav folder> <mp3 folder>\n", argv[0]);
    return 2;
  }
  const QDir source(QString::fromLocal8Bit(argv[1]));
  const QDir target(QString::fromLocal8Bit(argv[2]));
  HeadlessPorts ports;
  ports.window.SetTargetFolder(target.absolutePath() + QLatin1Char('/'));
  for (const QString& name : source.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name))
    ports.window.selected.append(source.absoluteFilePath(name));
  ports.dialogs.defaultAnswer = kResultYes;
  ports.dialogs.onMessage = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };

  Mp3CodecEncoder encoder;
  BatchConversion(ports.Ports(&encoder)).Run();

  const int made = static_cast<int>(target.entryList({QStringLiteral("*.mp3")}, QDir::Files).size());
  return made == ports.window.selected.size() ? 0 : 1;
}

// velmora-encode: audio files to MP3 from the command line, on every core.
#include <QCoreApplication>

#include <string>
#include <vector>

#include "cli/run.h"

int main(int argc, char** argv) {
  // Taken before Qt sees them: the workers are started with exactly these.
  const std::vector<std::string> arguments(argv, argv + argc);
  // The program folder (where libmp3codec.so is looked for) and the numbered texts come
  // through Qt Core.
  QCoreApplication application(argc, argv);
  return velmora::cli::RunProgram(arguments);
}

// Benchmark driver for bench/search.sh: one music search walk over a folder, timed.
//   velmora_search_bench FOLDER NAME [--artist TEXT]
// Types mp3 and wav, no minimum size; with --artist the MP3 tag criterion is on. Prints
// the number of files found, the seconds taken and the files per second.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/search/music_search.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER NAME [--artist TEXT]\n", argv[0]);
    return 2;
  }
  velmora::SearchRequest request;
  request.roots = {QString::fromLocal8Bit(argv[1])};
  request.extensions = {QStringLiteral(".MP3"), QStringLiteral(".WAV")};
  request.name = QString::fromLocal8Bit(argv[2]);
  if (argc >= 5 && std::strcmp(argv[3], "--artist") == 0) {
    request.tags.enabled = true;
    request.tags.artist = true;
    request.tags.artistText = QString::fromLocal8Bit(argv[4]);
  }
  std::atomic<bool> abort{false};
  QElapsedTimer timer;
  timer.start();
  velmora::MusicSearch search(request);
  search.Run(abort);
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  std::printf("found %lld in %.3f s\n", static_cast<long long>(search.Found().size()), seconds);
  return 0;
}

// Encodes one WAV file with libmp3codec.so's encoding job, as the application drives it:
// MP3InitStream, StartEncoding, polling GetEncodeStatus, MP3DeInitStream.
//   velmora_encode_bench <in.wav> <out.mp3> <stereoMode> <bitRate> <maxBitRate> <quality>
//                        [vbrQuality [writeVbrHeader]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "mp3codec.h"

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr,
                 "usage: %s in.wav out.mp3 stereoMode bitRate maxBitRate quality "
                 "[vbrQuality [writeVbrHeader]]\n",
                 argv[0]);
    return 2;
  }
  Mp3EncodeParams params;
  std::memset(&params, 0, sizeof params);
  params.stereoMode = std::atoi(argv[3]);
  params.bitRate = std::atoi(argv[4]);
  params.maxBitRate = std::atoi(argv[5]);
  params.quality = std::atoi(argv[6]);
  params.original = 1;
  params.vbrQuality = argc > 7 ? std::atoi(argv[7]) : 4;
  params.writeVbrHeader = argc > 8 ? std::atoi(argv[8]) : 0;

  const int32_t code = MP3InitStream(argv[1], argv[2], &params);
  if (code != 0) {
    std::fprintf(stderr, "MP3InitStream: %d\n", code);
    MP3DeInitStream();
    return 1;
  }
  StartEncoding();
  int32_t status = GetEncodeStatus();
  while (status >= 0) {
    // The application polls; a short interval keeps the wait after the end small.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    status = GetEncodeStatus();
  }
  MP3DeInitStream();
  if (status != -1024) {
    std::fprintf(stderr, "encoding failed (status %d)\n", status);
    return 1;
  }
  return 0;
}

// Reading any audio file FFmpeg knows: its own tags and length, and its sound written
// out as a 16-bit PCM WAV file that the encoding job takes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora::cli {

// Tag texts found in an input (UTF-8; empty when the input has none).
struct InputTags {
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string genre;
  std::string comment;
  std::string albumArtist;
  std::string composer;
  std::string track;  // "3" or "3/12"
  std::string disc;   // "1" or "1/2"
};

// A picture embedded in an input (an attached-picture stream), as its bytes.
struct InputPicture {
  std::string mimeType;  // empty when there is none
  std::string data;
};

struct ProbeResult {
  bool ok = false;
  std::string error;     // why the file cannot be read as audio
  InputTags tags;
  InputPicture picture;
  double seconds = 0;    // length of the sound, 0 when unknown
};

// Opens the file, finds its audio stream and reads its tags and length.
ProbeResult ProbeAudioFile(const std::string& path);

enum class DecodeOutcome { Done, Failed, Cancelled };

struct DecodeResult {
  DecodeOutcome outcome = DecodeOutcome::Failed;
  std::string error;
};

// Decodes the first audio stream of `path` into a WAV file at `wavPath`: 16-bit PCM, one
// channel for a mono source and two for everything else (more channels are mixed down),
// at the source's rate when MPEG audio has it, else at 44100 or 48000 Hz. `cancel` is
// looked at between packets; `progress` receives the fraction of the input read.
// On failure or cancel the partial WAV file is removed.
// `pcm`, when set, receives every block of the PCM as written (interleaved frames,
// channels, rate). An empty `wavPath` writes no file: the PCM only goes to `pcm`.
using PcmSink = std::function<void(const int16_t*, std::size_t, int, int)>;
DecodeResult DecodeToWav(const std::string& path, const std::string& wavPath,
                         const std::atomic<bool>& cancel,
                         const std::function<void(double)>& progress, const PcmSink& pcm = {});

// The output rate for a source rate: the source's own when MPEG audio offers it.
int EncoderFriendlyRate(int sourceRate);

}  // namespace velmora::cli

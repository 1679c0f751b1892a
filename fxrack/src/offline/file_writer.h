// The sink that writes the flow into a WAV file: 8- or 16-bit PCM, mono or stereo, any
// rate, with an 18-byte format chunk. The file is written into a temporary beside the
// target and put in place complete when the writer finishes, so an existing file is
// never left half overwritten.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/param.h"
#include "core/pcm_convert.h"
#include "fileio/wav_header.h"

namespace velmora::fileio {
class ReplacementFile;
}

namespace velmora::fxrack {

class FileWriter : public ProcessingObject {
 public:
  static constexpr int32_t kLargestRequest = 65536;
  static constexpr fileio::FmtChunk kFmtChunk = fileio::FmtChunk::kPcm18;
  static constexpr uint32_t kDataOffset = fileio::WavHeaderBytes(kFmtChunk);

  FileWriter();
  ~FileWriter() override;  // finishes the file

  // Starts a new file (finishing one still open). FXRACK_OK; FXRACK_FILE_NOT_CREATED;
  // FXRACK_INVALID_ARGUMENT for a format other than 8/16 bits, 1/2 channels and a rate of
  // 1 Hz or more.
  int32_t Init(const std::string& path, int32_t rate, int32_t channels, int32_t bits,
               int32_t endPosition);
  void SetEndPosition(int32_t frames) { end_ = frames; }
  int32_t Position() const { return position_; }

  // Frames left to the end position, at most 65536; 0 at the end or without a file.
  int32_t Request() override;
  // Converts and appends the frames; returns them (0 without a file).
  int32_t Process(int32_t frames, float* buffer) override;

  // Writes the chunk sizes and puts the file in place; false when any write failed (the
  // target is then left as it was).
  bool Finish();
  // Drops the file being written: the target is left as it was.
  void Abandon();
  bool failed() const { return failed_; }

 private:
  bool WriteHeader();

  std::unique_ptr<fileio::ReplacementFile> file_;
  PcmFormat format_;
  IntParam position_{0};
  IntParam end_{0};
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
  std::vector<uint8_t> pcm_;
  std::vector<float> scratch_;
};

}  // namespace velmora::fxrack

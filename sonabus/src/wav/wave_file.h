// WaveFile: reads a CD-format WAV file as the first link of a chain, optionally from a
// copy of its data chunk held in memory, between a start and an end frame, looping.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/param.h"
#include "core/sample_source.h"
#include "fileio/open.h"
#include "sonabus.h"

namespace velmora::sonabus {

class WaveFile : public SampleSource {
 public:
  WaveFile() = default;
  ~WaveFile() override;
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  bool Load(const char* fileName);
  void SetParam(uint32_t startFrame, uint32_t endFrame, uint32_t loop);
  void SetPreload(uint32_t flag) { preload_ = flag; }

  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  void Rewind() override;
  void Seek(uint32_t frame) override;

  bool loaded() const { return file_ != nullptr; }
  std::FILE* file() const { return file_.get(); }
  uint32_t dataOffset() const { return dataOffset_; }
  uint32_t dataSize() const { return dataSize_; }
  uint32_t startFrame() const { return startFrame_; }
  uint32_t endFrame() const { return endFrame_; }
  // The file's format chunk (first 18 bytes); all zero until one was read.
  const WAVEFORMATEX& format() const { return format_; }

 private:
  bool Parse();
  void Unload();
  // Delivers up to `bytes` bytes from `position_` on; returns what came.
  uint32_t Deliver(uint8_t* buffer, uint32_t bytes);
  void PositionFile();

  fileio::StdioFile file_;
  uint32_t dataOffset_ = 0;
  uint32_t dataSize_ = 0;
  uint64_t position_ = 0;
  uint32_t startFrame_ = 0;
  uint32_t endFrame_ = 0;
  uint32_t loop_ = 0;
  bool finished_ = false;
  uint32_t preload_ = 0;
  std::vector<uint8_t> preloadData_;
  bool havePreloadData_ = false;
  WAVEFORMATEX format_{};
  std::vector<uint8_t> fmtChunk_;
  std::optional<std::pair<dev_t, ino_t>> identity_;  // of the loaded file
};

// True when a WaveFile of this process has the named file loaded (whatever the spelling).
bool IsLoadedByAWaveFile(const char* fileName);

// True for PCM, 2 channels, 16 bits, 44100 Hz.
bool IsCdFormat(const WAVEFORMATEX& format);

}  // namespace velmora::sonabus

// The WAV file source: plays a range of a PCM WAV file, once or looping, from the file
// or, for files shorter than the cache limit, from memory.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/pcm_convert.h"
#include "core/source_object.h"
#include "fileio/open.h"

namespace velmora::fxrack {

class FileSource : public SourceObject {
 public:
  ~FileSource() override { StopThread(); }

  // Closes what was open and reads the file's header: FXRACK_LOADED, FXRACK_LOAD_CANNOT_OPEN,
  // FXRACK_LOAD_NOT_USABLE_WAVE (not RIFF WAVE, no format or data chunk, not 8/16-bit PCM with one or
  // two channels at 1000 Hz or more) or FXRACK_LOAD_NO_MEMORY. On failure the source holds nothing.
  int32_t Load(const std::string& path);
  void CloseFile();
  // Plays internal frames start .. end (end 0: to the end of the data), looping or not.
  void SetRange(int32_t start, int32_t end, int32_t loop);
  void SetCacheAllowed(bool allowed);
  // Length of the data in internal frames; 0 without a file.
  int32_t DataFrames() const;
  bool cached() const;

  int32_t Read(int32_t frames, float* buffer) override;
  void SetPos(int32_t position) override;

  // The loaded file's format and where its sound lies (for drawing).
  struct Layout {
    PcmFormat format;
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;
  };
  Layout layout() const;
  // Reads `bytes` bytes of the data chunk from `offset` of a file that is not cached.
  bool ReadData(uint64_t offset, uint8_t* out, size_t bytes) const;
  // True once a read found less of the file than its header promised (the file shrank,
  // or the disk failed) since it was loaded.
  bool readFailed() const;

 protected:
  int32_t PrepareToPlay() override;
  Step FeedStep() override;
  std::chrono::microseconds IdleWait() const override { return std::chrono::milliseconds(1); }

 private:
  void CloseLocked();
  int32_t ReadFromCache(int32_t frames, float* buffer);
  int32_t ReadFromFile(int32_t frames, float* buffer);

  mutable std::mutex mutex_;  // Read, SetPos, loading and closing
  bool loaded_ = false;
  Layout layout_;
  int64_t dataFrames_ = 0;  // internal frames
  fileio::UniqueFd file_;
  std::vector<float> cache_;
  int64_t start_ = 0;
  int64_t end_ = 0;
  bool loop_ = false;
  int64_t position_ = 0;  // internal frames
  bool cacheAllowed_ = true;
  bool readFailed_ = false;

  std::vector<uint8_t> raw_;
  std::vector<float> scratch_;
  std::vector<float> block_;  // the feeding thread's buffer, kept while the size holds
};

}  // namespace velmora::fxrack

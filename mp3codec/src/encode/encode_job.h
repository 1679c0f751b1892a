// The library's one encoding job: a WAV file read in blocks, converted to 16-bit PCM,
// encoded to MP3 on a worker thread, finished with the ID3v1 block and the VBR header.
// Everything that can be checked is checked before the target is created (or emptied);
// a job that fails or is cancelled later leaves what it wrote for the caller to remove,
// as the application does. Init, Start and Release may be called from any threads; they
// take turns.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lame/lame.h>

#include "encode/conversion_chain.h"
#include "encode/wave_source.h"
#include "mp3codec.h"

namespace velmora::mp3codec {

inline constexpr size_t kBlockBytes = 16384;

class EncodeJob {
 public:
  EncodeJob() = default;
  ~EncodeJob();
  EncodeJob(const EncodeJob&) = delete;
  EncodeJob& operator=(const EncodeJob&) = delete;

  // Releases any earlier job, then prepares this one; MP3_ENCODE_OK or an error code.
  int32_t Init(const std::string& sourcePath, const std::string& targetPath,
               const Mp3EncodeParams& params);
  // Starts the worker of a prepared job, marking it running first; does nothing otherwise.
  void Start();
  int32_t Status() const;
  // Stops a running worker, waits for it and releases files, buffers and streams.
  void Release();

 private:
  struct LameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
  };
  using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

  int32_t InitLocked(const std::string& sourcePath, const std::string& targetPath,
                     const Mp3EncodeParams& params);
  void ReleaseLocked();
  int32_t ConfigureEncoder(lame_global_flags* gf, const Mp3EncodeParams& params,
                           uint16_t channels, uint32_t inputRate);
  // Converts and encodes the first block with a chain and an encoder of their own, so
  // that data the job cannot encode fails here rather than in the worker.
  int32_t TryFirstBlock(const Mp3EncodeParams& params, ConversionChain::Stages stages,
                        uint32_t stage2Rate, uint32_t inputRate);
  void Work();
  bool EncodeBlock(size_t bytes, uint32_t flags);
  bool WriteOutput(int bytes);
  bool Finish();
  bool WriteVbrHeader();

  std::mutex control_;  // held by Init, Start and Release
  WaveSource source_;
  fileio::StdioFile target_;
  ConversionChain chain_;
  std::vector<uint8_t> inputBlock_;
  std::vector<uint8_t> output_;
  LamePtr lame_;
  Id3v1Tag tag_{};
  bool appendTag_ = false;
  bool writeVbrHeader_ = false;
  int32_t vbrScale_ = 0;
  bool channelsRejected_ = false;
  bool ready_ = false;

  std::thread worker_;
  std::atomic<int32_t> running_{0};
  std::atomic<int32_t> finished_{0};
  std::atomic<int32_t> stopRequested_{0};
  std::atomic<int32_t> blockCounter_{0};
  std::atomic<int32_t> blockTotal_{0};
};

// The library's single instance.
EncodeJob& TheEncodeJob();

}  // namespace velmora::mp3codec

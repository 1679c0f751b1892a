// The encoding job's exports bound by name from the built library, as the application
// binds them, plus helpers for running a job and looking at the MP3 it wrote.
#pragma once

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mp3codec.h"

namespace encodetest {

struct EncodeApi {
  int32_t (*GetWaveInfo)(const char*, WaveFormatInfo*) = nullptr;
  int32_t (*MP3InitStream)(const char*, const char*, const Mp3EncodeParams*) = nullptr;
  int32_t (*StartEncoding)() = nullptr;
  int32_t (*GetEncodeStatus)() = nullptr;
  int32_t (*MP3DeInitStream)() = nullptr;
  int32_t (*GetMp3PlusFileName)(char*, const Id3v1Tag*) = nullptr;
  int32_t (*UncookMp3)(const char*, const char*) = nullptr;
};

template <typename F>
void Bind(void* library, const char* name, F* function) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  ASSERT_NE(*function, nullptr) << "export missing: " << name;
}

// Loaded once per test program; the library stays loaded to the end, as in the application.
inline const EncodeApi& Api() {
  static EncodeApi api;
  static bool loaded = false;
  if (!loaded) {
    const char* path = std::getenv("VELMORA_MP3CODEC_LIB");
    EXPECT_NE(path, nullptr) << "VELMORA_MP3CODEC_LIB is not set";
    void* library = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    EXPECT_NE(library, nullptr) << (path ? dlerror() : "no library");
    if (library) {
      Bind(library, "GetWaveInfo", &api.GetWaveInfo);
      Bind(library, "MP3InitStream", &api.MP3InitStream);
      Bind(library, "StartEncoding", &api.StartEncoding);
      Bind(library, "GetEncodeStatus", &api.GetEncodeStatus);
      Bind(library, "MP3DeInitStream", &api.MP3DeInitStream);
      Bind(library, "GetMp3PlusFileName", &api.GetMp3PlusFileName);
      Bind(library, "UncookMp3", &api.UncookMp3);
    }
    loaded = true;
    if (!library || !api.UncookMp3) {
      // Every test would call through a null pointer; stop with the reason instead.
      std::fprintf(stderr, "libmp3codec.so could not be bound\n");
      std::exit(1);
    }
  }
  return api;
}

inline Mp3EncodeParams Params(int32_t stereoMode, int32_t bitRate, int32_t maxBitRate,
                              int32_t quality = 3) {
  Mp3EncodeParams params;
  std::memset(&params, 0, sizeof params);
  params.stereoMode = stereoMode;
  params.bitRate = bitRate;
  params.maxBitRate = maxBitRate;
  params.quality = quality;
  params.original = 1;
  params.vbrQuality = 4;
  return params;
}

struct JobRun {
  int32_t initCode = -1;
  int32_t finalStatus = 0;
  std::vector<int32_t> progress;  // every non-negative status seen while polling
};

// MP3InitStream, StartEncoding, polling until the status is negative, MP3DeInitStream.
inline JobRun RunJob(const std::filesystem::path& source, const std::filesystem::path& target,
                     const Mp3EncodeParams& params) {
  const EncodeApi& api = Api();
  JobRun run;
  run.initCode = api.MP3InitStream(source.c_str(), target.c_str(), &params);
  if (run.initCode != 0) {
    api.MP3DeInitStream();
    return run;
  }
  api.StartEncoding();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int32_t status = api.GetEncodeStatus();
  while (status >= 0 && std::chrono::steady_clock::now() < deadline) {
    run.progress.push_back(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    status = api.GetEncodeStatus();
  }
  run.finalStatus = status;
  api.MP3DeInitStream();
  return run;
}

// One MPEG audio frame found by walking the file from its start.
struct Frame {
  size_t offset = 0;
  size_t size = 0;
  int version = 0;  // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
  int sampleRate = 0;
  int bitRate = 0;  // kbps
  int channelMode = 0;
  int modeExtension = 0;
  bool crc = false;
  bool privateBit = false;
  bool copyright = false;
  bool original = false;
};

inline bool ParseFrameHeader(const uint8_t* p, Frame* frame) {
  static const int kRates[3] = {44100, 48000, 32000};
  static const int kMpeg1Rates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2Rates[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1) return false;
  const int versionBits = (p[1] >> 3) & 3;
  const int rateIndex = (p[2] >> 2) & 3;
  const int bitRateIndex = p[2] >> 4;
  if (versionBits == 1 || rateIndex == 3 || bitRateIndex == 0 || bitRateIndex == 15) return false;
  frame->version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  frame->sampleRate = kRates[rateIndex] / (frame->version == 1 ? 1 : frame->version == 2 ? 2 : 4);
  frame->bitRate = frame->version == 1 ? kMpeg1Rates[bitRateIndex] : kMpeg2Rates[bitRateIndex];
  const int padding = (p[2] >> 1) & 1;
  const int factor = frame->version == 1 ? 144000 : 72000;
  frame->size = static_cast<size_t>(factor * frame->bitRate / frame->sampleRate + padding);
  frame->crc = (p[1] & 1) == 0;
  frame->privateBit = (p[2] & 1) != 0;
  frame->channelMode = p[3] >> 6;
  frame->modeExtension = (p[3] >> 4) & 3;
  frame->copyright = (p[3] & 8) != 0;
  frame->original = (p[3] & 4) != 0;
  return true;
}

// The frames from the start of the file up to the first byte that does not begin one.
inline std::vector<Frame> Frames(const std::vector<uint8_t>& bytes) {
  std::vector<Frame> frames;
  size_t at = 0;
  Frame frame;
  while (at + 4 <= bytes.size() && ParseFrameHeader(&bytes[at], &frame) &&
         at + frame.size <= bytes.size()) {
    frame.offset = at;
    frames.push_back(frame);
    at += frame.size;
  }
  return frames;
}

}  // namespace encodetest

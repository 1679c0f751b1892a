#include "wav_io.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>

#include "fileio/bytes.h"
#include "fileio/wav_header.h"

namespace velmora::audio::detail {
namespace {

constexpr uint16_t kPcmTag = 1;
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 64;  // the RIFF size field must still fit
constexpr uint32_t kAppendsPerHeaderUpdate = 32;

using fileio::ReadLe16;
using fileio::ReadLe32;

struct Layout {
  PcmFormat format;
  uint64_t dataOffset = 0;  // first byte of the data chunk body
  uint32_t dataBytes = 0;   // declared, clipped to the file
  uint64_t fileBytes = 0;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  const fileio::StdioFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return bytes;
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    bytes.insert(bytes.end(), block, block + got);
  }
  return bytes;
}

// Finds the PCM format and the data chunk of a RIFF WAVE image.
std::optional<Layout> Parse(const std::vector<uint8_t>& image) {
  if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0 ||
      std::memcmp(image.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  Layout layout;
  layout.fileBytes = image.size();
  bool haveFormat = false;
  uint64_t at = 12;
  while (at + 8 <= image.size()) {
    const uint8_t* header = image.data() + at;
    const uint32_t size = ReadLe32(header + 4);
    const uint64_t body = at + 8;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (size < 16 || body + 16 > image.size()) return std::nullopt;
      const uint8_t* fmt = image.data() + body;
      if (ReadLe16(fmt) != kPcmTag) return std::nullopt;
      layout.format.channels = ReadLe16(fmt + 2);
      layout.format.sampleRate = ReadLe32(fmt + 4);
      layout.format.bitsPerSample = ReadLe16(fmt + 14);
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFormat) return std::nullopt;
      layout.dataOffset = body;
      layout.dataBytes =
          static_cast<uint32_t>(std::min<uint64_t>(size, image.size() - body));
      return layout;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

bool SameFormat(const PcmFormat& a, const PcmFormat& b) {
  return a.sampleRate == b.sampleRate && a.channels == b.channels &&
         a.bitsPerSample == b.bitsPerSample;
}

int SampleAt(const PcmData& source, size_t frame, uint16_t channel) {
  const uint16_t channels = source.format.channels;
  const size_t index = frame * channels + std::min<uint16_t>(channel, channels - 1);
  if (source.format.bitsPerSample == 8) {
    return (static_cast<int>(source.bytes[index]) - 128) * 256;
  }
  return static_cast<int16_t>(ReadLe16(source.bytes.data() + 2 * index));
}

// Appenders in use by path. An appender is finished (sizes written, file closed) under
// the registry's lock and only then leaves the registry, so that a stream opened on the
// same path meanwhile waits for the finished file instead of reading a stale header.
std::mutex registryMutex;
std::condition_variable registryChanged;
std::map<std::string, std::weak_ptr<WavAppender>> registry;

}  // namespace

std::optional<PcmData> ReadPcmWav(const std::string& path) {
  const std::vector<uint8_t> image = ReadAll(path);
  const std::optional<Layout> layout = Parse(image);
  if (!layout) return std::nullopt;
  const PcmFormat& format = layout->format;
  if ((format.channels != 1 && format.channels != 2) ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.sampleRate == 0) {
    return std::nullopt;
  }
  PcmData data{format, {}};
  const uint32_t usable = layout->dataBytes - layout->dataBytes % format.BytesPerFrame();
  data.bytes.assign(image.begin() + static_cast<std::ptrdiff_t>(layout->dataOffset),
                    image.begin() + static_cast<std::ptrdiff_t>(layout->dataOffset + usable));
  return data;
}

std::vector<uint8_t> ConvertPcm(const PcmData& source, const PcmFormat& target) {
  if (SameFormat(source.format, target)) return source.bytes;
  const size_t sourceFrames = source.bytes.size() / source.format.BytesPerFrame();
  const size_t frames = static_cast<size_t>(static_cast<uint64_t>(sourceFrames) *
                                            target.sampleRate / source.format.sampleRate);
  std::vector<uint8_t> out(frames * target.BytesPerFrame());
  uint8_t* p = out.data();
  for (size_t f = 0; f < frames; ++f) {
    const size_t from = static_cast<size_t>(static_cast<uint64_t>(f) *
                                            source.format.sampleRate / target.sampleRate);
    for (uint16_t c = 0; c < target.channels; ++c) {
      int value;
      if (target.channels == 1 && source.format.channels == 2) {
        value = (SampleAt(source, from, 0) + SampleAt(source, from, 1)) / 2;
      } else {
        value = SampleAt(source, from, c);
      }
      if (target.bitsPerSample == 8) {
        *p++ = static_cast<uint8_t>((value >> 8) + 128);
      } else {
        fileio::WriteLe16(p, static_cast<uint16_t>(static_cast<int16_t>(value)));
        p += 2;
      }
    }
  }
  return out;
}

std::shared_ptr<WavAppender> WavAppender::Open(const std::string& path,
                                               const PcmFormat& format) {
  std::shared_ptr<WavAppender> live;  // declared before the lock: released after it
  std::unique_lock lock(registryMutex);
  registryChanged.wait(lock, [&] {
    const auto entry = registry.find(path);
    if (entry == registry.end()) return true;
    live = entry->second.lock();
    return live != nullptr;  // else its last user is finishing it: wait for that
  });
  if (live) {
    // Two streams of different formats cannot share one file: the later one plays
    // without being recorded.
    return SameFormat(live->Format(), format) ? live : nullptr;
  }
  fileio::StdioFile file;
  uint32_t dataBytes = 0;
  const std::optional<Layout> existing = Parse(ReadAll(path));
  if (existing && SameFormat(existing->format, format) &&
      existing->dataOffset + existing->dataBytes + 1 >= existing->fileBytes &&
      existing->dataOffset == fileio::kWavHeaderBytes) {
    file.reset(std::fopen(path.c_str(), "r+b"));
    if (file) {
      dataBytes = existing->dataBytes;
      std::fseek(file.get(), static_cast<long>(existing->dataOffset + dataBytes), SEEK_SET);
    }
  }
  if (!file) {
    file.reset(std::fopen(path.c_str(), "w+b"));
    // The sizes are filled in as sound arrives.
    const fileio::WavPcmFormat header{format.channels, format.sampleRate, format.bitsPerSample};
    if (!file || !fileio::WritePcmWavHeader(file.get(), header, 0, 0)) return nullptr;
  }
  std::shared_ptr<WavAppender> appender(new WavAppender(std::move(file), format, dataBytes),
                                        [path](WavAppender* finished) {
                                          std::lock_guard lock(registryMutex);
                                          std::unique_ptr<WavAppender>{finished}.reset();
                                          registry.erase(path);
                                          registryChanged.notify_all();
                                        });
  appender->UpdateSizes();
  registry[path] = appender;
  return appender;
}

WavAppender::WavAppender(fileio::StdioFile file, const PcmFormat& format, uint32_t dataBytes)
    : file_(std::move(file)), format_(format), dataBytes_(dataBytes) {}

WavAppender::~WavAppender() { UpdateSizes(); }

void WavAppender::Append(const uint8_t* data, size_t bytes) {
  std::lock_guard lock(mutex_);
  bytes = std::min<size_t>(bytes, kMaxDataBytes - dataBytes_);
  if (bytes == 0) return;
  std::fseek(file_.get(), static_cast<long>(fileio::kWavHeaderBytes + dataBytes_), SEEK_SET);
  dataBytes_ += static_cast<uint32_t>(std::fwrite(data, 1, bytes, file_.get()));
  if (++appendsSinceUpdate_ >= kAppendsPerHeaderUpdate) UpdateSizes();
}

// Writes the RIFF and data sizes (called with the mutex held or from the destructor).
void WavAppender::UpdateSizes() {
  appendsSinceUpdate_ = 0;
  // A device that plays on regardless of a full disk: a failed write is not reported.
  fileio::WriteWavSizes(file_.get(), fileio::kWavHeaderBytes - 8 + dataBytes_, dataBytes_);
  std::fflush(file_.get());
}

}  // namespace velmora::audio::detail

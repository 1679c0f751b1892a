// The five functions of libmp3codec.so's encoding job, as the conversion calls them. Paths
// are the file system's bytes. A result without value means the call itself failed (the
// library or the function could not be bound); BindError() then says why.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include <mp3codec.h>

namespace velmora {

class EncoderLibrary {
 public:
  virtual ~EncoderLibrary() = default;
  virtual std::optional<int32_t> GetWaveInfo(const std::string& source, WaveFormatInfo* info) = 0;
  virtual std::optional<int32_t> MP3InitStream(const std::string& source, const std::string& target,
                                               Mp3EncodeParams* params) = 0;
  virtual std::optional<int32_t> StartEncoding() = 0;
  virtual std::optional<int32_t> GetEncodeStatus() = 0;
  virtual std::optional<int32_t> MP3DeInitStream() = 0;
  // Why a call could not be made (empty when every call could).
  virtual QString BindError() const { return {}; }
};

}  // namespace velmora

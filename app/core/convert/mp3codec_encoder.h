// The encoding job of libmp3codec.so, bound by name at the first call.
#pragma once

#include "core/convert/encoder_library.h"

namespace velmora {

class Mp3CodecEncoder : public EncoderLibrary {
 public:
  std::optional<int32_t> GetWaveInfo(const std::string& source, WaveFormatInfo* info) override;
  std::optional<int32_t> MP3InitStream(const std::string& source, const std::string& target,
                                       Mp3EncodeParams* params) override;
  std::optional<int32_t> StartEncoding() override;
  std::optional<int32_t> GetEncodeStatus() override;
  std::optional<int32_t> MP3DeInitStream() override;
  QString BindError() const override;
};

}  // namespace velmora

// The encoding job of libmp3codec.so, bound by name at the first call.
#pragma once

#include "core/convert/conversion_ports.h"

namespace velmora {

class Mp3CodecEncoder : public EncoderLibrary {
 public:
  std::optional<int32_t> GetWaveInfo(const QString& source, WaveFormatInfo* info) override;
  std::optional<int32_t> MP3InitStream(const QString& source, const QString& target,
                                       Mp3EncodeParams* params) override;
  std::optional<int32_t> StartEncoding() override;
  std::optional<int32_t> GetEncodeStatus() override;
  std::optional<int32_t> MP3DeInitStream() override;
};

}  // namespace velmora

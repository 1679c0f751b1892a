/*
 * Forwards each EncoderLibrary call to a function bound by name from the codec library, passing
 * the paths' bytes as C strings; the bound types come from the library header itself.
 */
#include "core/convert/mp3codec_encoder.h"

#include "core/shell/binder.h"

namespace velmora {

namespace {

// Declared through the library header's own types: a signature that drifts from the
// header fails to compile here.
BoundFunction<decltype(::GetWaveInfo)> getWaveInfo(kMp3CodecLibrary, "GetWaveInfo");
// All five bindings are namespace-scope objects, shared by every Mp3CodecEncoder.
BoundFunction<decltype(::MP3InitStream)> initStream(kMp3CodecLibrary, "MP3InitStream");
BoundFunction<decltype(::StartEncoding)> startEncoding(kMp3CodecLibrary, "StartEncoding");
BoundFunction<decltype(::GetEncodeStatus)> getEncodeStatus(kMp3CodecLibrary, "GetEncodeStatus");
BoundFunction<decltype(::MP3DeInitStream)> deInitStream(kMp3CodecLibrary, "MP3DeInitStream");

}  // namespace

std::optional<int32_t> Mp3CodecEncoder::GetWaveInfo(const std::string& source, WaveFormatInfo* info) {
  return getWaveInfo.Call(source.c_str(), info);
}

std::optional<int32_t> Mp3CodecEncoder::MP3InitStream(const std::string& source, const std::string& target,
                                                      Mp3EncodeParams* params) {
  return initStream.Call(source.c_str(), target.c_str(), params);
}

std::optional<int32_t> Mp3CodecEncoder::StartEncoding() { return startEncoding.Call(); }
std::optional<int32_t> Mp3CodecEncoder::GetEncodeStatus() { return getEncodeStatus.Call(); }
std::optional<int32_t> Mp3CodecEncoder::MP3DeInitStream() { return deInitStream.Call(); }

QString Mp3CodecEncoder::BindError() const {
  // Reports only the first non-empty binding error, checked in the order the job calls the
  // functions, so the user sees one reason.
  for (const QString* error : {&getWaveInfo.Error(), &initStream.Error(), &startEncoding.Error(),
                               &getEncodeStatus.Error(), &deInitStream.Error()})
    if (!error->isEmpty()) return *error;
  return {};
}

}  // namespace velmora

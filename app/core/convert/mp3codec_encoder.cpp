#include "core/convert/mp3codec_encoder.h"

#include <QFile>

#include "core/frame/binder.h"

namespace velmora {

namespace {

BoundFunction<int32_t(const char*, WaveFormatInfo*)> getWaveInfo(kMp3CodecLibrary, "GetWaveInfo");
BoundFunction<int32_t(const char*, const char*, const Mp3EncodeParams*)> initStream(
    kMp3CodecLibrary, "MP3InitStream");
BoundFunction<int32_t()> startEncoding(kMp3CodecLibrary, "StartEncoding");
BoundFunction<int32_t()> getEncodeStatus(kMp3CodecLibrary, "GetEncodeStatus");
BoundFunction<int32_t()> deInitStream(kMp3CodecLibrary, "MP3DeInitStream");

}  // namespace

std::optional<int32_t> Mp3CodecEncoder::GetWaveInfo(const QString& source, WaveFormatInfo* info) {
  return getWaveInfo.Call(QFile::encodeName(source).constData(), info);
}

std::optional<int32_t> Mp3CodecEncoder::MP3InitStream(const QString& source, const QString& target,
                                                      Mp3EncodeParams* params) {
  return initStream.Call(QFile::encodeName(source).constData(),
                         QFile::encodeName(target).constData(), params);
}

std::optional<int32_t> Mp3CodecEncoder::StartEncoding() { return startEncoding.Call(); }
std::optional<int32_t> Mp3CodecEncoder::GetEncodeStatus() { return getEncodeStatus.Call(); }
std::optional<int32_t> Mp3CodecEncoder::MP3DeInitStream() { return deInitStream.Call(); }

}  // namespace velmora

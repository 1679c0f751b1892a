/*
 * Reads the tags and audio properties of a WMA file through FFmpeg's container reader, then scans
 * the raw ASF header for a content encryption object. ReadWmaInfo first resets the record and
 * opens the file with avformat. Each text field takes the first non-empty value from its own list
 * of metadata keys, and the duration and rates come from the best audio stream, falling back to
 * the container. The context is closed before the file is reopened to set the protection flag. A
 * failed open or stream probe returns false and leaves the record empty.
 */
#include "core/properties/wma_info.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstring>

namespace velmora {

namespace {

constexpr int kFieldCharacters = 200;

// The first value present among `keys` (ASF names first, then the generic ones).
QString Field(const AVDictionary* metadata, std::initializer_list<const char*> keys) {
  // Keys are tried in the order given, and an empty value counts as absent, so the next key gets
  // its turn.
  for (const char* key : keys) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (entry && entry->value && *entry->value) {
      QString text = QString::fromUtf8(entry->value);
      // The text is cut at an embedded NUL character and then at 200 characters.
      const qsizetype nul = text.indexOf(QChar(0));
      if (nul >= 0) text.truncate(nul);
      return text.left(kFieldCharacters);
    }
  }
  return QString();
}

// An ASF header carries a content encryption object when the file is protected; its two
// identifiers (the classic and the extended one) as they sit in the file.
bool HasEncryptionObject(const QString& path) {
  static const unsigned char kClassic[16] = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                             0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
  static const unsigned char kExtended[16] = {0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                              0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The fixed part of the header object is 30 bytes: a 16-byte identifier and an 8-byte size,
  // followed by further fields.
  const QByteArray head = file.read(30);
  if (head.size() < 30) return false;
  quint64 headerSize = 0;
  // Bytes 16 to 23 are read as a little-endian size, so 00 10 00 00 00 00 00 00 gives 4096.
  for (int i = 7; i >= 0; --i) headerSize = (headerSize << 8) | quint8(head[16 + i]);
  // A size below 30 or above 16 MiB falls back to reading the first 64 KiB.
  if (headerSize < 30 || headerSize > (quint64(1) << 24)) headerSize = 1 << 16;
  file.seek(0);
  const QByteArray header = file.read(qint64(headerSize));
  auto contains = [&header](const unsigned char* id) {
    return header.contains(QByteArray(reinterpret_cast<const char*>(id), 16));
  };
  return contains(kClassic) || contains(kExtended);
}

}  // namespace

bool ReadWmaInfo(const QString& path, WmaInfo* info) {
  *info = WmaInfo{};
  AVFormatContext* context = nullptr;
  const QByteArray name = QFile::encodeName(path);
  if (avformat_open_input(&context, name.constData(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(context, nullptr) < 0) {
    avformat_close_input(&context);
    return false;
  }
  const AVDictionary* metadata = context->metadata;
  info->title = Field(metadata, {"title", "Title"});
  info->artist = Field(metadata, {"artist", "author", "Author"});
  info->comment = Field(metadata, {"comment", "Description", "description"});
  info->album = Field(metadata, {"album", "WM/AlbumTitle"});
  info->year = Field(metadata, {"WM/Year", "date", "year"});
  info->url = Field(metadata, {"WM/AuthorURL", "WM/PromotionURL", "url", "URL"});
  // FFmpeg gives the duration in microseconds, so 183,500,000 becomes 183,500 ms. A zero or
  // unknown duration leaves 0.
  if (context->duration > 0) info->durationMs = int32_t(context->duration / 1000);
  const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio >= 0) {
    const AVCodecParameters* codec = context->streams[audio]->codecpar;
    info->sampleRate = codec->sample_rate;
    info->channels = codec->ch_layout.nb_channels;
    info->bitsPerSample = codec->bits_per_coded_sample;
    info->bitsPerSecond = int32_t(codec->bit_rate);
  }
  // A stream that reports no bit rate of its own takes the container's rate.
  if (info->bitsPerSecond <= 0 && context->bit_rate > 0) info->bitsPerSecond = int32_t(context->bit_rate);
  avformat_close_input(&context);
  info->isProtected = HasEncryptionObject(path) ? 1 : 0;
  return true;
}

}  // namespace velmora

// The encoding job's and the tag helpers' exported functions: argument checks and calls.
#include <cstring>
#include <string>

#include "encode/encode_job.h"
#include "encode/wave_source.h"
#include "mp3codec.h"
#include "tagname/tag_file_name.h"

namespace {

std::string PathOf(const char* path) { return path ? std::string(path) : std::string(); }

}  // namespace

MP3CODEC_API int32_t GetWaveInfo(const char* sourcePath, WaveFormatInfo* info) {
  if (!sourcePath) return mp3codec::kSourceNotOpened;
  return mp3codec::ReadWaveInfo(sourcePath, info);
}

MP3CODEC_API int32_t MP3InitStream(const char* sourcePath, const char* targetPath,
                                   const Mp3EncodeParams* params) {
  if (!sourcePath) return mp3codec::kSourceNotOpened;
  if (!params) return mp3codec::kBadStereoMode;
  // A missing target name fails where the target is created, after every other check.
  return mp3codec::TheEncodeJob().Init(sourcePath, PathOf(targetPath), *params);
}

MP3CODEC_API int32_t StartEncoding(void) {
  mp3codec::TheEncodeJob().Start();
  return 0;
}

MP3CODEC_API int32_t GetEncodeStatus(void) { return mp3codec::TheEncodeJob().Status(); }

MP3CODEC_API int32_t MP3DeInitStream(void) {
  mp3codec::TheEncodeJob().Release();
  return 0;
}

MP3CODEC_API int32_t GetMp3PlusFileName(char* destination, const Id3v1Tag* tag) {
  if (!destination || !tag) return 0;
  const std::string name = mp3codec::TagFileName(*tag);
  std::memcpy(destination, name.c_str(), name.size() + 1);
  return 0;
}

MP3CODEC_API int32_t UncookMp3(const char* sourcePath, const char* destinationPath) {
  if (!sourcePath) return 10;
  if (!destinationPath) return 20;
  return mp3codec::Uncook(sourcePath, destinationPath);
}

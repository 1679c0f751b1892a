// The encoding job's and the tag helpers' exported functions: argument checks and calls.
#include <cstring>
#include <string>

#include "encode/encode_job.h"
#include "encode/wave_source.h"
#include "mp3codec.h"
#include "tagname/tag_file_name.h"

namespace {

// A null name becomes the empty string, which MP3InitStream passes on as a target name that cannot
// be created.
std::string PathOf(const char* path) { return path ? std::string(path) : std::string(); }

}  // namespace

using velmora::mp3codec::TheEncodeJob;

MP3CODEC_API int32_t GetWaveInfo(const char* sourcePath, WaveFormatInfo* info) {
  // Checked here because a std::string cannot be built from a null pointer.
  if (!sourcePath) return MP3_ENCODE_SOURCE_NOT_OPENED;
  return velmora::mp3codec::ReadWaveInfo(sourcePath, info);
}

MP3CODEC_API int32_t MP3InitStream(const char* sourcePath, const char* targetPath,
                                   const Mp3EncodeParams* params) {
  if (!sourcePath) return MP3_ENCODE_SOURCE_NOT_OPENED;
  // A null parameter block is reported with the stereo-mode code, before the job is touched.
  if (!params) return MP3_ENCODE_BAD_STEREO_MODE;
  // A missing target name fails where the target is created, after every other check.
  return TheEncodeJob().Init(sourcePath, PathOf(targetPath), *params);
}

MP3CODEC_API int32_t StartEncoding(void) {
  // Returns 0 whether or not a prepared job was there to start; progress and outcome come from
  // GetEncodeStatus.
  TheEncodeJob().Start();
  return 0;
}

MP3CODEC_API int32_t GetEncodeStatus(void) { return TheEncodeJob().Status(); }

MP3CODEC_API int32_t MP3DeInitStream(void) {
  TheEncodeJob().Release();
  return 0;
}

MP3CODEC_API int32_t GetMp3PlusFileName(char* destination, const Id3v1Tag* tag) {
  if (!destination || !tag) return 0;
  const std::string name = velmora::mp3codec::TagFileName(*tag);
  // Copies the name with its terminating zero, so destination must hold at least name.size() + 1
  // bytes.
  std::memcpy(destination, name.c_str(), name.size() + 1);
  return 0;
}

MP3CODEC_API int32_t UncookMp3(const char* sourcePath, const char* destinationPath) {
  if (!sourcePath) return MP3_ENCODE_SOURCE_NOT_OPENED;
  if (!destinationPath) return MP3_ENCODE_TARGET_NOT_CREATED;
  return velmora::mp3codec::Uncook(sourcePath, destinationPath);
}

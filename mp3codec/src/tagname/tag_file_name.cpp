#include "tagname/tag_file_name.h"

#include "fileio/open.h"
#include "fileio/replace.h"
#include "fileio/write.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace velmora::mp3codec {
namespace {

constexpr size_t kFieldChars = 30;
constexpr size_t kUncookBlockBytes = 16384;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';


// A field's characters; the byte after its last one is the next field's first byte, so
// a field whose last character is a space ends there when the next field begins with one.
void AppendField(const char* tagBytes, size_t start, std::string* name) {
  for (size_t i = 0; i < kFieldChars; ++i) {
    const char c = tagBytes[start + i];
    if (c == ' ' && tagBytes[start + i + 1] == ' ') break;
    name->push_back(c == ' ' ? '_' : c);
  }
}

}  // namespace

std::string TagFileName(const Id3v1Tag& tag) {
  const char* bytes = reinterpret_cast<const char*>(&tag);
  std::string name;
  AppendField(bytes, offsetof(Id3v1Tag, artist), &name);
  name.push_back('-');
  AppendField(bytes, offsetof(Id3v1Tag, album), &name);
  name.push_back('-');
  AppendField(bytes, offsetof(Id3v1Tag, title), &name);
  name += std::to_string(static_cast<unsigned>(tag.genre));
  name.push_back('3');
  return name;
}

int32_t Uncook(const std::string& sourcePath, const std::string& destinationPath) {
  // Only a regular file is read (a FIFO or a device would block or never end), the
  // source is never its own destination, and the destination is written through a
  // temporary beside it that replaces it only when every byte went in.
  fileio::StdioFile source = fileio::OpenRegularFile(sourcePath);
  if (!source) return MP3_ENCODE_SOURCE_NOT_OPENED;
  if (fileio::SameFile(sourcePath, destinationPath)) return MP3_ENCODE_TARGET_NOT_CREATED;
  fileio::ReplacementFile destination;
  if (!destination.Open(destinationPath)) return MP3_ENCODE_TARGET_NOT_CREATED;

  std::vector<char> in(kUncookBlockBytes);
  std::vector<char> out;
  out.reserve(kUncookBlockBytes + 1);
  // A carriage return at the end of a block waits for the next block's first byte.
  bool pendingReturn = false;
  size_t read = 0;
  while ((read = std::fread(in.data(), 1, in.size(), source.get())) > 0) {
    out.clear();
    for (size_t i = 0; i < read; ++i) {
      const char c = in[i];
      if (pendingReturn && c != kLineFeed) out.push_back(kCarriageReturn);
      pendingReturn = c == kCarriageReturn;
      if (!pendingReturn) out.push_back(c);
    }
    if (!fileio::WriteAll(destination.file(), out.data(), out.size())) {
      return MP3_ENCODE_TARGET_NOT_CREATED;
    }
  }
  const bool lastWritten =
      !pendingReturn || fileio::WriteAll(destination.file(), &kCarriageReturn, 1);
  if (!lastWritten || std::ferror(source.get()) || !destination.Commit()) {
    return MP3_ENCODE_TARGET_NOT_CREATED;
  }
  return MP3_ENCODE_OK;
}

}  // namespace velmora::mp3codec

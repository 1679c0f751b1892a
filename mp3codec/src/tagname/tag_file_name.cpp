#include "tagname/tag_file_name.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace mp3codec {
namespace {

constexpr size_t kFieldChars = 30;
constexpr size_t kUncookBlockBytes = 16384;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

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
  std::unique_ptr<std::FILE, FileCloser> source(std::fopen(sourcePath.c_str(), "rb"));
  if (!source) return 10;
  std::unique_ptr<std::FILE, FileCloser> destination(std::fopen(destinationPath.c_str(), "wb"));
  if (!destination) return 20;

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
    if (std::fwrite(out.data(), 1, out.size(), destination.get()) != out.size()) return 20;
  }
  if (pendingReturn && std::fputc(kCarriageReturn, destination.get()) == EOF) return 20;
  // A destination that cannot take the bytes is not reported as done.
  if (std::ferror(source.get()) || std::fflush(destination.get()) != 0) return 20;
  std::FILE* file = destination.release();
  return std::fclose(file) == 0 ? 0 : 20;
}

}  // namespace mp3codec

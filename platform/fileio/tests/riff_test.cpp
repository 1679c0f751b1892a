/*
 * Tests RiffWalker, which reads a RIFF header and then steps through chunks, reporting each one's
 * id, size and body offset. Walk turns every chunk Next yields after ReadRiffHeader into a Seen
 * record that compares by value. Each case builds a WAV image with testsupport::BuildWav, walks it
 * in memory and again through a descriptor from OpenRegularFd, and expects the same list both
 * times. The offsets show how the walker handles odd-sized chunks with and without pad bytes,
 * declared sizes past the end, torn headers and input that is not RIFF.
 */
#include "fileio/riff.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/open.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace fileio = velmora::fileio;

namespace {

using testsupport::Bytes;
using testsupport::Chunk;
using testsupport::WavSpec;

// One chunk as the walker reports it; the defaulted == lets EXPECT_EQ compare whole vectors of
// them.
struct Seen {
  std::string id;
  uint32_t size;
  uint64_t bodyOffset;
  bool operator==(const Seen&) const = default;
};

// Lets gtest print a mismatched list as id/size@bodyOffset.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << seen.id << "/" << seen.size << "@" << seen.bodyOffset;
}

// Returns an empty list when the RIFF header is refused; otherwise it collects chunks until the
// first Next that returns false.
std::vector<Seen> Walk(fileio::RiffWalker walker) {
  std::array<char, 4> form{};
  uint32_t riffSize = 0;
  std::vector<Seen> seen;
  if (!walker.ReadRiffHeader(&form, &riffSize)) return seen;
  fileio::RiffChunk chunk;
  while (walker.Next(&chunk)) {
    seen.push_back({std::string(chunk.id.data(), 4), chunk.size, chunk.bodyOffset});
  }
  return seen;
}

struct WalkCase {
  const char* name;
  WavSpec spec;
  Bytes data;
  std::vector<Seen> expected;
};

// pad decides whether BuildWav adds a pad byte after each odd-sized chunk.
WavSpec WithChunks(std::vector<Chunk> before, std::vector<Chunk> after, bool pad = true) {
  WavSpec spec;
  spec.chunksBeforeData = std::move(before);
  spec.chunksAfterData = std::move(after);
  spec.padOddChunks = pad;
  return spec;
}

TEST(RiffWalker, ReadsOddChunksWithAndWithoutTheirPadByte) {
  const Chunk odd{"note", Bytes(5, 'x'), {}};
  const Chunk list{"LIST", Bytes(7, 'y'), {}};
  const Bytes samples(8, 1);
  const Bytes oddData(9, 2);
  // Offsets for the plain case: the RIFF header is 12 bytes, the fmt body starts at 20 and ends at
  // 36, and the data body starts at 44. A 5-byte note with its body at 44 ends at 49; with a pad
  // byte the next header sits at 50 and its body at 58, and without one at 49 and 57. The walker
  // must find the next chunk in both layouts.
  const std::vector<WalkCase> cases = {
      {"plain", WithChunks({}, {}), samples, {{"fmt ", 16, 20}, {"data", 8, 44}}},
      {"odd chunk with pad byte", WithChunks({odd}, {}), samples,
       {{"fmt ", 16, 20}, {"note", 5, 44}, {"data", 8, 58}}},
      {"odd chunk without pad byte", WithChunks({odd}, {}, false), samples,
       {{"fmt ", 16, 20}, {"note", 5, 44}, {"data", 8, 57}}},
      {"odd data, padded, chunk after it", WithChunks({}, {list}), oddData,
       {{"fmt ", 16, 20}, {"data", 9, 44}, {"LIST", 7, 62}}},
      {"odd data, unpadded, chunk after it", WithChunks({}, {list}, false), oddData,
       {{"fmt ", 16, 20}, {"data", 9, 44}, {"LIST", 7, 61}}},
      {"two odd chunks in a row, padded", WithChunks({odd, odd}, {}), samples,
       {{"fmt ", 16, 20}, {"note", 5, 44}, {"note", 5, 58}, {"data", 8, 72}}},
      {"two odd chunks in a row, unpadded", WithChunks({odd, odd}, {}, false), samples,
       {{"fmt ", 16, 20}, {"note", 5, 44}, {"note", 5, 57}, {"data", 8, 70}}},
  };
  // One directory for all cases; case.wav is overwritten for each case.
  testsupport::TempDir dir;
  for (const WalkCase& c : cases) {
    const Bytes image = testsupport::BuildWav(c.spec, c.data);
    EXPECT_EQ(Walk(fileio::RiffWalker::OverMemory(image.data(), image.size())), c.expected)
        << c.name << " (memory)";
    testsupport::WriteFileBytes(dir / "case.wav", image);
    fileio::UniqueFd fd = fileio::OpenRegularFd((dir / "case.wav").string());
    ASSERT_TRUE(fd);
    EXPECT_EQ(Walk(fileio::RiffWalker::OverFile(fd.get())), c.expected) << c.name << " (file)";
  }
}

TEST(RiffWalker, StopsAtTornHeadersAndSizesBeyondTheEnd) {
  WavSpec lying;
  lying.dataDeclaredSize = 1000000;
  lying.chunksAfterData = {{"LIST", Bytes(4, 'z'), {}}};
  // The data chunk claims 1000000 bytes but has 8. The walker still reports the declared size,
  // then finds nothing beyond the end, so the LIST chunk is never seen.
  Bytes image = testsupport::BuildWav(lying, Bytes(8, 0));
  EXPECT_EQ(Walk(fileio::RiffWalker::OverMemory(image.data(), image.size())),
            (std::vector<Seen>{{"fmt ", 16, 20}, {"data", 1000000, 44}}));

  Bytes torn = testsupport::BuildWav(WavSpec{}, Bytes(8, 0));
  // Three extra bytes are less than an 8-byte chunk header and yield no chunk.
  torn.insert(torn.end(), {'L', 'I', 'S'});
  EXPECT_EQ(Walk(fileio::RiffWalker::OverMemory(torn.data(), torn.size())),
            (std::vector<Seen>{{"fmt ", 16, 20}, {"data", 8, 44}}));

  // A trailing pad byte after the last odd chunk is no chunk.
  Bytes padEnd = testsupport::BuildWav(WavSpec{}, Bytes(9, 0));
  // 44 header bytes, 9 data bytes and 1 pad byte.
  EXPECT_EQ(padEnd.size(), 54u);
  EXPECT_EQ(Walk(fileio::RiffWalker::OverMemory(padEnd.data(), padEnd.size())),
            (std::vector<Seen>{{"fmt ", 16, 20}, {"data", 9, 44}}));

  // A header of RIFX instead of RIFF makes ReadRiffHeader fail, so Walk returns nothing.
  const Bytes notRiff = {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  EXPECT_TRUE(Walk(fileio::RiffWalker::OverMemory(notRiff.data(), notRiff.size())).empty());
  // A null buffer of length 0 gives an empty walk.
  EXPECT_TRUE(Walk(fileio::RiffWalker::OverMemory(nullptr, 0)).empty());
}

TEST(RiffWalker, HeaderFieldsAndPositions) {
  WavSpec spec;
  // The declared RIFF size is reported as given, even though it does not match the image's real
  // size.
  spec.riffDeclaredSize = 1234;
  const Bytes image = testsupport::BuildWav(spec, Bytes(4, 0));
  fileio::RiffWalker walker = fileio::RiffWalker::OverMemory(image.data(), image.size());
  std::array<char, 4> form{};
  uint32_t riffSize = 0;
  ASSERT_TRUE(walker.ReadRiffHeader(&form, &riffSize));
  EXPECT_EQ(std::string(form.data(), 4), "WAVE");
  EXPECT_EQ(riffSize, 1234u);
  EXPECT_EQ(walker.position(), 12u);
  fileio::RiffChunk chunk;
  ASSERT_TRUE(walker.Next(&chunk));
  EXPECT_TRUE(chunk.Is("fmt "));
  EXPECT_FALSE(chunk.Is("data"));
  EXPECT_EQ(chunk.headerOffset(), 12u);
  // The body end is 20 + 16 = 36, and the walker's position after Next is that end, since 16 needs
  // no pad byte.
  EXPECT_EQ(chunk.bodyEnd(), 36u);
  EXPECT_EQ(walker.position(), 36u);
  // Seek back to the fmt header's offset; the next Next reads the same chunk again.
  walker.Seek(12);
  ASSERT_TRUE(walker.Next(&chunk));
  EXPECT_TRUE(chunk.Is("fmt "));
}

}  // namespace

// GetMp3PlusFileName and UncookMp3 through the library's exports.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encode_api.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace {

using encodetest::Api;
using testsupport::Bytes;

// A tag as the application fills it: every text field blank-padded.
Id3v1Tag MakeTag(const std::string& title, const std::string& artist, const std::string& album,
                 uint8_t genre, const std::string& year = "    ") {
  // Fields longer than their slot are cut to its size, and no terminating zero is written because
  // the fields are fixed-width; a test that wants a zero byte sets one itself.
  Id3v1Tag tag;
  // Every byte starts as a blank, including any field not set below, so the only zero bytes in the
  // tag are ones a test puts there.
  std::memset(&tag, ' ', sizeof tag);
  std::memcpy(tag.tagId, "TAG", 3);
  std::memcpy(tag.title, title.data(), std::min(title.size(), sizeof tag.title));
  std::memcpy(tag.artist, artist.data(), std::min(artist.size(), sizeof tag.artist));
  std::memcpy(tag.album, album.data(), std::min(album.size(), sizeof tag.album));
  std::memcpy(tag.year, year.data(), std::min(year.size(), sizeof tag.year));
  tag.genre = genre;
  return tag;
}

// The 'Q' fill makes a stray write visible. If buffer[97] is still 'Q', the export wrote at most
// indices 0..96. The returned string runs up to the first zero byte the export writes.
std::string FileNameOf(const Id3v1Tag& tag) {
  char buffer[200];
  std::memset(buffer, 'Q', sizeof buffer);
  EXPECT_EQ(Api().GetMp3PlusFileName(buffer, &tag), 0);
  EXPECT_EQ(buffer[97], 'Q') << "nothing written past 97 bytes";
  return buffer;
}

// The expected names are artist, album and title joined by '-', with each inner space turned into
// '_', then the genre in decimal and a final '3'. A field ends at two blanks in a row, which also
// strips its padding. In the tag, title comes before artist, so a field's last blank is kept when
// the next field's first byte is not a blank.
TEST(TagFileName, BuildsArtistAlbumTitleAndGenreSuffix) {
  const std::string full30 = "abcdefghijklmnopqrstuvwxyz0123";
  const std::string spaced30 = "a b c d e f g h i j k l m n o ";  // no two spaces in a row
  struct Case {
    const char* name;
    Id3v1Tag tag;
    std::string expected;
  };
  Id3v1Tag doubleInside = MakeTag("One  Two", "Ar", "Al", 0);
  // These fields have no padding at all, so each name part ends only at the field's full length.
  Id3v1Tag fullFields = MakeTag(full30, full30, full30, 255);
  const Case cases[] = {
      {"two words each", MakeTag("Last Song", "Some Band", "Best Of", 17),
       "Some_Band-Best_Of-Last_Song173"},
      {"single words", MakeTag("T", "A", "B", 0), "A-B-T03"},
      {"double space inside ends the field", doubleInside, "Ar-Al-One03"},
      {"full fields", fullFields, full30 + "-" + full30 + "-" + full30 + "2553"},
      {"empty fields", MakeTag("", "", "", 9), "--93"},
      {"leading space of a field", MakeTag(" X", " Y", " Z", 1), "_Y-_Z-_X13"},
      // The field's last byte is followed by the next field's first byte.
      {"last space before a blank next field", MakeTag("t", spaced30, "", 2),
       "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o-" "-t23"},
      {"last space before a filled next field", MakeTag("t", spaced30, "Q", 2),
       "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_-Q-t23"},
      {"title's last space before the artist", MakeTag(spaced30, "Z", "Y", 100),
       "Z-Y-a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_1003"},
  };
  // The case name is printed with any mismatch, so a failing row can be told apart.
  for (const Case& c : cases) EXPECT_EQ(FileNameOf(c.tag), c.expected) << c.name;
}

TEST(TagFileName, LongestNameFitsIn97Bytes) {
  const std::string x(30, 'x');
  // 30 + 1 + 30 + 1 + 30 = 92 characters, plus "199" and the final '3', gives 96. With the
  // terminating zero that is 97 bytes, which is exactly the limit FileNameOf checks.
  const std::string name = FileNameOf(MakeTag(x, x, x, 199));
  EXPECT_EQ(name.size(), 96u);
  EXPECT_EQ(name.substr(name.size() - 4), "1993");
}

TEST(TagFileName, ZeroByteInAFieldEndsTheStringThere) {
  Id3v1Tag tag = MakeTag("Title", "Art", "Alb", 5);
  // The zero becomes part of the buffer, and the std::string built from it stops there, so "A" is
  // all that is seen.
  tag.artist[1] = '\0';
  EXPECT_EQ(FileNameOf(tag), "A");
}

// The TempDir and both files live only for this call; a nonzero return is reported but the output
// is still read.
Bytes Uncooked(const Bytes& input) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.mp3", input);
  EXPECT_EQ(Api().UncookMp3((dir / "in.mp3").c_str(), (dir / "out.mp3").c_str()), 0);
  return testsupport::ReadFileBytes(dir / "out.mp3");
}

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A '\r' is dropped only when the very next byte is '\n'. For example, in "\r\r\n" the first
// return is followed by a return and stays, while the second is dropped, giving "\r\n". A final
// '\r' has no next byte and stays.
TEST(Uncook, DropsCarriageReturnsBeforeLineFeeds) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"no returns", "abc\ndef\n", "abc\ndef\n"},
      {"return line feed", "a\r\nb\r\n", "a\nb\n"},
      {"return alone", "a\rb\r", "a\rb\r"},
      {"double return", "\r\r\n", "\r\n"},
      {"return at the end", "x\r", "x\r"},
      {"line feed first", "\n\r\n\r", "\n\n\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Uncooked(B(c.in)), B(c.out)) << c.name;
}

TEST(Uncook, LooksAcrossBlockEdges) {
  // Returns sit at the end or start of 16384-byte blocks, so deciding whether to drop one needs
  // the first byte of the next block.
  const size_t block = 16384;
  struct Case {
    const char* name;
    size_t returnAt;  // position of a carriage return
    uint8_t next;     // the byte after it
    bool dropped;
  };
  const Case cases[] = {
      {"last byte of a block, line feed next", block - 1, '\n', true},
      {"last byte of a block, other byte next", block - 1, 'z', false},
      {"first byte of a block", block, '\n', true},
      {"last byte of the second block", 2 * block - 1, '\n', true},
  };
  for (const Case& c : cases) {
    // Three blocks keep returnAt + 1 inside the data for every case, since the largest returnAt is
    // 2 * block - 1.
    Bytes in(3 * block);
    // Only letters fill the data, so the single planted '\r' is the only byte the export may
    // remove.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>('A' + i % 26);
    in[c.returnAt] = '\r';
    in[c.returnAt + 1] = c.next;
    Bytes expected = in;
    if (c.dropped) expected.erase(expected.begin() + static_cast<long>(c.returnAt));
    EXPECT_TRUE(Uncooked(in) == expected) << c.name;
  }
}

TEST(Uncook, BinaryFileWithoutReturnsIsCopiedUnchanged) {
  Bytes in(100000);
  uint32_t x = 12345;
  for (uint8_t& b : in) {
    // A fixed seed makes the same bytes on every run. Any '\r' is turned into 0, so the 100000
    // bytes, about six 16384-byte blocks, must come back unchanged.
    x = x * 1103515245 + 12345;
    b = static_cast<uint8_t>(x >> 16);
    if (b == '\r') b = 0;
  }
  EXPECT_TRUE(Uncooked(in) == in);
}

TEST(Uncook, ReportsFilesThatCannotBeOpenedOrWritten) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.mp3", B("a\r\nb"));
  // An unreadable or null source gives 10. A destination that cannot be created or written gives
  // 20: a missing directory, a directory, null, or a device that refuses every write.
  EXPECT_EQ(Api().UncookMp3((dir / "missing").c_str(), (dir / "out").c_str()), 10);
  // The source is checked before the destination is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "nothing created when the source is missing";
  EXPECT_EQ(Api().UncookMp3((dir / "in.mp3").c_str(), (dir / "no" / "out").c_str()), 20);
  EXPECT_EQ(Api().UncookMp3((dir / "in.mp3").c_str(), dir.path().c_str()), 20);
  EXPECT_EQ(Api().UncookMp3(nullptr, (dir / "out").c_str()), 10);
  EXPECT_EQ(Api().UncookMp3((dir / "in.mp3").c_str(), nullptr), 20);
  // The /dev/full check runs only where that device exists.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(Api().UncookMp3((dir / "in.mp3").c_str(), "/dev/full"), 20)
        << "a destination that takes no bytes is not done";
  }
}

}  // namespace

/*
 * Tests the open helpers by running risky opens in a child process with a one-second limit, so an
 * open that would block on a FIFO or a device shows up as a timeout instead of hanging the suite.
 * The cases cover regular files, other spellings of a path, symlinks, FIFOs, device files,
 * folders, missing names and the empty name, in both access modes. Refusals are checked through
 * errno, and writes through the file's bytes read back afterwards. SameFile is checked in both
 * argument orders.
 */
#include "fileio/open.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fileio_test_support.h"
#include "testsupport/child.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
namespace fileio = velmora::fileio;
using fileio_test::MakeFifo;
using testsupport::WriteFileBytes;

namespace {

// A refusal must come at once; one second is far more than opening a file takes.
constexpr double kPromptSeconds = 1.0;

struct OpenCase {
  const char* name;
  std::string path;
  bool accepted;
};

TEST(OpenRegular, AcceptsOnlyRegularFilesAndNeverBlocks) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "song.wav", fileio_test::Text("RIFF...."));
  MakeFifo(dir / "pipe");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "song.wav", dir / "link-to-song");
  fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
  fs::create_symlink(dir / "nothing", dir / "dangling");
  // A dangling symlink and a symlink to a FIFO are refused because the open follows the link to
  // what it names.
  const std::vector<OpenCase> cases = {
      {"regular file", (dir / "song.wav").string(), true},
      {"symlink to a regular file", (dir / "link-to-song").string(), true},
      {"other spelling", (dir.path() / "." / "folder" / ".." / "song.wav").string(), true},
      {"FIFO without a writer", (dir / "pipe").string(), false},
      {"symlink to a FIFO", (dir / "link-to-pipe").string(), false},
      {"/dev/zero", "/dev/zero", false},
      {"/dev/null", "/dev/null", false},
      {"/dev/full", "/dev/full", false},
      {"folder", (dir / "folder").string(), false},
      {"missing file", (dir / "missing.wav").string(), false},
      {"dangling symlink", (dir / "dangling").string(), false},
      {"empty name", "", false},
  };
  for (const OpenCase& c : cases) {
    for (const fileio::Access access : {fileio::Access::kRead, fileio::Access::kReadWrite}) {
      // The child exits 0 when the file was accepted and left blocking, 2 when it was refused, and
      // 3 when it was accepted but O_NONBLOCK was still set, so that last case fails even though
      // it was accepted.
      const auto outcome = testsupport::RunInChild(
          [&] {
            fileio::UniqueFd fd = fileio::OpenRegularFd(c.path, access);
            if (!fd) return 2;
            // The descriptor handed out blocks as usual: O_NONBLOCK was only for the open.
            return (fcntl(fd.get(), F_GETFL) & O_NONBLOCK) != 0 ? 3 : 0;
          },
          kPromptSeconds);
      // ASSERT stops the whole test at the first child that did not finish in time, since later
      // cases could hang too.
      ASSERT_TRUE(outcome.finished) << c.name << ": the open did not return";
      EXPECT_TRUE(outcome.ExitedWith(c.accepted ? 0 : 2))
          << c.name << (access == fileio::Access::kRead ? " (read)" : " (update)")
          << ": exit " << outcome.exitCode;
    }
  }
}

TEST(OpenRegular, StdioStreamReadsAndRefusesLikeTheDescriptor) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "a.bin", fileio_test::Text("abc"));
  fileio::StdioFile file = fileio::OpenRegularFile((dir / "a.bin").string());
  ASSERT_TRUE(file);
  char got[4] = {};
  EXPECT_EQ(std::fread(got, 1, 3, file.get()), 3u);
  EXPECT_STREQ(got, "abc");

  errno = 0;
  // A folder is refused with EISDIR and a device with EINVAL, the values OpenRegularFd sets after
  // fstat.
  EXPECT_FALSE(fileio::OpenRegularFile((dir.path()).string()));
  EXPECT_EQ(errno, EISDIR);
  errno = 0;
  EXPECT_FALSE(fileio::OpenRegularFile("/dev/zero"));
  EXPECT_EQ(errno, EINVAL);

  fileio::StdioFile update = fileio::OpenRegularFile((dir / "a.bin").string(), fileio::Access::kReadWrite);
  ASSERT_TRUE(update);
  EXPECT_EQ(std::fwrite("X", 1, 1, update.get()), 1u);
  // Resetting the wrapper closes the stream, which writes out the buffered byte before the file is
  // read back. The update open writes at offset 0 without truncating, so "abc" becomes "Xbc".
  update.reset();
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "a.bin"), fileio_test::Text("Xbc"));
}

TEST(OpenRegular, IsRegularFileDoesNotOpen) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "a.bin", fileio_test::Text("abc"));
  MakeFifo(dir / "pipe");
  EXPECT_TRUE(fileio::IsRegularFile((dir / "a.bin").string()));
  EXPECT_FALSE(fileio::IsRegularFile((dir / "pipe").string()));
  EXPECT_FALSE(fileio::IsRegularFile(dir.path().string()));
  EXPECT_FALSE(fileio::IsRegularFile("/dev/zero"));
  EXPECT_FALSE(fileio::IsRegularFile((dir / "missing").string()));
  EXPECT_FALSE(fileio::IsRegularFile(""));
}

struct SameCase {
  const char* name;
  std::string a;
  std::string b;
  bool same;
};

TEST(SameFile, SameDeviceAndInodeWhateverTheSpelling) {
  testsupport::TempDir dir;
  fs::create_directory(dir / "sub");
  WriteFileBytes(dir / "x.wav", fileio_test::Text("same bytes"));
  WriteFileBytes(dir / "twin.wav", fileio_test::Text("same bytes"));
  fs::create_symlink(dir / "x.wav", dir / "link.wav");
  fs::create_hard_link(dir / "x.wav", dir / "hard.wav");
  const std::string x = (dir / "x.wav").string();
  const fs::path cwd = fs::current_path();
  // The working directory is moved into the temporary folder so that the relative spellings
  // "x.wav" and "./././x.wav" resolve there; it is restored at the end of the test.
  fs::current_path(dir.path());
  const std::vector<SameCase> cases = {
      {"identical path", x, x, true},
      {"./././ spelling", x, "./././x.wav", true},
      {"relative and absolute", "x.wav", x, true},
      {"through .. ", x, (dir.path() / "sub" / ".." / "x.wav").string(), true},
      {"doubled slashes", x, dir.path().string() + "//x.wav", true},
      {"symlink", x, (dir / "link.wav").string(), true},
      {"hard link", x, (dir / "hard.wav").string(), true},
      {"another file with the same bytes", x, (dir / "twin.wav").string(), false},
      {"destination missing", x, (dir / "new.wav").string(), false},
      {"both missing", (dir / "a.wav").string(), (dir / "a.wav").string(), false},
      {"empty destination name", x, "", false},
  };
  for (const SameCase& c : cases) {
    EXPECT_EQ(fileio::SameFile(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(fileio::SameFile(c.b, c.a), c.same) << c.name << " (swapped)";
  }
  fs::current_path(cwd);
}

TEST(OpenRegular, CreateRegularFileEmptiesOnlyRegularFiles) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "old.mp3", fileio_test::Text("old content"));
  MakeFifo(dir / "pipe");
  fs::create_directory(dir / "folder");
  {
    fileio::StdioFile file = fileio::CreateRegularFile((dir / "old.mp3").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(std::fwrite("new", 1, 3, file.get()), 3u);
  }
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "old.mp3"), fileio_test::Text("new"));
  EXPECT_TRUE(fileio::CreateRegularFile((dir / "made.mp3").string()));
  EXPECT_TRUE(fs::is_regular_file(dir / "made.mp3"));
  // Each path runs in a child: exit 0 means it was refused promptly, 1 means it was accepted, and
  // a timeout means the open blocked.
  for (const fs::path& refused : {dir / "pipe", dir / "folder", fs::path("/dev/full"),
                                  dir / "no-folder" / "x.mp3", fs::path()}) {
    const auto outcome = testsupport::RunInChild(
        [&] { return fileio::CreateRegularFile(refused.string()) ? 1 : 0; }, kPromptSeconds);
    EXPECT_TRUE(outcome.ExitedWith(0)) << refused << ": accepted or hung";
  }
  // The FIFO is still a FIFO afterwards, since CreateRegularFile opens without truncating and
  // refuses non-regular files before it calls ftruncate.
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

TEST(OpenRegular, FileSizeOfADescriptor) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "a.bin", testsupport::Bytes(1234, 7));
  fileio::UniqueFd fd = fileio::OpenRegularFd((dir / "a.bin").string());
  ASSERT_TRUE(fd);
  EXPECT_EQ(fileio::FileSize(fd.get()), 1234);
  // A negative descriptor gives -1 without fstat being called.
  EXPECT_EQ(fileio::FileSize(-1), -1);
}

}  // namespace

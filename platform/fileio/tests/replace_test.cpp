/*
 * Tests ReplacementFile and ReplaceFileContent, where new content goes to a temporary in the
 * target's folder and reaches the target only on Commit. Each test builds a folder, opens a
 * replacement on the target, writes through file() with WriteAll, and then commits, discards or
 * drops it. It then checks the target's bytes, its mode and the exact set of names in the folder.
 * The failure cases run their body through RunWithFileSizeLimit, and the lambda's return value is
 * checked as an exit code. Further cases cover refused targets, the mode of a new file under a
 * umask, symlinks and 250-byte names.
 */
#include "fileio/replace.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fileio/write.h"
#include "fileio_test_support.h"
#include "testsupport/child.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
namespace fileio = velmora::fileio;
using fileio_test::Names;
using fileio_test::Text;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// A folder with the target and the neighbours a careless temporary would hit.
struct Folder {
  testsupport::TempDir dir;
  // target is declared after dir, so dir already exists when target is built from it; swapping the
  // two members would build the path from an unconstructed dir.
  fs::path target = dir / "song.wav";
  Folder() {
    WriteFileBytes(target, Text("old content"));
    // These two names are what a temporary made by appending to the target's name could collide
    // with, so every test checks that they keep their content.
    WriteFileBytes(dir / "song.wav0", Text("neighbour zero"));
    WriteFileBytes(dir / "song.wav.tmp", Text("neighbour tmp"));
    // chmod is not masked by the umask, so the target is exactly 0640, which the commit test
    // expects to see carried over.
    chmod(target.c_str(), 0640);
  }
  void ExpectUntouchedNeighbours() const {
    EXPECT_EQ(ReadFileBytes(dir / "song.wav0"), Text("neighbour zero"));
    EXPECT_EQ(ReadFileBytes(dir / "song.wav.tmp"), Text("neighbour tmp"));
    // Exactly these three names means no temporary was left behind and no neighbour was deleted or
    // renamed.
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"song.wav", "song.wav0", "song.wav.tmp"}))
        << "a temporary was left behind or a neighbour removed";
  }
};

TEST(ReplacementFile, CommitPutsTheNewContentInPlaceWithTheOldPermissions) {
  Folder folder;
  fileio::ReplacementFile replacement;
  ASSERT_TRUE(replacement.Open(folder.target.string()));
  // The temporary must sit in the target's own directory.
  EXPECT_EQ(fs::path(replacement.temporaryPath()).parent_path(), folder.dir.path());
  EXPECT_EQ(ReadFileBytes(folder.target), Text("old content")) << "the target changed before the commit";
  ASSERT_TRUE(fileio::WriteAll(replacement.file(), "new content!", 12));
  ASSERT_TRUE(replacement.Commit());
  EXPECT_EQ(ReadFileBytes(folder.target), Text("new content!"));
  struct stat info {};
  ASSERT_EQ(stat(folder.target.c_str(), &info), 0);
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type
  // bits from st_mode.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  folder.ExpectUntouchedNeighbours();
}

TEST(ReplacementFile, EveryWayOfGivingUpLeavesTheTargetAndNeighboursAsTheyWere) {
  Folder folder;
  {
    // Dropped without Commit or Discard, so only the destructor gets to clean up.
    fileio::ReplacementFile dropped;
    ASSERT_TRUE(dropped.Open(folder.target.string()));
    ASSERT_TRUE(fileio::WriteAll(dropped.file(), "half", 4));
  }
  {
    fileio::ReplacementFile discarded;
    ASSERT_TRUE(discarded.Open(folder.target.string()));
    ASSERT_TRUE(fileio::WriteAll(discarded.file(), "half", 4));
    discarded.Discard();
    // Commit after Discard must report failure rather than write the half content.
    EXPECT_FALSE(discarded.Commit()) << "a discarded replacement committed";
  }
  EXPECT_EQ(ReadFileBytes(folder.target), Text("old content"));
  folder.ExpectUntouchedNeighbours();
}

TEST(ReplacementFile, TwoAtOnceUseDifferentTemporaries) {
  Folder folder;
  fileio::ReplacementFile first, second;
  ASSERT_TRUE(first.Open(folder.target.string()));
  // Both are open before either commits, so their temporaries exist side by side.
  ASSERT_TRUE(second.Open(folder.target.string()));
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  ASSERT_TRUE(fileio::WriteAll(first.file(), "first", 5));
  ASSERT_TRUE(fileio::WriteAll(second.file(), "second", 6));
  ASSERT_TRUE(first.Commit());
  ASSERT_TRUE(second.Commit());
  // The last commit wins: "second" replaces what "first" had just put in place.
  EXPECT_EQ(ReadFileBytes(folder.target), Text("second"));
  folder.ExpectUntouchedNeighbours();
}

TEST(ReplacementFile, WriteFailureOnAFileSizeLimitLeavesTheOriginalByteIdentical) {
  Folder folder;
  // Exit code 10 means Open failed and 11 means the over-limit content was committed; only 0
  // passes. The 100000 bytes are far past the 4096-byte limit.
  const auto outcome = testsupport::RunWithFileSizeLimit(4096, [&] {
    const std::vector<char> bytes(100000, 'n');
    fileio::ReplacementFile replacement;
    if (!replacement.Open(folder.target.string())) return 10;
    // The write may fail at once or only when the buffer is flushed by the commit.
    const bool wrote = fileio::WriteAll(replacement.file(), bytes.data(), bytes.size());
    // Commit runs only after a successful write; either failure gives exit 0, and the replacement
    // is then dropped at the end of the lambda.
    const bool committed = wrote && replacement.Commit();
    return committed ? 11 : 0;
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << "exit " << outcome.exitCode;
  EXPECT_EQ(ReadFileBytes(folder.target), Text("old content"));
  folder.ExpectUntouchedNeighbours();
}

TEST(ReplacementFile, CommitFailureAfterBufferedWritesLeavesTheOriginal) {
  Folder folder;
  // Writes small enough to stay in the stream's buffer fail only inside Commit.
  const auto outcome = testsupport::RunWithFileSizeLimit(1, [&] {
    fileio::ReplacementFile replacement;
    if (!replacement.Open(folder.target.string())) return 10;
    if (!fileio::WriteAll(replacement.file(), "ab", 2)) return 11;
    return replacement.Commit() ? 12 : 0;
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << "exit " << outcome.exitCode;
  EXPECT_EQ(ReadFileBytes(folder.target), Text("old content"));
  folder.ExpectUntouchedNeighbours();
}

TEST(ReplacementFile, RefusesTargetsThatAreNoRegularFile) {
  testsupport::TempDir dir;
  fileio_test::MakeFifo(dir / "pipe");
  fs::create_directory(dir / "folder");
  WriteFileBytes(dir / "plain", Text("x"));
  // The targets are devices, a fifo, a directory, a path under a missing folder, a path under a
  // regular file, and the empty string.
  const std::vector<std::string> targets = {
      "/dev/full", "/dev/null", (dir / "pipe").string(), (dir / "folder").string(),
      (dir / "no-such-folder" / "out.wav").string(), (dir / "plain" / "out.wav").string(), ""};
  for (const std::string& target : targets) {
    fileio::ReplacementFile replacement;
    EXPECT_FALSE(replacement.Open(target)) << target;
  }
  // A refused Open must leave no temporary in dir.
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pipe", "folder", "plain"}));
}

TEST(ReplacementFile, NewFileGetsTheUsualPermissions) {
  testsupport::TempDir dir;
  // With umask 027 a new file gets 0640, which is the usual 0666 with the group-write and all
  // other-user bits masked off.
  const mode_t old = umask(027);
  ASSERT_TRUE(fileio::ReplaceFileContent((dir / "new.mp3").string(), "abc", 3));
  umask(old);
  struct stat info {};
  ASSERT_EQ(stat((dir / "new.mp3").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(dir / "new.mp3"), Text("abc"));
}

TEST(ReplacementFile, SymlinkedTargetStaysALinkAndTheRealFileChanges) {
  testsupport::TempDir dir;
  fs::create_directory(dir / "real");
  WriteFileBytes(dir / "real" / "song.wav", Text("old"));
  fs::create_symlink(dir / "real" / "song.wav", dir / "link.wav");
  ASSERT_TRUE(fileio::ReplaceFileContent((dir / "link.wav").string(), "new", 3));
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
  EXPECT_EQ(ReadFileBytes(dir / "real" / "song.wav"), Text("new"));
  // The temporary lives beside the real file, not the link, and must be gone from "real" after the
  // commit.
  EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"song.wav"}));
}

TEST(ReplacementFile, VeryLongNamesStillGetATemporary) {
  testsupport::TempDir dir;
  // A 250-byte name leaves five bytes below the common 255-byte limit on a file name, so a longer
  // suffix cannot be appended to it.
  const std::string name(250, 'n');
  WriteFileBytes(dir / name, Text("old"));
  ASSERT_TRUE(fileio::ReplaceFileContent((dir / name).string(), "new", 3));
  EXPECT_EQ(ReadFileBytes(dir / name), Text("new"));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{name}));
}

}  // namespace

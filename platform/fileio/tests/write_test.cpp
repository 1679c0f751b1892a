/*
 * Tests the checked I/O helpers on raw descriptors (UniqueFd) and on stdio streams (StdioFile):
 * WriteAll, the positioned WriteAllAt, ReadAllAt and ReadUpToAt, CopyRange, WriteZeros and
 * CloseChecked. A helper counts as a success only when every byte arrived. /dev/full and a child
 * process run under a file size limit force the write errors. For a small stdio write, the error
 * shows only at CloseChecked, because the bytes sit in the stream's buffer until then.
 */
#include "fileio/write.h"

#include <cstdio>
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

namespace {

TEST(CheckedWrite, WholeBufferArrives) {
  testsupport::TempDir dir;
  const testsupport::Bytes bytes(100000, 0x5a);
  {
    fileio::UniqueFd fd(open((dir / "fd.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    ASSERT_TRUE(fd);
    EXPECT_TRUE(fileio::WriteAll(fd.get(), bytes.data(), bytes.size()));
    // CloseChecked empties the UniqueFd, as the next line checks.
    EXPECT_TRUE(fileio::CloseChecked(fd));
    EXPECT_FALSE(fd);
  }
  {
    fileio::StdioFile file(std::fopen((dir / "stdio.bin").c_str(), "wb"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(fileio::WriteAll(file.get(), bytes.data(), bytes.size()));
    EXPECT_TRUE(fileio::CloseChecked(file));
  }
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "fd.bin"), bytes);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "stdio.bin"), bytes);
}

TEST(CheckedWrite, PositionedWriteAndReadLeaveThePositionAlone) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a.bin", fileio_test::Text("0123456789"));
  fileio::UniqueFd fd = fileio::OpenRegularFd((dir / "a.bin").string(), fileio::Access::kReadWrite);
  ASSERT_TRUE(fd);
  // Writes "AB" at offset 4, so the file becomes "0123AB6789".
  EXPECT_TRUE(fileio::WriteAllAt(fd.get(), "AB", 2, 4));
  char got[3] = {};
  // Two bytes from offset 3 give "3A"; got[2] stays 0 so EXPECT_STREQ sees a terminated string.
  EXPECT_TRUE(fileio::ReadAllAt(fd.get(), got, 2, 3));
  EXPECT_STREQ(got, "3A");
  // Only one byte is left at offset 9, so a read that must fill 2 bytes fails.
  EXPECT_FALSE(fileio::ReadAllAt(fd.get(), got, 2, 9)) << "a read past the end must fail";
  char tail[8] = {};
  // ReadUpToAt returns the short count: 3 bytes from offset 7 out of the 8 asked for.
  EXPECT_EQ(fileio::ReadUpToAt(fd.get(), tail, sizeof tail, 7), 3);
  EXPECT_STREQ(tail, "789");
  // An offset past the end reads 0 bytes, and an invalid descriptor gives -1.
  EXPECT_EQ(fileio::ReadUpToAt(fd.get(), tail, sizeof tail, 20), 0);
  EXPECT_EQ(fileio::ReadUpToAt(-1, tail, sizeof tail, 0), -1);
  // None of the positioned calls moved the descriptor's own offset.
  EXPECT_EQ(lseek(fd.get(), 0, SEEK_CUR), 0);
  // Assigning an empty UniqueFd closes the old descriptor before the file is read back.
  fd = fileio::UniqueFd();
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "a.bin"), fileio_test::Text("0123AB6789"));
}

TEST(CheckedWrite, FullDeviceFailsEveryWayOfWriting) {
  const std::vector<char> bytes(10000, 'x');
  {
    // Every write to /dev/full fails with no space left.
    fileio::UniqueFd fd(open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    EXPECT_FALSE(fileio::WriteAll(fd.get(), bytes.data(), bytes.size()));
    EXPECT_FALSE(fileio::WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0));
  }
  {
    // A large write reaches the device at once.
    fileio::StdioFile file(std::fopen("/dev/full", "wb"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(fileio::WriteAll(file.get(), bytes.data(), bytes.size()));
  }
  {
    // A small write only fills the stream's buffer: the failure shows at the close.
    fileio::StdioFile file(std::fopen("/dev/full", "wb"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(fileio::WriteAll(file.get(), bytes.data(), 10));
    EXPECT_FALSE(fileio::CloseChecked(file));
    // A failed CloseChecked still leaves the StdioFile empty.
    EXPECT_FALSE(file);
  }
}

TEST(CheckedWrite, FileSizeLimitFailsTheWriteInsteadOfCuttingItShort) {
  testsupport::TempDir dir;
  const fs::path target = dir / "limited.bin";
  // 10000 bytes against a 4096-byte limit. Exit codes 10 and 12 mean an open failed, and 11 and 13
  // mean a write reported success; only 0 passes.
  const auto outcome = testsupport::RunWithFileSizeLimit(4096, [&] {
    const std::vector<char> bytes(10000, 'x');
    fileio::UniqueFd fd(open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (!fd) return 10;
    // The descriptor write must report failure rather than accept a short write.
    if (fileio::WriteAll(fd.get(), bytes.data(), bytes.size())) return 11;
    // "wb" truncates the file, so the stdio path starts over from an empty file.
    fileio::StdioFile file(std::fopen(target.c_str(), "wb"));
    if (!file) return 12;
    const bool wrote = fileio::WriteAll(file.get(), bytes.data(), bytes.size());
    const bool closed = fileio::CloseChecked(file);
    return wrote && closed ? 13 : 0;
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << "exit " << outcome.exitCode << " signal " << outcome.signal;
  // Nothing beyond the limit may have reached the file.
  EXPECT_LE(fs::file_size(target), 4096u);
}

TEST(CheckedWrite, CopyRangeAndZeros) {
  testsupport::TempDir dir;
  // 3 MiB of bytes whose low 8 bits vary with i * 7, so a copy from the wrong offset shows up in
  // the comparison.
  testsupport::Bytes source(3 << 20);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7);
  testsupport::WriteFileBytes(dir / "in.bin", source);
  fileio::UniqueFd in = fileio::OpenRegularFd((dir / "in.bin").string());
  ASSERT_TRUE(in);
  fileio::StdioFile out(std::fopen((dir / "out.bin").c_str(), "wb"));
  ASSERT_TRUE(out);
  // More than one piece, from an offset, then zeros.
  EXPECT_TRUE(fileio::CopyRange(in.get(), 5, (2 << 20) + 3, out.get()));
  EXPECT_TRUE(fileio::WriteZeros(out.get(), 70000));
  // The range ends one byte past the source's end. The expected output below shows that the failed
  // copy must add no bytes at all.
  EXPECT_FALSE(fileio::CopyRange(in.get(), source.size() - 2, 3, out.get()))
      << "a copy past the end of the source must fail";
  ASSERT_TRUE(fileio::CloseChecked(out));
  testsupport::Bytes expected(source.begin() + 5, source.begin() + 5 + (2 << 20) + 3);
  expected.resize(expected.size() + 70000, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "out.bin"), expected);

  fileio::StdioFile full(std::fopen("/dev/full", "wb"));
  ASSERT_TRUE(full);
  // Copying 3 MiB and writing 1 MiB of zeros both exceed any stream buffer, so the failure is
  // reported at once.
  EXPECT_FALSE(fileio::CopyRange(in.get(), 0, source.size(), full.get()));
  EXPECT_FALSE(fileio::WriteZeros(full.get(), 1 << 20));
}

TEST(CheckedWrite, ClosingNothingIsAFailure) {
  fileio::StdioFile none;
  // An empty StdioFile or UniqueFd has nothing to close and counts as a failure.
  EXPECT_FALSE(fileio::CloseChecked(none));
  fileio::UniqueFd noFd;
  EXPECT_FALSE(fileio::CloseChecked(noFd));
}

}  // namespace

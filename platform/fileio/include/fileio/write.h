// Writes and closes whose failures are seen: a short write, a full disk, a file-size
// limit or a failing close all come back as false.
#pragma once

#include <cstddef>
#include <cstdio>

#include "fileio/open.h"

namespace velmora::fileio {

// Writes every byte to the descriptor, continuing short writes and retrying EINTR; false on any error.
bool WriteAll(int fd, const void* data, size_t size);

// Writes as much as the descriptor takes, continuing short writes and retrying EINTR, and
// returns how many bytes went in: fewer than `size` after an error (a full disk, a
// file-size limit), so that a caller can keep what was written.
size_t WriteUpTo(int fd, const void* data, size_t size);

// Writes every byte to the stream; false when fewer went in or the stream is in error.
bool WriteAll(std::FILE* file, const void* data, size_t size);

// Writes every byte at `offset` without moving the descriptor's position; false on any error.
bool WriteAllAt(int fd, const void* data, size_t size, long long offset);

// Reads exactly `size` bytes at `offset` (retrying EINTR); false when fewer are there.
bool ReadAllAt(int fd, void* data, size_t size, long long offset);

// Reads up to `size` bytes at `offset` (fewer only at the end of the file); -1 on an error.
long long ReadUpToAt(int fd, void* data, size_t size, long long offset);

// Copies `length` bytes found at `offset` of the descriptor to the stream; false on a short read or a failed write.
bool CopyRange(int fromFd, long long offset, long long length, std::FILE* to);

// Writes `count` zero bytes to the stream; false when they did not all go in.
bool WriteZeros(std::FILE* to, unsigned long long count);

// Flushes and closes the stream (which is closed either way); false when a buffered write or the close failed.
bool CloseChecked(StdioFile& file);

// Closes the descriptor (closed either way); false when the close reported an error.
bool CloseChecked(UniqueFd& fd);

}  // namespace velmora::fileio

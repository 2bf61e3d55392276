#pragma once
// Bounded whole-file reads and crash-safe whole-file writes.

#include "kelto-platform/error.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelto {

struct BoundedRead {
    std::string bytes;
    bool too_large = false;  // more than `limit` bytes arrived; `bytes` is then incomplete
};

// Reads a regular file (links followed) without trusting its size from an earlier look: at most
// `limit` bytes are kept and one more is read to tell a file that holds more. Fails with the
// operating system's error, or "not a regular file" for a FIFO, a device or a folder, which it
// never reads from (so it never blocks on one). Never throws.
Result<BoundedRead> read_regular_file(const std::filesystem::path& path, std::size_t limit);

// The same for a file that must fit whole: one larger than `limit` bytes fails with
// "file is larger than {limit} bytes".
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit);

// Replaces the file's content so that a crash or a full disk leaves either the old or the new
// content whole: a temporary file in the same folder is written, flushed and renamed over the
// target, with the target's permission bits (on Windows its hidden, system and not-indexed
// attributes, and through ReplaceFileW its access rights). When the target is a symbolic link,
// the file it points to is replaced. A target that exists but is not a regular file (a device, a
// FIFO, a socket, a folder), itself or at the end of its links, fails with "not a regular file"
// and nothing on disk changes. A read-only target (on Windows: one with the read-only
// attribute) fails with "Permission denied" and stays as it is. A target with more than one hard
// link, or in a folder where no temporary file can be created, is overwritten in place instead,
// so that the links and the file's identity survive.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder with every missing parent; an existing folder is no error.
Status create_directories(const std::filesystem::path& dir);

}  // namespace kelto

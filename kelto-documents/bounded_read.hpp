#pragma once
// Reading a whole regular file without trusting its size from an earlier look: at most `limit`
// bytes are kept, and a file that holds more is reported as too large rather than read on.

#include "kelto-platform/error.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace kelto {

struct BoundedRead {
    std::string bytes;
    bool too_large = false;  // more than `limit` bytes arrived; `bytes` is then incomplete
};

// Fails with the operating system's error, or "not a regular file" for a FIFO, a device or a
// folder, which it never reads from (so it never blocks on one).
Result<BoundedRead> read_regular_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace kelto

#pragma once
// Reading a file as runs of whole lines, a block at a time.

#include "kelto-search/file_access.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace kelto {

// A text whose first this many bytes hold a NUL is binary and is not searched.
inline constexpr std::size_t binary_sniff_size = 2'048;

inline bool looks_binary(std::string_view text) {
    return std::memchr(text.data(), 0, std::min(text.size(), binary_sniff_size)) != nullptr;
}

// A file is read a block of this size at a time: the buffer then stays in the processor's cache
// and takes few pages of memory, which each thread would otherwise fault in up to the largest
// file it met. Only a line longer than a block makes it grow.
inline constexpr std::size_t read_block_size = 64 * 1024;

// The bytes a file is read into; its owner keeps it from one file to the next.
struct ReadBuffer {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

// The runs of whole lines of a file, from its start: each ends with a "\n", but for the last one
// at the end of the file. A file whose first 2,048 bytes hold a NUL, or that proves larger than
// `max_size`, yields nothing further.
class LineRuns {
public:
    LineRuns(ReadableFile& file, ReadBuffer& buffer, std::size_t max_size);

    // The next run, valid until the next call; false at the end or when the file is skipped.
    bool next(std::string_view& run);
    // True once the file proved binary, too large, or unreadable.
    bool skipped() const { return skipped_; }
    // Where in the file the last run starts.
    std::size_t offset() const { return offset_; }
    // Back to the start of the file; false, and skipped, when it cannot go there.
    bool restart();

private:
    // Reads more bytes after the ones held; false at the end of the file or on failure.
    bool read_more();

    ReadableFile& file_;
    ReadBuffer& buffer_;
    const std::size_t max_size_;
    std::size_t offset_ = 0;  // of the buffer's first byte in the file
    std::size_t held_ = 0;    // bytes in the buffer
    std::size_t run_end_ = 0; // the last run's end in the buffer
    std::size_t read_ = 0;    // bytes read from the file
    bool at_end_ = false, sniffed_ = false, skipped_ = false;
};

}  // namespace kelto

#include "kelto-search/line_runs.hpp"

#include <algorithm>
#include <cstring>

namespace kelto {
namespace {

const char* last_newline(const char* data, std::size_t size) {
#if defined(__GLIBC__)
    return static_cast<const char*>(memrchr(data, '\n', size));
#else
    for (std::size_t i = size; i-- > 0;)
        if (data[i] == '\n') return data + i;
    return nullptr;
#endif
}

}  // namespace

LineRuns::LineRuns(ReadableFile& file, ReadBuffer& buffer, std::size_t max_size)
    : file_(file), buffer_(buffer), max_size_(max_size) {
    if (buffer_.size < read_block_size) {
        buffer_.data = std::make_unique_for_overwrite<char[]>(read_block_size);
        buffer_.size = read_block_size;
    }
}

bool LineRuns::next(std::string_view& run) {
    if (skipped_) return false;
    // The part line after the last run moves to the front; it has no "\n" to look for.
    held_ -= run_end_;
    std::memmove(buffer_.data.get(), buffer_.data.get() + run_end_, held_);
    offset_ += run_end_;
    run_end_ = 0;
    std::size_t looked = held_;
    for (;;) {
        // Runs are cut from a full buffer, or at the end of the file: a run cut short would
        // start the next one past the file's start, and a hit there counts the lines again.
        if (!at_end_) {
            do {
                if (!read_more() && skipped_) return false;
                if (!sniffed_ && (read_ >= binary_sniff_size || at_end_)) {
                    sniffed_ = true;
                    skipped_ = looks_binary(std::string_view(buffer_.data.get(), held_));
                    if (skipped_) return false;
                }
            } while (!at_end_ && held_ < buffer_.size);
        }
        const char* const data = buffer_.data.get();
        if (const char* last = last_newline(data + looked, held_ - looked)) {
            run_end_ = static_cast<std::size_t>(last - data) + 1;
        } else if (at_end_) {
            run_end_ = held_;
        } else {
            looked = held_;  // a line longer than the buffer, which grows on the next read
            continue;
        }
        if (run_end_ == 0) return false;
        run = std::string_view(data, run_end_);
        return true;
    }
}

bool LineRuns::read_more() {
    if (held_ == buffer_.size) {
        // A line longer than the buffer: it grows, up to one byte past the largest file.
        const std::size_t size = std::min(2 * buffer_.size, max_size_ + 1);
        auto grown = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(grown.get(), buffer_.data.get(), held_);
        buffer_.data = std::move(grown);
        buffer_.size = size;
    }
    // A file larger than a block is first read only as far as tells a binary file.
    const std::size_t room = buffer_.size - held_;
    const std::size_t wanted = !sniffed_ && file_.size_when_opened() > room ? binary_sniff_size - read_ : room;
    const std::ptrdiff_t got = file_.read(buffer_.data.get() + held_, wanted);
    if (got <= 0) {
        at_end_ = true;
        skipped_ = got < 0;
        return false;
    }
    held_ += static_cast<std::size_t>(got);
    read_ += static_cast<std::size_t>(got);
    // The file may have grown since its size was checked: such a file is skipped like any other
    // that is too large.
    if (read_ > max_size_) {
        skipped_ = true;
        return false;
    }
    // A short read that ends where the file ended when it was opened is its end: asking once
    // more only to hear so costs a system call per file.
    if (read_ == file_.size_when_opened() && static_cast<std::size_t>(got) < wanted) at_end_ = true;
    return true;
}

bool LineRuns::restart() {
    offset_ = held_ = run_end_ = read_ = 0;
    at_end_ = sniffed_ = false;
    skipped_ = !file_.rewind();
    return !skipped_;
}

}  // namespace kelto

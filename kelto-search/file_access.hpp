#pragma once
// The file system calls of the searches that differ between operating systems. Paths are the
// walk's text (see walked_path.hpp).

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelto {

enum class FileKind : std::uint8_t { Missing, Regular, Other };

// What `path` names once links are followed; `Missing` when its metadata cannot be read.
FileKind followed_file_kind(const std::string& path);

// Gives the calling thread a descriptor table of its own, empty but for the standard streams,
// where the operating system allows it: threads that each open and close many files then no
// longer queue for the one table of the process. The thread then sees no descriptor opened
// elsewhere, and no other thread sees its own; the process's descriptors stay open. Not for the
// process's first thread, which keeps the shared table.
void use_own_descriptor_table();

// A file opened for reading only when it is a regular file: a device or a pipe is never read.
class ReadableFile {
public:
    ReadableFile() = default;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    // Opens `path`, links followed; false unless it is a regular file of at most `max_size` bytes.
    bool open(const std::string& path, std::size_t max_size);

    // Reads at most `size` bytes into `out`: how many, 0 at the end of the file, -1 on failure.
    std::ptrdiff_t read(char* out, std::size_t size);

    // Goes back to the start of the file; false on failure.
    bool rewind();

    // The file's size when it was opened.
    std::size_t size_when_opened() const { return size_; }

private:
    std::size_t size_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace kelto

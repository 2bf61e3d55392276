#include "kelto-search/file_access.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelto {

FileKind followed_file_kind(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return FileKind::Missing;
    return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
}

// ThreadSanitizer knows one descriptor table a process: a descriptor number that another thread
// uses in its own table would look like a race on the same descriptor.
#if defined(__SANITIZE_THREAD__)
#define KELTO_ONE_DESCRIPTOR_TABLE
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELTO_ONE_DESCRIPTOR_TABLE
#endif
#endif

void use_own_descriptor_table() {
#if defined(CLOSE_RANGE_UNSHARE) && !defined(KELTO_ONE_DESCRIPTOR_TABLE)
    // In the first thread the table need not be shared, and closing would then close the process's.
    if (gettid() == getpid()) return;
    // Unsharing with everything past the standard streams closed copies none of the rest: a copy
    // would hold pipes open that the process has closed. On failure the table stays shared.
    close_range(3, ~0U, CLOSE_RANGE_UNSHARE);
#endif
}

ReadableFile::~ReadableFile() {
    if (fd_ >= 0) close(fd_);
}

bool ReadableFile::open(const std::string& path, std::size_t max_size) {
    // Non-blocking, so that a file swapped for a pipe since it was listed cannot hang the open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return false;
    struct stat info;
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
    size_ = static_cast<std::size_t>(info.st_size);
    return size_ <= max_size;
}

std::ptrdiff_t ReadableFile::read(char* out, std::size_t size) {
    ssize_t got;
    do got = ::read(fd_, out, size);
    while (got < 0 && errno == EINTR);
    return got;
}

bool ReadableFile::rewind() { return lseek(fd_, 0, SEEK_SET) == 0; }

}  // namespace kelto

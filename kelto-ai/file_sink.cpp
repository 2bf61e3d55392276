/*
 * Writes a file in pieces through a descriptor on POSIX and a buffered FILE on Windows. A sink
 * comes from open, takes any number of writes and ends with one close, which reports the last
 * errors. If it is destroyed without close, the handle is still released, but an error at that
 * point is lost. A moved-from sink has no Impl and must not be written or closed.
 */
#include "kelto-ai/file_sink.hpp"

#include <cerrno>
#include <cstdio>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelto {

#ifndef _WIN32
struct FileSink::Impl {
    int fd = -1;
    ~Impl() {
        if (fd >= 0) ::close(fd);
    }
};

Result<FileSink> FileSink::open(const std::filesystem::path& path, Mode mode) {
    // Append carries no O_CREAT, so a missing file fails instead of starting empty. O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int flags = O_WRONLY | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : (O_CREAT | O_TRUNC));
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return fail(Error::from_errno(errno));
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    return FileSink(std::move(impl));
}

Status FileSink::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(impl_->fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Error::from_errno(errno));
        }
        // The system may take fewer bytes than asked: of 100 bytes with 60 taken, the loop goes on
        // with 40.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Status FileSink::close() {
    // Giving up the descriptor first keeps the destructor from closing it a second time, even when
    // this close fails.
    const int fd = std::exchange(impl_->fd, -1);
    if (::close(fd) != 0) return fail(Error::from_errno(errno));
    return {};
}
#else
struct FileSink::Impl {
    std::FILE* file = nullptr;
    ~Impl() {
        if (file) std::fclose(file);
    }
};

Result<FileSink> FileSink::open(const std::filesystem::path& path, Mode mode) {
    // The "ab" mode would create a missing file, so existence is checked first to fail as on
    // POSIX.
    if (mode == Mode::Append && !std::filesystem::exists(path)) return fail(Error::from_errno(ENOENT));
    std::FILE* file = ::_wfopen(path.c_str(), mode == Mode::Append ? L"ab" : L"wb");
    if (!file) return fail(Error::from_errno(errno));
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    return FileSink(std::move(impl));
}

Status FileSink::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), impl_->file) != bytes.size()) return fail(Error::from_errno(errno));
    return {};
}

Status FileSink::close() {
    std::FILE* file = std::exchange(impl_->file, nullptr);
    const bool flushed = std::fflush(file) == 0;
    // Saved because fclose may change errno before the flush error is reported.
    const int flush_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!flushed) return fail(Error::from_errno(flush_errno));
    if (!closed) return fail(Error::from_errno(errno));
    return {};
}
#endif

FileSink::FileSink(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
FileSink::FileSink(FileSink&&) noexcept = default;
FileSink& FileSink::operator=(FileSink&&) noexcept = default;
FileSink::~FileSink() = default;

}  // namespace kelto

/*
 * Reads a regular file into memory up to a limit, with one implementation for Windows and one for
 * POSIX. Both ask for at most limit + 1 bytes: if the extra byte arrives the file is too large,
 * and that byte is cut off again. The POSIX version opens first and checks the type on the open
 * descriptor, so the check and the reads concern the same file.
 */
#include "kelto-documents/bounded_read.hpp"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelto {

#ifdef _WIN32

Result<BoundedRead> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail(ec ? Error::from_error_code(ec) : Error("not a regular file"));
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open file");
    BoundedRead result;
    result.bytes.resize(limit + 1);
    // A file shorter than the request sets the stream's eof and fail bits but not bad, so it is no
    // error and gcount gives its length.
    in.read(result.bytes.data(), static_cast<std::streamsize>(limit + 1));
    if (in.bad()) return fail("cannot read file");
    result.bytes.resize(static_cast<std::size_t>(in.gcount()));
    result.too_large = result.bytes.size() > limit;
    if (result.too_large) result.bytes.resize(limit);
    return result;
}

#else

namespace {

// Closes its descriptor on every way out of the reader. Copying is deleted because two owners
// would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Result<BoundedRead> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer. It changes nothing for a
    // regular file, and anything else is refused before a byte is read.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return fail(Error::from_errno(errno));
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return fail(Error::from_errno(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");

    BoundedRead result;
    const std::size_t capacity = limit + 1;  // one byte more tells a file that grew past the limit
    // The reported size is a first guess. Its extra byte lets a 100-byte file end with a read of 0
    // into the 101st place, without growing the buffer.
    result.bytes.resize(std::min<std::size_t>(capacity, static_cast<std::size_t>(st.st_size) + 1));
    std::size_t filled = 0;
    while (filled < capacity) {
        if (filled == result.bytes.size()) result.bytes.resize(std::min(capacity, result.bytes.size() * 2));
        const ssize_t n = ::read(fd.get(), result.bytes.data() + filled, result.bytes.size() - filled);
        // A signal came before any byte did; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(Error::from_errno(errno));
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    result.too_large = filled > limit;
    result.bytes.resize(std::min(filled, limit));
    return result;
}

#endif

}  // namespace kelto

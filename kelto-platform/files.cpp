#include "kelto-platform/files.hpp"

#include "kelto-platform/paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#include <windows.h>
#endif

namespace kelto {
namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failing close can be reported.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

Result<BoundedRead> read_open_file(int fd, std::size_t limit) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return fail(Error::from_errno(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");

    BoundedRead result;
    const std::size_t capacity = limit + 1;  // one byte more tells a file that grew past the limit
    result.bytes.resize(std::min<std::size_t>(capacity, static_cast<std::size_t>(st.st_size) + 1));
    std::size_t filled = 0;
    while (filled < capacity) {
        if (filled == result.bytes.size()) result.bytes.resize(std::min(capacity, result.bytes.size() * 2));
        const ssize_t n = ::read(fd, result.bytes.data() + filled, result.bytes.size() - filled);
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

}  // namespace

Result<BoundedRead> read_regular_file(const fs::path& path, std::size_t limit) {
    try {
#ifndef _WIN32
        // O_NONBLOCK: opening a FIFO would otherwise wait for a writer. It changes nothing for a
        // regular file, and anything else is refused before a byte is read.
        const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0) return fail(Error::from_errno(errno));
        return read_open_file(fd.get(), limit);
#else
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return fail(ec ? Error::from_error_code(ec) : Error("not a regular file"));
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail("cannot open file");
        BoundedRead result;
        result.bytes.resize(limit + 1);
        in.read(result.bytes.data(), static_cast<std::streamsize>(limit + 1));
        if (in.bad()) return fail("cannot read file");
        result.bytes.resize(static_cast<std::size_t>(in.gcount()));
        result.too_large = result.bytes.size() > limit;
        if (result.too_large) result.bytes.resize(limit);
        return result;
#endif
    } catch (const std::exception& e) {  // out of memory, or a stream that throws after all
        return fail(Error(e.what()));
    }
}

Result<std::string> read_file(const fs::path& path, std::size_t limit) {
    BoundedRead read = KELTO_TRY(read_regular_file(path, limit));
    if (read.too_large) return fail(fmt::format("file is larger than {} bytes", limit));
    return std::move(read.bytes);
}

Status create_directories(const fs::path& dir) {
    if (dir.empty()) return {};
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(Error::from_error_code(ec));
    return {};
}

namespace {

// Follows a chain of links to the file that is really to be replaced.
fs::path resolve_link_target(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
        fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::string temporary_suffix() {
    std::random_device rd;
    return ".tmp-" + std::to_string(rd());
}

#ifndef _WIN32
Status write_all(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(Error::from_errno(n < 0 ? errno : EIO));  // a write that takes nothing would loop forever
        written += static_cast<std::size_t>(n);
    }
    return {};
}

// Truncating only after the write keeps the old content for as long as the new one may fail to
// arrive (a full disk stops the write before the file is cut).
Status write_in_place(const fs::path& target, std::string_view bytes) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return fail(Error::from_errno(errno));
    KELTO_CHECK(write_all(fd.get(), bytes));
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.get()) != 0 || fd.close() != 0)
        return fail(Error::from_errno(errno));
    return {};
}

// Writes the temporary file, already open; on failure it is gone again. `mode` is set explicitly
// because the mode given to open is narrowed by the umask.
Status fill_temporary(FileDescriptor& fd, const fs::path& temp, std::string_view bytes, std::optional<mode_t> mode) {
    Status written = !mode || ::fchmod(fd.get(), *mode) == 0 ? write_all(fd.get(), bytes) : fail(Error::from_errno(errno));
    if (written && (::fsync(fd.get()) != 0 || fd.close() != 0)) written = fail(Error::from_errno(errno));
    if (!written) ::unlink(temp.c_str());
    return written;
}
#endif

}  // namespace

Status write_file_atomically(const fs::path& requested, std::string_view bytes) {
    const fs::path target = resolve_link_target(requested);
    fs::path temp = target;
    temp += temporary_suffix();

#ifndef _WIN32
    std::optional<mode_t> mode;  // a new file takes the usual mode, narrowed by the umask
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        // Checked here because a rename would replace the file whatever its permission bits say.
        if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) return fail(Error::from_errno(EACCES));
        if (st.st_nlink > 1) return write_in_place(target, bytes);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(Error::from_errno(errno));
    }
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        // A folder that takes no new file may still hold a file that can be written.
        if (mode) return write_in_place(target, bytes);
        return fail(Error::from_errno(errno));
    }
    KELTO_CHECK(fill_temporary(fd, temp, bytes, mode));
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(Error::from_errno(err));
    }
    return {};
#else
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return fail("failed to write " + path_display(temp));
        }
    }
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const auto err = static_cast<int>(GetLastError());
        std::error_code ignored;
        fs::remove(temp, ignored);
        return fail(Error::from_error_code(std::error_code(err, std::system_category())));
    }
    return {};
#endif
}

}  // namespace kelto

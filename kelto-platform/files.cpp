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

// Reads never wait on a FIFO or a device, and a save never puts a plain file in place of one.
constexpr const char* kNotARegularFile = "not a regular file";

#ifndef _WIN32
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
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
    if (!S_ISREG(st.st_mode)) return fail(kNotARegularFile);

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
        if (!fs::is_regular_file(path, ec)) return fail(ec ? Error::from_error_code(ec) : Error(kNotARegularFile));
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
using File = FileDescriptor;
using KeptBits = mode_t;  // the permission bits
#else
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    ~FileHandle() {
        if (valid()) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes now, so that a failing close can be reported.
    bool close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)); }

private:
    HANDLE handle_;
};

using File = FileHandle;
using KeptBits = DWORD;  // the attributes a new file takes over
#endif

// What a save must respect of the file it replaces.
struct ExistingFile {
    bool read_only = false;
    bool has_other_links = false;
    KeptBits kept = 0;
};

#ifndef _WIN32
Result<std::optional<ExistingFile>> inspect(const fs::path& target) {
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return fail(Error::from_errno(errno));
    }
    if (!S_ISREG(st.st_mode)) return fail(kNotARegularFile);
    return ExistingFile{.read_only = (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0,
                        .has_other_links = st.st_nlink > 1,
                        .kept = st.st_mode & 07777};
}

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

Result<File> create_temporary(const fs::path& temp) {
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return fail(Error::from_errno(errno));
    return fd;
}

// Writes the temporary file; on failure it is gone again. The mode is set explicitly because the
// mode given to open is narrowed by the umask; a new file keeps that narrowed one.
Status fill_temporary(File& fd, const fs::path& temp, std::string_view bytes, const std::optional<ExistingFile>& existing) {
    Status written = !existing || ::fchmod(fd.get(), existing->kept) == 0 ? write_all(fd.get(), bytes) : fail(Error::from_errno(errno));
    if (written && (::fsync(fd.get()) != 0 || fd.close() != 0)) written = fail(Error::from_errno(errno));
    if (!written) ::unlink(temp.c_str());
    return written;
}

Status move_over(const fs::path& temp, const fs::path& target, bool /*replaces: rename does both alike*/) {
    if (::rename(temp.c_str(), target.c_str()) == 0) return {};
    const int err = errno;
    ::unlink(temp.c_str());
    return fail(Error::from_errno(err));
}
#else
Error windows_error(DWORD code) { return Error::from_error_code(std::error_code(static_cast<int>(code), std::system_category())); }
Error last_error() { return windows_error(GetLastError()); }

// Archive is not taken over: a changed file is marked for the next backup, as any write marks it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

Result<std::optional<ExistingFile>> inspect(const fs::path& target) {
    // Backup semantics opens a folder too, so that it is refused as what it is.
    const FileHandle file(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return std::nullopt;
        return fail(windows_error(err));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return fail(last_error());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(file.get()) != FILE_TYPE_DISK)
        return fail(kNotARegularFile);
    return ExistingFile{.read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0,
                        .has_other_links = info.nNumberOfLinks > 1,
                        .kept = info.dwFileAttributes & kKeptAttributes};
}

Status write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail(last_error());
        if (written == 0) return fail(Error::from_errno(EIO));  // a write that takes nothing would loop forever
        bytes.remove_prefix(written);
    }
    return {};
}

// As on POSIX, the file is cut only after the new content has arrived.
Status write_in_place(const fs::path& target, std::string_view bytes) {
    FileHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) return fail(last_error());
    KELTO_CHECK(write_all(file.get(), bytes));
    if (!SetEndOfFile(file.get()) || !FlushFileBuffers(file.get()) || !file.close()) return fail(last_error());
    return {};
}

// Windows' messages name no file, so the error does.
Result<File> create_temporary(const fs::path& temp) {
    FileHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(last_error().context("failed to write " + path_display(temp)));
    return file;
}

// The archive mark is what a new file gets anyway; zero would leave every attribute as it was.
Status set_attributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO info{};  // times left at zero stay as they are
    info.FileAttributes = attributes | FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info)) return fail(last_error());
    return {};
}

// Writes the temporary file with the attributes kept; on failure it is gone again.
Status fill_temporary(File& file, const fs::path& temp, std::string_view bytes, const std::optional<ExistingFile>& existing) {
    Status written = existing ? set_attributes(file.get(), existing->kept) : Status{};
    if (written) written = write_all(file.get(), bytes);
    if (written && !FlushFileBuffers(file.get())) written = fail(last_error());
    if (!file.close() && written) written = fail(last_error());
    if (!written) DeleteFileW(temp.c_str());
    return written;
}

Status discard(const fs::path& temp, Error error) {
    DeleteFileW(temp.c_str());
    return fail(std::move(error));
}

// ReplaceFileW also keeps the old file's access rights and creation time; a new file is moved.
Status move_over(const fs::path& temp, const fs::path& target, bool replaces) {
    if (replaces) {
        if (ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) return {};
        // Only this failure leaves the old file removed; the move below puts the new one in its place.
        if (GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT) return discard(temp, last_error());
    }
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return discard(temp, last_error());
}
#endif

}  // namespace

Status write_file_atomically(const fs::path& requested, std::string_view bytes) {
    const fs::path target = resolve_link_target(requested);
    const std::optional<ExistingFile> existing = KELTO_TRY(inspect(target));
    if (existing) {
        // Checked here because a rename would replace the file whatever its permissions say.
        if (existing->read_only) return fail(Error::from_errno(EACCES));
        // A rename would leave the other links with the old content.
        if (existing->has_other_links) return write_in_place(target, bytes);
    }
    fs::path temp = target;
    temp += temporary_suffix();
    Result<File> file = create_temporary(temp);
    if (!file) {
        // A folder that takes no new file may still hold a file that can be written.
        if (existing) return write_in_place(target, bytes);
        return fail(std::move(file).error());
    }
    KELTO_CHECK(fill_temporary(*file, temp, bytes, existing));
    return move_over(temp, target, existing.has_value());
}

}  // namespace kelto

#include "kelto-platform/files.hpp"

#include "kelto-platform/paths.hpp"

#include <cerrno>
#include <fstream>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace kelto {
namespace fs = std::filesystem;

Result<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(Error::from_errno(errno ? errno : ENOENT));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(Error::from_errno(errno ? errno : EIO));
    return bytes;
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

}  // namespace

Status write_file_atomically(const fs::path& requested, std::string_view bytes) {
    const fs::path target = resolve_link_target(requested);
    fs::path temp = target;
    temp += temporary_suffix();

#ifndef _WIN32
    int mode = 0644;
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return fail(Error::from_errno(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            const int err = n < 0 ? errno : EIO;  // a write that takes nothing would loop forever
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(Error::from_errno(err));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(Error::from_errno(err));
    }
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

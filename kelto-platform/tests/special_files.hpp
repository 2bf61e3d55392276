#pragma once
// Files that are not regular files, for the tests of what must never be read from or replaced
// (POSIX only).

#include <filesystem>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kelto::testing {

inline bool make_fifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// A character device of the test's own with the numbers of /dev/null; false where the test may
// not make one (only root may).
inline bool make_null_device(const std::filesystem::path& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

// The type bits of the node itself (a link is not followed); 0 when there is none.
inline mode_t node_type(const std::filesystem::path& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

}  // namespace kelto::testing

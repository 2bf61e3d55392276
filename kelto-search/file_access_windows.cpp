#include "kelto-search/file_access.hpp"

#include "kelto-platform/wtf8.hpp"

#include <algorithm>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kelto {
namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A regular file is a file on a disk that is no folder; a console or a pipe is of another type.
bool is_regular(HANDLE handle, FILE_STANDARD_INFO& info) {
    return GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) && !info.Directory;
}

}  // namespace

// Handles have no per-thread table to move to.
void use_own_descriptor_table() {}

FileKind followed_file_kind(const std::string& path) {
    // Opening for attributes only follows links; the backup flag lets folders open too.
    const HANDLE handle = CreateFileW(wide_from_wtf8(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileKind::Missing;
    FILE_STANDARD_INFO info;
    const FileKind kind = is_regular(handle, info) ? FileKind::Regular : FileKind::Other;
    CloseHandle(handle);
    return kind;
}

ReadableFile::~ReadableFile() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

bool ReadableFile::open(const std::string& path, std::size_t max_size) {
    const HANDLE handle = CreateFileW(wide_from_wtf8(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    handle_ = handle;
    FILE_STANDARD_INFO info;
    if (!is_regular(handle, info) || info.EndOfFile.QuadPart < 0) return false;
    size_ = static_cast<std::size_t>(info.EndOfFile.QuadPart);
    return static_cast<unsigned long long>(info.EndOfFile.QuadPart) <= max_size;
}

std::ptrdiff_t ReadableFile::read(char* out, std::size_t size) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    if (!ReadFile(static_cast<HANDLE>(handle_), out, wanted, &got, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(got);
}

bool ReadableFile::rewind() {
    return SetFilePointerEx(static_cast<HANDLE>(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
}

}  // namespace kelto

#include "kelto-search/directory_listing.hpp"

#include "kelto-search/walked_path.hpp"
#include "kelto-platform/windows_links.hpp"
#include "kelto-platform/wtf8.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kelto {
namespace {

EntryType type_of_entry(const WIN32_FIND_DATAW& entry) {
    const DWORD attributes = entry.dwFileAttributes;
    if (is_link_entry(entry)) return EntryType::Symlink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryType::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryType::Other;
    return EntryType::File;
}

}  // namespace

bool DirectoryListing::read(const std::string& dir) {
    names_.clear();
    entries_.clear();
    std::wstring pattern = wide_from_wtf8(dir);
    if (!ends_with_separator(dir)) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    // The basic form skips the short 8.3 names; the large fetch asks for bigger batches.
    const HANDLE handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    // Only a drive's root can list nothing at all, not even "." and "..".
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    std::string name;
    do {
        name.clear();
        append_wtf8(name, entry.cFileName);
        if (!is_self_or_parent(name)) add(name, type_of_entry(entry));
    } while (FindNextFileW(handle, &entry));
    FindClose(handle);
    return true;
}

}  // namespace kelto

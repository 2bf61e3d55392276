/*
 * Fills a listing from a POSIX directory stream, taking each type from the entry itself where
 * possible to save a system call per name.
 */
#include "kelto-search/directory_listing.hpp"

#include <dirent.h>
#include <sys/stat.h>

namespace kelto {
namespace {

EntryType type_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryType::Directory;
    if (S_ISREG(mode)) return EntryType::File;
    if (S_ISLNK(mode)) return EntryType::Symlink;
    return EntryType::Other;
}

EntryType type_of_entry(const std::string& dir, const dirent& entry) {
    switch (entry.d_type) {
    case DT_DIR: return EntryType::Directory;
    case DT_REG: return EntryType::File;
    case DT_LNK: return EntryType::Symlink;
    // Some file systems do not report types; only these entries pay for the `lstat` below.
    case DT_UNKNOWN: break;
    default: return EntryType::Other;
    }
    std::string path = dir;
    if (!path.ends_with('/')) path += '/';
    path += entry.d_name;
    struct stat info;
    // An entry removed since it was listed fails here and stays in the listing as `Other`.
    if (lstat(path.c_str(), &info) != 0) return EntryType::Other;
    return type_of_mode(info.st_mode);
}

}  // namespace

bool DirectoryListing::read(const std::string& dir) {
    // Clearing first lets one object be reused, and leaves it empty when the open fails.
    names_.clear();
    entries_.clear();
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) return false;
    while (const dirent* entry = readdir(handle))
        if (!is_self_or_parent(entry->d_name)) add(entry->d_name, type_of_entry(dir, *entry));
    closedir(handle);
    return true;
}

}  // namespace kelto

#pragma once
// Windows only: what a directory listing's own attributes say about links.

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kelto {

// A name surrogate (a symbolic link, a junction) is a link: never a folder, never followed. Other
// reparse points (placeholders of cloud files, deduplicated files) stand for their own content.
inline bool is_link_entry(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(entry.dwReserved0);
}

}  // namespace kelto
#endif

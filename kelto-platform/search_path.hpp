#pragma once
// The program search path ("PATH"): the one reader behind every lookup of a program by bare
// name, so that a program found by one lookup is the one that another starts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

// The folders of a search path, in order, empty entries kept. On Windows entries are separated by
// ";" and a double-quoted region may hold ";", the quotes being dropped
// ("\"C:\\Program Files\\PowerShell\\7\";C:\\Windows" is two folders); elsewhere by ":".
std::vector<std::filesystem::path> split_search_path(std::string_view search_path);

// This process's "PATH" (read as UTF-16 on Windows, so that every name survives); empty when unset.
std::string search_path_variable();

// The first "folder/name" of this process's "PATH" that names a file, not a folder. An empty
// entry stands for the current folder where POSIX starts programs that way; on Windows the
// current folder is never tried, so a stray "git.exe" in a workspace cannot be picked.
std::optional<std::filesystem::path> find_on_search_path(std::string_view name);

}  // namespace kelto

#pragma once
// Workspace content search: the lines of the workspace's text files that hold a query.

#include "kelto-config/workspace.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct SearchHit {
    std::string root_name;                // the workspace folder's display name
    std::filesystem::path path;           // as the walker reports it
    std::filesystem::path relative_path;  // below the workspace folder, native separators
    std::string preview;                  // the trimmed line, cut to 160 characters and "…"
    std::uint64_t line = 0;               // 1-based
};

// Walks each folder with the workspace walker and returns the lines that hold the trimmed query
// (ASCII letters compared without case unless `case_sensitive`), in folder, walk and line order,
// one hit per line, at most `max_results`. Regular files over 2,097,152 bytes, files with a NUL in
// their first 2,048 bytes and files that are not valid UTF-8 are skipped; so is anything that
// cannot be read. Folders are listed and files searched on several threads; the result is exactly
// that of one sequential walk that stops at the last hit. Never fails; a stop request ends the
// walk early with the hits found so far.
std::vector<SearchHit> search_in_workspace(std::span<const WorkspaceFolder> folders, std::string_view query,
                                           bool case_sensitive, bool show_ignored, std::size_t max_results,
                                           std::stop_token stop = {});

}  // namespace kelto

#pragma once
// The content search's engine: the workspace walk and the searching of its files, both spread
// over threads, with the results taken back strictly in walk order.

#include "kelto-config/workspace.hpp"
#include "kelto-search/file_searcher.hpp"

#include <cstddef>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct WalkedLine {
    std::size_t folder;           // the index of the workspace folder searched
    std::string path;             // the walk's text of the file's path
    std::size_t relative_offset;  // where the part of `path` below the workspace folder starts
    LineHit hit;
};

// The lines that hold `query` (already trimmed; see FileSearcher) in the files of each folder's
// workspace walk, in folder, walk and line order, at most `max_results`: exactly what one
// sequential walk finds. Folders are listed and files searched on `workers` threads besides the
// caller, ahead of the order in which the results are taken; everything stops once the first
// `max_results` are known, or on a stop request, with the lines taken so far. Never fails.
std::vector<WalkedLine> search_in_walk_order(std::span<const WorkspaceFolder> folders, std::string_view query,
                                             bool case_sensitive, bool show_ignored, std::size_t max_results,
                                             std::size_t workers, std::stop_token stop = {});

}  // namespace kelto

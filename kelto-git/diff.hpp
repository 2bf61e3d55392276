#pragma once
// One file's diff cut into hunks, each with a patch that stages or unstages that hunk alone.

#include "kelto-platform/error.hpp"
#include "kelto-platform/process.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelto {

struct DiffHunk {
    std::string header;  // the "@@ " line, for display
    std::string body;    // the lines after it joined with "\n", for display
    // File-header lines, the "@@ " line and the hunk's lines, each followed by "\n", byte for
    // byte as git wrote them ("\r" and bytes that are not UTF-8 included), so that it applies.
    std::string patch;
    std::size_t index = 0;
    std::uint32_t old_start = 0;
    std::uint32_t old_count = 0;
    std::uint32_t new_start = 0;
    std::uint32_t new_count = 0;
};

struct FileDiff {
    std::string path;  // as the caller passed it
    std::string text;  // the whole diff, as UTF-8 for display
    std::vector<DiffHunk> hunks;
    bool staged = false;
};

// The staged diff (index against HEAD) or the working-tree diff; an untracked path on the
// working-tree side gets the synthetic new-file diff.
Result<FileDiff> read_file_diff(const std::filesystem::path& repo, const std::string& path, bool staged, bool untracked,
                                const RunControl& control = {});

// The new-file diff of an untracked path: its exact bytes and mode (a link's own text, mode
// 120000), or a "Binary files" stanza for a file that is not valid UTF-8 text or larger than
// 10 MiB. A folder (a nested repository) or a FIFO fails: "failed to read untracked file {}".
Result<std::string> untracked_file_diff(const std::filesystem::path& repo, const std::string& path);

// The whole patch of one commit against its first parent, for display.
Result<std::string> read_commit_diff(const std::filesystem::path& repo, const std::string& short_sha,
                                     const RunControl& control = {});

std::vector<DiffHunk> parse_diff_hunks(std::string_view text);

DiffHunk make_diff_hunk(const std::vector<std::string_view>& file_header, std::string_view at_line, std::uint32_t old_start,
                        std::uint32_t old_count, std::uint32_t new_start, std::uint32_t new_count,
                        const std::vector<std::string_view>& lines, std::size_t index);

// "12,5" gives (12, 5); "12" gives (12, 1); a part that does not read gives 0.
std::pair<std::uint32_t, std::uint32_t> parse_hunk_range(std::string_view text);

}  // namespace kelto

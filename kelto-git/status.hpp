#pragma once
// What the source-control panel shows of one repository, and how git's output becomes it.

#include "kelto-platform/error.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/utf8.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

enum class ChangeKind : std::uint8_t { Modified, Added, Deleted, Renamed, Untracked, Conflicted };

// "M", "A", "D", "R", "?" or "!".
char change_kind_letter(ChangeKind kind);

struct FileChange {
    // Repository-relative, "/"-separated, byte for byte as git printed it: a name that is not
    // valid UTF-8 (legal on Linux) keeps its real bytes, so that the operations reach the file.
    std::string path;
    ChangeKind kind;

    // The path as text for labels and messages, with U+FFFD for bytes that are not UTF-8.
    std::string display_path() const { return to_valid_utf8(path); }

    bool operator==(const FileChange&) const = default;
};

struct BranchInfo {
    std::string name;
    bool is_current = false;

    bool operator==(const BranchInfo&) const = default;
};

struct CommitInfo {
    std::string short_sha;
    std::string subject;
    std::string author;
    std::int64_t timestamp = 0;  // committer time, Unix seconds
    bool is_merge = false;

    bool operator==(const CommitInfo&) const = default;
};

struct RepoStatus {
    std::string name;
    std::filesystem::path path;
    std::string branch;
    std::uint64_t ahead = 0;
    std::uint64_t behind = 0;
    std::uint64_t staged_count = 0;
    std::uint64_t unstaged_count = 0;
    std::vector<FileChange> staged;
    std::vector<FileChange> unstaged;
    std::vector<BranchInfo> branches;  // the current one first, then by name
    std::vector<CommitInfo> commits;   // newest first, at most 15

    RepoStatus clone() const { return *this; }
};

// Reads branch, upstream distance, changes, local branches and the 15 latest commits. Only a
// failing status command is an error; the other reads leave their part empty when they fail.
Result<RepoStatus> read_repo_status(const std::filesystem::path& repo, const RunControl& control = {});

// The last component of the path when it is a plain name and valid Unicode, else "repo".
std::string repo_display_name(const std::filesystem::path& repo);

// The placeholder of a repository that cannot be inspected: branch "error", nothing else.
RepoStatus unreadable_repo_status(const std::filesystem::path& repo);

// One parsed "status --porcelain=v2 --branch -z" output, as git's bytes.
struct ParsedStatus {
    std::optional<std::string> branch_head;  // "(detached)" for a detached HEAD
    std::uint64_t ahead = 0;
    std::uint64_t behind = 0;
    std::vector<FileChange> staged;    // sorted by path bytes
    std::vector<FileChange> unstaged;  // sorted by path bytes
};
ParsedStatus parse_status(std::string_view output);

// Appends the path to the staged list for a kind in X, to the unstaged list for a kind in Y.
void classify_status_entry(std::string_view xy, std::string_view path, std::vector<FileChange>& staged,
                           std::vector<FileChange>& unstaged);

// Output of "for-each-ref --format=%(HEAD)<tab>%(refname:lstrip=2) refs/heads".
std::vector<BranchInfo> parse_branches(std::string_view output);

// Output of "log -n15 --format=%h<tab>%s<tab>%an<tab>%ct<tab>%P".
std::vector<CommitInfo> parse_commits(std::string_view output);

}  // namespace kelto

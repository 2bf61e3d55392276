/*
 * Turns the output of git's status, for-each-ref and log commands into the lists a RepoStatus is
 * filled from. Nothing here runs git or reports an error: entries that lack their path, name or
 * hash are skipped, and unreadable numbers become 0. parse_status walks NUL-ended records, passes
 * ordinary and renamed entries through classify_status_entry, adds conflicted and untracked ones
 * directly, and sorts both lists at the end. Branches and commits are read from lines of
 * tab-separated fields instead.
 */
#include "kelto-git/status.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>
#include <charconv>

namespace kelto {
namespace {

using text::split_fields;
using text::trim;

// A type change counts as Modified and a copy as Renamed. Other letters, among them the "." git
// prints for an unchanged side, give no kind and so no list entry.
std::optional<ChangeKind> kind_of_letter(char letter) {
    switch (letter) {
        case 'M':
        case 'T': return ChangeKind::Modified;
        case 'A': return ChangeKind::Added;
        case 'D': return ChangeKind::Deleted;
        case 'R':
        case 'C': return ChangeKind::Renamed;
        default: return std::nullopt;
    }
}

std::uint64_t count_or_zero(std::string_view word) { return text::parse_unsigned(word).value_or(0); }

// "+2 -1" gives ahead 2 and behind 1. Without an upstream git prints no such record, and both keep
// their 0.
void read_ahead_behind(std::string_view rest, ParsedStatus& status) {
    for (const std::string_view word : text::split_whitespace(rest)) {
        if (word.starts_with('+')) status.ahead = count_or_zero(word.substr(1));
        else if (word.starts_with('-')) status.behind = count_or_zero(word.substr(1));
    }
}

// Compares bytes, not letters of a locale, so "Z" comes before "a". Entries with equal paths keep
// git's order.
void sort_by_path(std::vector<FileChange>& changes) {
    std::stable_sort(changes.begin(), changes.end(), [](const FileChange& a, const FileChange& b) { return a.path < b.path; });
}

// A signed decimal with an optional sign, else 0.
std::int64_t parse_timestamp(std::string_view text) {
    // from_chars accepts a minus but no plus, so one plus is removed by hand: "+5" is 5, while
    // "++5" and "+-5" are 0.
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+') || (plus && text.starts_with('-'))) return 0;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12x" is 0 and not 12; a value out of range is 0 too.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

}  // namespace

char change_kind_letter(ChangeKind kind) {
    // Indexed by the enum's value, so the letters must keep the order of ChangeKind: Untracked is
    // 4 and gives "?".
    static constexpr char kLetters[] = "MADR?!";
    return kLetters[static_cast<std::size_t>(kind)];
}

void classify_status_entry(std::string_view xy, std::string_view path, std::vector<FileChange>& staged,
                           std::vector<FileChange>& unstaged) {
    // A missing letter counts as unchanged. "MM" puts the path in both lists, ".M" only in the
    // unstaged one.
    const char x = xy.size() > 0 ? xy[0] : '.';
    const char y = xy.size() > 1 ? xy[1] : '.';
    if (const auto kind = kind_of_letter(x)) staged.push_back({std::string(path), *kind});
    if (const auto kind = kind_of_letter(y)) unstaged.push_back({std::string(path), *kind});
}

// Records end at NUL. Paths are taken exactly as git wrote them: with -z git neither quotes nor
// escapes them, so blanks at the ends, quotes and backslashes are all part of the name.
ParsedStatus parse_status(std::string_view output) {
    ParsedStatus status;
    bool skip_next = false;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\0', start);
        // A last record without its NUL still counts; start then lies past the end, which stops
        // the loop.
        if (end == std::string_view::npos) end = output.size();
        const std::string_view record = output.substr(start, end - start);
        start = end + 1;
        if (skip_next) {  // the original path that follows a rename or copy record
            skip_next = false;
            continue;
        }
        if (record.starts_with("# branch.head ")) {
            // Unlike the paths, the branch name is trimmed and made valid UTF-8.
            status.branch_head = to_valid_utf8(trim(record.substr(14)));
        } else if (record.starts_with("# branch.ab ")) {
            read_ahead_behind(record.substr(12), status);
        } else if (record.starts_with("1 ")) {
            // Eight fields come before the path, so the limit of 9 keeps a name such as "a b.txt"
            // whole in the last field.
            const auto fields = split_fields(record, ' ', 9);
            if (fields.size() == 9 && !fields[8].empty()) classify_status_entry(fields[1], fields[8], status.staged, status.unstaged);
        } else if (record.starts_with("2 ")) {
            // Set before the fields are checked: even when this record is dropped, its original
            // path follows and must not be read as a record. A score field before the path makes
            // the limit 10 here.
            skip_next = true;
            const auto fields = split_fields(record, ' ', 10);
            if (fields.size() == 10 && !fields[9].empty()) classify_status_entry(fields[1], fields[9], status.staged, status.unstaged);
        } else if (record.starts_with("u ")) {
            // Unmerged records carry modes and hashes for three stages, hence 11 fields. Whatever
            // their two letters say, they are listed once, as unstaged.
            const auto fields = split_fields(record, ' ', 11);
            if (fields.size() == 11 && !fields[10].empty()) status.unstaged.push_back({std::string(fields[10]), ChangeKind::Conflicted});
        } else if (record.starts_with("? ")) {
            if (record.size() > 2) status.unstaged.push_back({std::string(record.substr(2)), ChangeKind::Untracked});
        }
    }
    sort_by_path(status.staged);
    sort_by_path(status.unstaged);
    return status;
}

std::vector<BranchInfo> parse_branches(std::string_view output) {
    std::vector<BranchInfo> branches;
    for (const std::string_view line : text::split_lines(output)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(tab + 1));
        if (name.empty()) continue;
        // The first field is "*" for the checked-out branch and a blank for the others.
        branches.push_back({std::string(name), trim(line.substr(0, tab)) == "*"});
    }
    // With "dev" and a current "main" the order is "main", "dev", although "dev" sorts first by
    // name.
    std::stable_sort(branches.begin(), branches.end(), [](const BranchInfo& a, const BranchInfo& b) {
        if (a.is_current != b.is_current) return a.is_current;
        return a.name < b.name;
    });
    return branches;
}

std::vector<CommitInfo> parse_commits(std::string_view output) {
    std::vector<CommitInfo> commits;
    for (const std::string_view line : text::split_lines(output)) {
        const auto fields = split_fields(line, '\t', 5);
        const std::string_view sha = trim(fields[0]);
        if (sha.empty()) continue;
        CommitInfo commit;
        commit.short_sha = std::string(sha);
        commit.subject = fields.size() > 1 ? std::string(fields[1]) : std::string();
        // "Unknown" stands in only when the field is absent; an author that is present but empty
        // stays empty.
        commit.author = fields.size() > 2 ? std::string(fields[2]) : std::string("Unknown");
        commit.timestamp = parse_timestamp(trim(fields.size() > 3 ? fields[3] : std::string_view("0")));
        // The last field lists the parent hashes: none for a root commit, one for an ordinary
        // commit, two or more for a merge.
        commit.is_merge = fields.size() > 4 && text::split_whitespace(fields[4]).size() > 1;
        commits.push_back(std::move(commit));
    }
    return commits;
}

}  // namespace kelto

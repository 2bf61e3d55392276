/*
 * Turns unified or git diff text into file patches and flattens those into display rows. Parser
 * walks the lines once with a cursor, and its flags record whether it is inside a file header, has
 * seen the marker lines or is passing over binary data. Hunk bodies are consumed by the counts in
 * their header, so content that resembles a header is not mistaken for one. One malformed hunk
 * rejects the whole text. unified_rows() lists lines in patch order, while split_rows() pairs
 * removed lines with added ones.
 */
#include "kelto-text/diff_model.hpp"

#include <array>
#include <charconv>

namespace kelto {

namespace {

constexpr std::string_view kNoNewline = "\\ No newline at end of file";

// The views point into text, which must outlive them. A final newline adds no empty line: "a\n"
// gives one line, "a\n\n" gives two. One trailing carriage return is dropped, so diffs with CRLF
// endings parse alike.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

// Git writes unusual paths C-quoted: "a/t\303\251st".
std::string unquote(std::string_view path) {
    if (path.size() < 2 || !path.starts_with('"') || !path.ends_with('"')) {
        return std::string(path);
    }
    path = path.substr(1, path.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (path[i] != '\\' || i + 1 == path.size()) {
            out += path[i];
            continue;
        }
        char c = path[++i];
        if (c >= '0' && c <= '7' && i + 2 < path.size()) {
            // Three octal digits make one byte: \303 is 3 * 64 + 0 * 8 + 3 = 195, or 0xc3.
            out += static_cast<char>(((c - '0') << 6) | ((path[i + 1] - '0') << 3) | (path[i + 2] - '0'));
            i += 2;
        } else {
            constexpr std::string_view kFrom = "ntr\"\\abfv";
            constexpr std::string_view kTo = "\n\t\r\"\\\a\b\f\v";
            std::size_t k = kFrom.find(c);
            // kFrom and kTo match by position; an unlisted character stands for itself.
            out += k == std::string_view::npos ? c : kTo[k];
        }
    }
    return out;
}

// The path of a "--- " or "+++ " line: no "a/" or "b/" prefix, no timestamp, "" for /dev/null.
std::string marker_path(std::string_view rest) {
    if (!rest.starts_with('"')) {
        rest = rest.substr(0, rest.find('\t'));
    }
    std::string path = unquote(rest);
    if (path == "/dev/null") {
        return {};
    }
    if (path.starts_with("a/") || path.starts_with("b/")) {
        path.erase(0, 2);
    }
    return path;
}

// The paths of "diff --git a/x b/y", used when no "---"/"+++" lines follow (binary, mode-only).
void git_header_paths(std::string_view rest, FilePatch& patch) {
    // "a/X b/X" is 2 * |X| + 5 bytes: with equal names the split is in the middle, spaces or not.
    const bool equal_names = rest.size() >= 5 && rest.size() % 2 == 1 &&
                             rest.substr(2, rest.size() / 2 - 2) == rest.substr(rest.size() / 2 + 3);
    std::size_t split = std::string_view::npos;
    if (equal_names) {
        // For "a/x b/x" the size is 7, so the split is at 3, the space. The minimum length of 5
        // keeps both substr calls above in range.
        split = rest.size() / 2;
    } else {
        // Different names, as in a rename: the first " b/" is taken, and rename or copy lines that
        // follow replace the paths.
        split = rest.find(" b/");
    }
    if (split == std::string_view::npos) {
        return;
    }
    patch.old_path = marker_path(rest.substr(0, split));
    patch.new_path = marker_path(rest.substr(split + 1));
}

// The number must fill the whole text: signs, trailing characters, an empty text and values beyond
// 32 bits all fail.
bool parse_number(std::string_view text, std::uint32_t& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// "a,b" or "a" (count 1).
bool parse_range(std::string_view text, std::uint32_t& start, std::uint32_t& count) {
    std::size_t comma = text.find(',');
    count = 1;
    return parse_number(text.substr(0, comma), start) &&
           (comma == std::string_view::npos || parse_number(text.substr(comma + 1), count));
}

// In "@@ -1,2 +3,4 @@ f" space is 7 and close is 12, so the ranges are the 3 characters from 4 and
// the 3 from 9. Text after the closing marker is kept in header only.
std::optional<PatchHunk> parse_hunk_header(std::string_view line) {
    if (!line.starts_with("@@ -")) {
        return std::nullopt;
    }
    std::size_t space = line.find(' ', 4);
    if (space == std::string_view::npos || line.substr(space, 2) != " +") {
        return std::nullopt;
    }
    std::size_t close = line.find(" @@", space + 2);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    PatchHunk hunk;
    hunk.header = std::string(line);
    if (!parse_range(line.substr(4, space - 4), hunk.old_start, hunk.old_count) ||
        !parse_range(line.substr(space + 2, close - space - 2), hunk.new_start, hunk.new_count)) {
        return std::nullopt;
    }
    return hunk;
}

bool is_extended_header(std::string_view line) {
    constexpr std::array kHeaders = {"old mode ",    "new mode ",     "deleted file mode ", "new file mode ",
                                     "similarity index ", "dissimilarity index ", "rename from ", "rename to ",
                                     "copy from ",   "copy to "};
    for (std::string_view header : kHeaders) {
        if (line.starts_with(header)) {
            return true;
        }
    }
    return false;
}

// Each step() either moves at_ forward or fails, so run() ends. lines_ holds views into the
// caller's text, so a Parser must not outlive it; the patches own copies.
class Parser {
public:
    explicit Parser(std::string_view text) : lines_(split_lines(text)) {}

    std::optional<std::vector<FilePatch>> run() {
        while (at_ < lines_.size()) {
            if (!step()) {
                return std::nullopt;
            }
        }
        if (patches_.empty()) {
            return std::nullopt;
        }
        // Moves the result out of the member, so run() is good for one call.
        return std::move(patches_);
    }

private:
    bool step() {
        std::string_view line = lines_[at_];
        // Tested before the binary check, because this line is the only one that ends the skipping
        // of binary data.
        if (line.starts_with("diff --git ")) {
            patches_.emplace_back();
            git_header_paths(line.substr(11), patches_.back());
            in_header_ = true;
            skipping_binary_ = false;
            saw_markers_ = false;
            ++at_;
            return true;
        }
        if (skipping_binary_) {
            ++at_;
            return true;
        }
        // Both marker lines are required, so a lone "--- " line between patches starts nothing.
        if (line.starts_with("--- ") && at_ + 1 < lines_.size() && lines_[at_ + 1].starts_with("+++ ")) {
            // Git's header has already added the patch that its first marker pair describes. After
            // a hunk, or after an earlier marker pair, the markers belong to a new file.
            if (!in_header_ || saw_markers_) {
                patches_.emplace_back();  // a plain unified diff without git's header
            }
            FilePatch& patch = patches_.back();
            patch.old_path = marker_path(line.substr(4));
            patch.new_path = marker_path(lines_[at_ + 1].substr(4));
            in_header_ = true;
            saw_markers_ = true;
            at_ += 2;
            return true;
        }
        if (line.starts_with("@@")) {
            // Later hunks join the same patch; a hunk before any file makes the parse fail.
            return !patches_.empty() && read_hunk();
        }
        if (in_header_ && !patches_.empty()) {
            header_line(line, patches_.back());
        }
        ++at_;  // anything else lies between patches: commit text, blank lines
        return true;
    }

    void header_line(std::string_view line, FilePatch& patch) {
        if (is_extended_header(line)) {
            patch.notes.emplace_back(line);
            // Rename and copy lines carry bare paths, so they go through unquote() and not
            // marker_path(), which would strip a real leading a/ folder.
            if (line.starts_with("rename from ") || line.starts_with("copy from ")) {
                patch.old_path = unquote(line.substr(line.find(" from ") + 6));
            } else if (line.starts_with("rename to ") || line.starts_with("copy to ")) {
                patch.new_path = unquote(line.substr(line.find(" to ") + 4));
            } else if (line.starts_with("new file mode ") && !saw_markers_) {
                // The git header names both sides even for a new file, so the missing side is
                // emptied here. Once markers were seen, /dev/null has already done that.
                patch.old_path.clear();
            } else if (line.starts_with("deleted file mode ") && !saw_markers_) {
                patch.new_path.clear();
            }
        } else if (line.starts_with("Binary files ")) {
            patch.binary = true;
            patch.notes.emplace_back(line);
        } else if (line == "GIT binary patch") {
            patch.binary = true;
            patch.notes.emplace_back("Binary files differ");
            // The encoded data that follows is passed over up to the next "diff --git" line.
            skipping_binary_ = true;
        }
    }

    bool read_hunk() {
        auto hunk = parse_hunk_header(lines_[at_]);
        if (!hunk) {
            return false;
        }
        ++at_;
        std::uint32_t old_left = hunk->old_count;
        std::uint32_t new_left = hunk->new_count;
        std::uint32_t old_line = hunk->old_start;
        std::uint32_t new_line = hunk->new_start;
        // The counts, not the look of a line, end the hunk: a removed "-- x" reads "--- x" and is
        // still content. The last condition takes in a no-newline marker that follows after both
        // counts have reached 0.
        while (old_left > 0 || new_left > 0 || (at_ < lines_.size() && lines_[at_].starts_with('\\'))) {
            if (at_ >= lines_.size()) {
                return false;  // cut short
            }
            std::string_view line = lines_[at_++];
            // A wholly empty line is taken as an empty context line whose leading space was lost.
            char prefix = line.empty() ? ' ' : line.front();
            std::string text(line.empty() ? line : line.substr(1));
            if (prefix == '\\') {
                // The marker belongs to the line before it; with none before, it is ignored.
                if (!hunk->lines.empty()) {
                    hunk->lines.back().no_newline = true;
                }
            } else if (prefix == ' ' && old_left > 0 && new_left > 0) {
                hunk->lines.push_back({PatchLineKind::Context, std::move(text), old_line++, new_line++});
                --old_left;
                --new_left;
            } else if (prefix == '-' && old_left > 0) {
                hunk->lines.push_back({PatchLineKind::Removed, std::move(text), old_line++, 0});
                --old_left;
            } else if (prefix == '+' && new_left > 0) {
                hunk->lines.push_back({PatchLineKind::Added, std::move(text), 0, new_line++});
                --new_left;
            } else {
                // Either an unknown prefix or more lines for a side than the header announced.
                return false;
            }
        }
        patches_.back().hunks.push_back(std::move(*hunk));
        // Ends the header, so loose lines that follow are ignored and the next marker pair opens a
        // new patch.
        in_header_ = false;
        return true;
    }

    std::vector<std::string_view> lines_;
    std::size_t at_ = 0;
    std::vector<FilePatch> patches_;
    bool in_header_ = false;
    bool saw_markers_ = false;
    bool skipping_binary_ = false;
};

DiffCell old_cell(const PatchLine& line) { return {line.old_line, line.text}; }
DiffCell new_cell(const PatchLine& line) { return {line.new_line, line.text}; }

void push_headers(const FilePatch& patch, std::vector<DiffRow>& rows) {
    rows.push_back({DiffRowKind::File, DiffCell{0, patch_title(patch)}, std::nullopt});
    for (const std::string& note : patch.notes) {
        rows.push_back({DiffRowKind::Note, DiffCell{0, note}, std::nullopt});
    }
}

DiffRow no_newline_row(bool old_side, bool new_side) {
    DiffRow row{DiffRowKind::Note, std::nullopt, std::nullopt};
    // The right cell is used only when the new side alone is concerned.
    if (old_side || !new_side) {
        row.left = DiffCell{0, std::string(kNoNewline)};
    } else {
        row.right = DiffCell{0, std::string(kNoNewline)};
    }
    return row;
}

}  // namespace

std::optional<std::vector<FilePatch>> parse_unified_diff(std::string_view text) { return Parser(text).run(); }

std::vector<FilePatch> patches_from_text(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) {
        return {};
    }
    return parse_unified_diff(text).value_or(std::vector<FilePatch>{});
}

// When one path is empty the other is the title, so new and deleted files show a single name.
std::string patch_title(const FilePatch& patch) {
    if (patch.old_path.empty()) {
        return patch.new_path;
    }
    if (patch.new_path.empty() || patch.new_path == patch.old_path) {
        return patch.old_path;
    }
    return patch.old_path + " \u2192 " + patch.new_path;
}

std::vector<DiffRow> unified_rows(const std::vector<FilePatch>& patches) {
    std::vector<DiffRow> rows;
    for (const FilePatch& patch : patches) {
        push_headers(patch, rows);
        for (const PatchHunk& hunk : patch.hunks) {
            rows.push_back({DiffRowKind::Hunk, DiffCell{0, hunk.header}, std::nullopt});
            for (const PatchLine& line : hunk.lines) {
                switch (line.kind) {
                    case PatchLineKind::Context:
                        rows.push_back({DiffRowKind::Context, old_cell(line), new_cell(line)});
                        break;
                    case PatchLineKind::Removed:
                        rows.push_back({DiffRowKind::Removed, old_cell(line), std::nullopt});
                        break;
                    case PatchLineKind::Added:
                        rows.push_back({DiffRowKind::Added, std::nullopt, new_cell(line)});
                        break;
                }
                if (line.no_newline) {
                    // A context line passes true for both and lands on the left, as a removed line
                    // does; an added line lands on the right.
                    rows.push_back(no_newline_row(line.kind != PatchLineKind::Added, line.kind != PatchLineKind::Removed));
                }
            }
        }
    }
    return rows;
}

std::vector<DiffRow> split_rows(const std::vector<FilePatch>& patches) {
    std::vector<DiffRow> rows;
    for (const FilePatch& patch : patches) {
        push_headers(patch, rows);
        for (const PatchHunk& hunk : patch.hunks) {
            rows.push_back({DiffRowKind::Hunk, DiffCell{0, hunk.header}, std::nullopt});
            const auto& lines = hunk.lines;
            // No increment here: the context branch advances by one, and the run below takes at
            // least one changed line.
            for (std::size_t i = 0; i < lines.size();) {
                if (lines[i].kind == PatchLineKind::Context) {
                    rows.push_back({DiffRowKind::Context, old_cell(lines[i]), new_cell(lines[i])});
                    if (lines[i].no_newline) {
                        rows.push_back(no_newline_row(true, true));
                    }
                    ++i;
                    continue;
                }
                // A run of changed lines: its k-th removed line beside its k-th added line.
                std::vector<const PatchLine*> removed;
                // The pointers refer into patches, which stays unchanged while the rows are built.
                std::vector<const PatchLine*> added;
                bool old_no_newline = false;
                bool new_no_newline = false;
                for (; i < lines.size() && lines[i].kind != PatchLineKind::Context; ++i) {
                    bool is_removed = lines[i].kind == PatchLineKind::Removed;
                    (is_removed ? removed : added).push_back(&lines[i]);
                    (is_removed ? old_no_newline : new_no_newline) |= lines[i].no_newline;
                }
                // With 3 removed lines and 1 added there are 3 rows, the last two without a right
                // cell.
                for (std::size_t k = 0; k < std::max(removed.size(), added.size()); ++k) {
                    DiffRow row{DiffRowKind::Change, std::nullopt, std::nullopt};
                    if (k < removed.size()) {
                        row.left = old_cell(*removed[k]);
                    }
                    if (k < added.size()) {
                        row.right = new_cell(*added[k]);
                    }
                    rows.push_back(std::move(row));
                }
                // These notes wait until the whole run is placed, so that they follow the pairs
                // instead of splitting them.
                if (old_no_newline) {
                    rows.push_back(no_newline_row(true, false));
                }
                if (new_no_newline) {
                    rows.push_back(no_newline_row(false, true));
                }
            }
        }
    }
    return rows;
}

}  // namespace kelto

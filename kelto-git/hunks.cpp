/*
 * Splits a diff into hunks that can each be applied alone. Lines ahead of the first "@@ " line
 * form the file header, and each hunk's patch repeats that header before its own lines.
 * parse_diff_hunks only gathers views into the input, then make_diff_hunk copies them into two
 * strings: the patch with its raw bytes, and the body as valid UTF-8 without carriage returns. The
 * text should cover one file, since a later file's header would join the hunk that is open.
 */
#include "kelto-git/diff.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <limits>
#include <optional>

namespace kelto {
namespace {

std::string_view without_cr(std::string_view line) { return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line; }

// Text that is no number, or one too large for 32 bits, gives 0 rather than a wrapped value:
// "4294967297" becomes 0, not 1.
std::uint32_t read_u32(std::string_view text) {
    const auto value = text::parse_unsigned(text);
    return value && *value <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(*value) : 0;
}

struct OpenHunk {
    // This view and those in lines point into the diff text, which must outlive the open hunk.
    std::string_view at_line;
    std::uint32_t old_start, old_count, new_start, new_count;
    std::vector<std::string_view> lines;
};

OpenHunk open_hunk(std::string_view at_line) {
    OpenHunk hunk{at_line, 0, 0, 0, 0, {}};
    const auto fields = text::split_whitespace(at_line);
    // "@@ -1,2 +3 @@" splits into "@@", "-1,2", "+3" and "@@". With fewer than three words the
    // ranges stay 0, yet the hunk still opens and collects its lines.
    if (fields.size() < 3) return hunk;
    std::string_view old_side = fields[1];
    while (old_side.starts_with('-')) old_side.remove_prefix(1);
    std::string_view new_side = fields[2];
    while (new_side.starts_with('+')) new_side.remove_prefix(1);
    std::tie(hunk.old_start, hunk.old_count) = parse_hunk_range(old_side);
    std::tie(hunk.new_start, hunk.new_count) = parse_hunk_range(new_side);
    return hunk;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> parse_hunk_range(std::string_view text) {
    const std::size_t comma = text.find(',');
    // A range without a comma covers one line: "12" gives {12, 1}, while "12,0" gives {12, 0}.
    if (comma == std::string_view::npos) return {read_u32(text), 1};
    return {read_u32(text.substr(0, comma)), read_u32(text.substr(comma + 1))};
}

DiffHunk make_diff_hunk(const std::vector<std::string_view>& file_header, std::string_view at_line, std::uint32_t old_start,
                        std::uint32_t old_count, std::uint32_t new_start, std::uint32_t new_count,
                        const std::vector<std::string_view>& lines, std::size_t index) {
    DiffHunk hunk;
    hunk.header = to_valid_utf8(without_cr(at_line));
    std::string body;
    // One extra byte per line for its newline, so the reserved size is exact.
    std::size_t patch_size = at_line.size() + 1;
    for (const auto line : file_header) patch_size += line.size() + 1;
    for (const auto line : lines) patch_size += line.size() + 1;
    hunk.patch.reserve(patch_size);
    for (const auto line : file_header) (hunk.patch += line) += '\n';
    (hunk.patch += at_line) += '\n';
    // The lines "-a\r" and "+b" give the body "-a\n+b", with no newline at the end, but add
    // "-a\r\n+b\n" to the patch, because git must match the file's real line ends.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) body += '\n';
        body += without_cr(lines[i]);
        (hunk.patch += lines[i]) += '\n';
    }
    hunk.body = is_valid_utf8(body) ? std::move(body) : to_valid_utf8(body);
    hunk.index = index;
    hunk.old_start = old_start;
    hunk.old_count = old_count;
    hunk.new_start = new_start;
    hunk.new_count = new_count;
    return hunk;
}

std::vector<DiffHunk> parse_diff_hunks(std::string_view text) {
    std::vector<DiffHunk> hunks;
    std::vector<std::string_view> file_header;
    std::optional<OpenHunk> current;
    const auto finish = [&] {
        if (!current) return;
        // The size before the push is the new hunk's index, counted from 0.
        hunks.push_back(make_diff_hunk(file_header, current->at_line, current->old_start, current->old_count, current->new_start,
                                       current->new_count, current->lines, hunks.size()));
        current.reset();
    };
    for (const std::string_view line : text::split_raw_lines(text)) {
        // Lines inside a hunk begin with a space, "+", "-" or a backslash, so file content cannot
        // be mistaken for a new hunk.
        if (line.starts_with("@@ ")) {
            finish();
            current = open_hunk(line);
        } else if (current) {
            current->lines.push_back(line);
        } else {
            file_header.push_back(line);
        }
    }
    // No "@@ " line follows the last hunk to close it.
    finish();
    return hunks;
}

}  // namespace kelto

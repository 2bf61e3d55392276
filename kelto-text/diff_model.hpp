#pragma once
// Unified and git diffs as data: the parser and the rows of the unified and split layouts.
// Plain C++, no Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

enum class PatchLineKind : std::uint8_t { Context, Added, Removed };

struct PatchLine {
    PatchLineKind kind = PatchLineKind::Context;
    std::string text;  // without the prefix character and the line ending
    std::uint32_t old_line = 0;  // 1-based; 0 for an added line
    std::uint32_t new_line = 0;  // 1-based; 0 for a removed line
    bool no_newline = false;     // "\ No newline at end of file" followed it
    friend bool operator==(const PatchLine&, const PatchLine&) = default;
};

struct PatchHunk {
    std::string header;  // the whole "@@ -a,b +c,d @@ ..." line
    std::uint32_t old_start = 0;
    std::uint32_t old_count = 0;
    std::uint32_t new_start = 0;
    std::uint32_t new_count = 0;
    std::vector<PatchLine> lines;
    friend bool operator==(const PatchHunk&, const PatchHunk&) = default;
};

struct FilePatch {
    std::string old_path;  // empty for a new file
    std::string new_path;  // empty for a deleted file
    // Extended header lines as git wrote them: modes, renames, copies, similarity, binary.
    std::vector<std::string> notes;
    bool binary = false;
    std::vector<PatchHunk> hunks;
    friend bool operator==(const FilePatch&, const FilePatch&) = default;
};

// Parses unified diff text, one or many files, with or without git's headers. Nothing when the
// text holds no file patch or a hunk is malformed or cut short.
std::optional<std::vector<FilePatch>> parse_unified_diff(std::string_view text);

// The diff view's content for a text: empty for blank text and for text that does not parse.
std::vector<FilePatch> patches_from_text(std::string_view text);

// The path a file patch is shown under: "old → new" for a rename.
std::string patch_title(const FilePatch& patch);

enum class DiffRowKind : std::uint8_t { File, Note, Hunk, Context, Added, Removed, Change };

// One side of a row: a line of the old or the new file.
struct DiffCell {
    std::uint32_t line = 0;  // 1-based; 0 when the side has no line number
    std::string text;
    friend bool operator==(const DiffCell&, const DiffCell&) = default;
};

// A row of either layout. File and Hunk rows carry their text in `left`; Note rows (extended
// headers, "\ No newline at end of file") in the side they concern, `left` when both. Unified rows fill
// `left` for removed lines, `right` for added lines and both for context. Split Change rows put
// the k-th removed line of a run in `left` beside its k-th added line in `right`; a side without
// a partner is empty.
struct DiffRow {
    DiffRowKind kind = DiffRowKind::Context;
    std::optional<DiffCell> left;
    std::optional<DiffCell> right;
    friend bool operator==(const DiffRow&, const DiffRow&) = default;
};

std::vector<DiffRow> unified_rows(const std::vector<FilePatch>& patches);
std::vector<DiffRow> split_rows(const std::vector<FilePatch>& patches);

}  // namespace kelto

// Diff parser and both row layouts on arbitrary text: no throw, no crash, and every hunk line
// becomes exactly one row of the unified layout.
#include "kelto-text/diff_model.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto patches = kelto::patches_from_text(text);
    std::size_t lines = 0;
    for (const auto& patch : patches) {
        for (const auto& hunk : patch.hunks) lines += hunk.lines.size();
    }
    std::size_t line_rows = 0;
    for (const auto& row : kelto::unified_rows(patches)) {
        const bool line = row.kind == kelto::DiffRowKind::Context || row.kind == kelto::DiffRowKind::Added ||
                          row.kind == kelto::DiffRowKind::Removed;
        line_rows += line ? 1 : 0;
    }
    if (line_rows != lines) std::abort();
    (void)kelto::split_rows(patches);
    return 0;
}

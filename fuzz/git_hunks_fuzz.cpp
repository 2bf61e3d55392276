// Hunk parser on arbitrary diff text: no crash, and every patch holds its hunk's lines exactly.
#include "kelto-git/diff.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto hunks = kelto::parse_diff_hunks(text);
    std::size_t patch_bytes_from_text = 0;
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        const auto& hunk = hunks[i];
        if (hunk.index != i || !hunk.header.starts_with("@@ ") || hunk.patch.empty() || hunk.patch.back() != '\n') std::abort();
        const std::size_t at = hunk.patch.find("\n@@ ");
        const std::size_t own = hunk.patch.starts_with("@@ ") ? 0 : at + 1;
        if (!hunk.patch.starts_with("@@ ") && at == std::string::npos) std::abort();
        patch_bytes_from_text += hunk.patch.size() - own;
    }
    // The hunks' own parts, "@@ " line onwards, cover the text from the first "@@ " line on.
    if (!hunks.empty()) {
        const std::size_t start = text.starts_with("@@ ") ? 0 : text.find("\n@@ ") + 1;
        const std::size_t rest = text.size() - start + (text.ends_with('\n') ? 0 : 1);
        if (patch_bytes_from_text != rest) std::abort();
    }
    return 0;
}

#pragma once
// The repository diff cut down for a small model's context: noisy and binary files dropped and
// named, the rest cut to a byte budget with a marker where it was cut.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct PreparedDiff {
    std::string text;
    std::vector<std::string> files;    // paths of the included sections, in diff order
    std::vector<std::string> skipped;  // paths of the dropped sections, in diff order
    bool truncated = false;
};

inline constexpr std::string_view kDiffTruncationMarker = "\n[...diff truncated to fit local model context...]\n";

PreparedDiff prepare_diff_for_prompt(std::string_view diff, std::size_t budget);

}  // namespace kelto

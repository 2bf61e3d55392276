// Diff preparation and answer clean-up on arbitrary text: no crash, the prepared diff keeps to its
// budget (plus the marker) unless the skipped-files line alone is longer, and clean-up never grows.
#include "kelto-ai/diff_prep.hpp"
#include "kelto-ai/prompt.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t budget = static_cast<std::size_t>(data[0]) * 8 + data[1];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto prepared = kelto::prepare_diff_for_prompt(text, budget);
    std::size_t skipped_line = 0;
    if (!prepared.skipped.empty()) {
        skipped_line = 32;  // "[Skipped noisy/binary files: " and "]\n\n"
        for (const auto& path : prepared.skipped) skipped_line += path.size() + 2;
    }
    if (prepared.text.size() > std::max(budget, skipped_line) + kelto::kDiffTruncationMarker.size()) std::abort();
    (void)kelto::build_commit_prompt(prepared, kelto::CommitStyle::DetailedBullets, kelto::CommitLanguage::Vietnamese);
    if (kelto::clean_commit_message(text).size() > text.size()) std::abort();
    return 0;
}

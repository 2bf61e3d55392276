// Status, branch and log parsers on arbitrary git output: no crash, lists consistent.
#include "kelto-git/status.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kelto::ParsedStatus status = kelto::parse_status(text);
    // A staged change must have a path and can be neither Untracked nor Conflicted.
    for (const auto& change : status.staged) {
        if (change.path.empty() || change.kind == kelto::ChangeKind::Untracked || change.kind == kelto::ChangeKind::Conflicted) std::abort();
    }
    // Only the path is checked here; the kind is not restricted as it is for staged changes.
    for (const auto& change : status.unstaged) {
        if (change.path.empty()) std::abort();
    }
    (void)kelto::parse_branches(text);
    (void)kelto::parse_commits(text);
    return 0;
}

#pragma once
// The generated folders (dependencies, build output, caches) that the walks prune while ignored
// folders are hidden.

#include <string_view>

namespace kelto {

// True when the name is one of the pruned folder names, comparing ASCII letters without case and
// every other byte exactly; the whole name must match.
bool is_pruned_dir_name(std::string_view name);

}  // namespace kelto

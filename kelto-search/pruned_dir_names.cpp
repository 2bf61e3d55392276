/*
 * Compares the name with a fixed table, entry by entry, and stops at the first that equals it
 * without regard to ASCII case; no state is kept between calls.
 */
#include "kelto-search/pruned_dir_names.hpp"

#include "kelto-platform/utf8.hpp"

#include <array>

namespace kelto {

bool is_pruned_dir_name(std::string_view name) {
    static constexpr std::array<std::string_view, 16> names = {
        "node_modules", ".next", ".nuxt", "dist", "build", "out", "target", "bin",
        "obj", ".git", ".vs", ".idea", "__pycache__", ".venv", ".cache", ".turbo",
    };
    for (std::string_view candidate : names)
        if (ascii_iequals(name, candidate)) return true;
    return false;
}

}  // namespace kelto

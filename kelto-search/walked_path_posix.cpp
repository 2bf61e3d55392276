/*
 * Hands path bytes through unchanged in both directions; display text goes through a repair when
 * it is not valid UTF-8.
 */
#include "kelto-search/walked_path.hpp"

#include "kelto-platform/utf8.hpp"

namespace kelto {

std::string walked_text(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path walked_path(std::string_view text) { return std::filesystem::path(text); }

std::string walked_display(std::string_view text) {
    return is_valid_utf8(text) ? std::string(text) : to_valid_utf8(text);
}

}  // namespace kelto

/*
 * Turns wide native paths into WTF-8 bytes and back, and derives display text from those bytes by
 * a separate UTF-8 conversion.
 */
#include "kelto-search/walked_path.hpp"

#include "kelto-platform/wtf8.hpp"

namespace kelto {

std::string walked_text(const std::filesystem::path& path) {
    std::string text;
    append_wtf8(text, path.native());
    return text;
}

std::filesystem::path walked_path(std::string_view text) { return std::filesystem::path(wide_from_wtf8(text)); }

std::string walked_display(std::string_view text) { return utf8_from_wtf8(text); }

}  // namespace kelto

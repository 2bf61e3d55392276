/*
 * Steps the font size by one within fixed limits and formats two setting values; callers must
 * store the returned size themselves.
 */
#include "kelto-ui/search/settings_rules.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelto {
namespace {
constexpr float kSmallestFont = 11.0f, kLargestFont = 24.0f;
}  // namespace

float font_size_decreased(float size) { return std::max(size - 1.0f, kSmallestFont); }

float font_size_increased(float size) { return std::min(size + 1.0f, kLargestFont); }

// Only the text is rounded: 13.6 reads "14 px".
std::string font_size_text(float size) { return fmt::format("Editor Font Size: {:.0f} px", size); }

std::string keep_alive_text(std::uint64_t secs) { return fmt::format("AI VRAM Idle Keep-Alive: {}s", secs); }

}  // namespace kelto

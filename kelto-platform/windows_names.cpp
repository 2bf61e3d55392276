#include "kelto-platform/windows_names.hpp"

#include "kelto-platform/utf8.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace kelto {
namespace {

// "COM" and "LPT" take one digit: 0 to 9, or a superscript one, two or three in UTF-8.
bool is_port_number(std::string_view digit) {
    if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

bool is_windows_reserved_name(std::string_view part) {
    // Windows looks at the name before its first dot, without the spaces that end it.
    std::string base = ascii_lowercase(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static constexpr std::array<std::string_view, 6> kDevices{"con", "prn", "aux", "nul", "conin$", "conout$"};
    if (std::ranges::find(kDevices, base) != kDevices.end()) return true;
    const std::string_view name = base;
    return (name.starts_with("com") || name.starts_with("lpt")) && is_port_number(name.substr(3));
}

bool is_valid_windows_name(std::string_view part) {
    if (part.ends_with('.') || part.ends_with(' ')) return false;
    const bool bad_character = std::ranges::any_of(part, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
    });
    return !bad_character && !is_windows_reserved_name(part);
}

}  // namespace kelto

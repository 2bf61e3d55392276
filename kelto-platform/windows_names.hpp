#pragma once
// The names Windows keeps for devices or would store differently from how they were typed. Pure
// rules on one part of a path (no separators in it), so that they can be checked on any system.

#include <string_view>

namespace kelto {

// A device that Windows opens in any folder and whatever the extension: "nul", "COM1.txt",
// "lpt².log", "con .txt" (case-insensitive; the superscript digits one to three count too).
bool is_windows_reserved_name(std::string_view part);

// Whether Windows stores the part under that very name: false when it ends in a dot or a space
// (dropped), holds one of <>:"|?* (":" opens a hidden stream) or a control character, or is a
// reserved device name.
bool is_valid_windows_name(std::string_view part);

}  // namespace kelto

#pragma once
// Windows names are UTF-16 that may hold unpaired surrogates. The walk keeps them as WTF-8: UTF-8
// that also writes an unpaired surrogate in the three-byte form, so each name converts back to the
// exact units the system listed. The units are taken as UTF-16 code units on every platform.

#include <string>
#include <string_view>

namespace kelto {

// Appends the UTF-16 units to `out` as WTF-8.
void append_wtf8(std::string& out, std::wstring_view units);

// The UTF-16 units of WTF-8 text: the inverse of `append_wtf8`.
std::wstring wide_from_wtf8(std::string_view text);

// WTF-8 text as valid UTF-8 for display: each unpaired surrogate becomes one U+FFFD.
std::string utf8_from_wtf8(std::string_view text);

}  // namespace kelto

#pragma once
// Small text helpers shared by the ranking and the content search.

#include <cstddef>
#include <string_view>

namespace kelto {

// The text without Unicode white space (the White_Space property) at either end.
// Bytes that are not valid UTF-8 count as non-space.
std::string_view trim_unicode_whitespace(std::string_view text);

// Decodes the UTF-8 scalar value at `pos` into `out` and returns its byte length; an invalid
// sequence yields U+FFFD and a length of 1.
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& out);

// The byte length of the first `count` scalar values of valid UTF-8 text (all of it when shorter).
std::size_t utf8_prefix_bytes(std::string_view text, std::size_t count);

// Writes the text with "A" to "Z" lowered to `out`, which has room for `text.size()` bytes. Fast
// enough for whole files: the loop is vectorised.
void ascii_lowercase_into(std::string_view text, char* out);

}  // namespace kelto

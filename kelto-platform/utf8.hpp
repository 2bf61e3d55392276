#pragma once
// UTF-8 checks shared by every reader of user files.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelto {

bool is_valid_utf8(std::string_view bytes);

// Length of the longest prefix that is valid UTF-8: the index of the first invalid sequence.
std::size_t valid_utf8_prefix(std::string_view bytes);

// The text with every invalid sequence replaced by U+FFFD (one per maximal invalid subpart).
std::string to_valid_utf8(std::string_view bytes);

// ASCII-only lower-casing; other bytes, UTF-8 sequences included, stay as they are.
// Decodes the scalar value at `pos` into `out` and returns its byte length; an invalid sequence
// yields U+FFFD and a length of 1.
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& out);

// Appends the code point's UTF-8 form (surrogates too, for the lossless forms that need them).
void append_utf8(std::string& out, char32_t cp);

inline bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte length of the first `count` scalar values of valid UTF-8 text (all of it when shorter).
std::size_t utf8_prefix_bytes(std::string_view text, std::size_t count);

char ascii_lower(char c);
std::string ascii_lowercase(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

// Writes the text with "A" to "Z" lowered to `out`, which has room for `text.size()` bytes; the
// loop vectorises, so it serves whole files.
void ascii_lowercase_into(std::string_view text, char* out);

}  // namespace kelto

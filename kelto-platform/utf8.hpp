#pragma once
// UTF-8 checks shared by every reader of user files.

#include <string>
#include <string_view>

namespace kelto {

bool is_valid_utf8(std::string_view bytes);

// Length of the longest prefix that is valid UTF-8: the index of the first invalid sequence.
std::size_t valid_utf8_prefix(std::string_view bytes);

// The text with every invalid sequence replaced by U+FFFD (one per maximal invalid subpart).
std::string to_valid_utf8(std::string_view bytes);

// ASCII-only lower-casing; other bytes, UTF-8 sequences included, stay as they are.
char ascii_lower(char c);
std::string ascii_lowercase(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace kelto

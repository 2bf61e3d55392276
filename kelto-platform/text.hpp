#pragma once
// Splitting, trimming and number rules shared by the parsers of program output.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelto::text {

// True for every Unicode white-space character (tabs, line ends, blanks, NEL, NBSP, ...).
bool is_whitespace(char32_t cp);

// The text without Unicode white space at either end. Bytes that are not valid UTF-8 are kept.
std::string_view trim(std::string_view text);

// The words between runs of Unicode white space.
std::vector<std::string_view> split_whitespace(std::string_view text);

// Lines end at "\n", which is dropped together with one "\r" right before it; text after the
// last "\n" is one more line when it is not empty.
std::vector<std::string_view> split_lines(std::string_view text);

// Lines cut at "\n" only, each keeping a "\r" before it, so that joining them with "\n"
// gives the text back; text after the last "\n" is one more line when it is not empty.
std::vector<std::string_view> split_raw_lines(std::string_view text);

// At most `max_fields` fields cut at `separator`; the last one keeps the rest, separators and all.
std::vector<std::string_view> split_fields(std::string_view text, char separator, std::size_t max_fields);

// An optional "+" then one or more ASCII digits and nothing else, within 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

}  // namespace kelto::text

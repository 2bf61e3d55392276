/*
 * Pins the edge cases of trimming, splitting and number parsing, mostly where single bytes and
 * Unicode characters differ or where the input ends.
 */
#include "kelto-platform/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelto {
namespace {

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {" \t main \r\n", "main"},
        {"\xC2\xA0" "a b" "\xE3\x80\x80", "a b"},      // NBSP and ideographic space
        {"\x85" "x" "\xA0", "\x85" "x" "\xA0"},         // stray bytes are not NEL or NBSP
        {"\xE2\x80\xA8", ""},                           // line separator
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::trim(c.in), c.out) << c.in;
}

TEST(Text, SplitsWordsLinesAndFields) {
    EXPECT_EQ(text::split_whitespace(" a\xC2\xA0" "b  c "), (std::vector<std::string_view>{"a", "b", "c"}));
    EXPECT_EQ(text::split_lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
    // Raw lines keep their "\r", and the final newline opens no further line.
    EXPECT_EQ(text::split_raw_lines("a\r\nb\n"), (std::vector<std::string_view>{"a\r", "b"}));
    // The third field is the last one allowed, so it keeps its tab.
    EXPECT_EQ(text::split_fields("a\tb\tc\td", '\t', 3), (std::vector<std::string_view>{"a", "b", "c\td"}));
}

TEST(Text, ParsesUnsignedWithinSixtyFourBits) {
    EXPECT_EQ(text::parse_unsigned("+42"), 42u);
    EXPECT_EQ(text::parse_unsigned("18446744073709551615"), 18446744073709551615u);
    // One more than the largest 64-bit value must give nothing instead of wrapping to 0.
    EXPECT_FALSE(text::parse_unsigned("18446744073709551616"));
    EXPECT_FALSE(text::parse_unsigned("4 2"));
    EXPECT_FALSE(text::parse_unsigned(""));
}

}  // namespace
}  // namespace kelto

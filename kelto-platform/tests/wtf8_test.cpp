/*
 * Checks the conversions between UTF-16 units, WTF-8 and UTF-8: surrogate pairs become ordinary
 * UTF-8, unpaired surrogates survive the round trip, and only the conversion to UTF-8 replaces
 * them.
 */
#include "kelto-platform/wtf8.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

std::string wtf8(const std::wstring& units) {
    std::string text;
    append_wtf8(text, units);
    return text;
}

TEST(Wtf8, ValidUtf16IsUtf8) {
    // "a", "é", "€" and U+1F600 as a surrogate pair.
    const std::wstring units{L'a', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0xD83D), wchar_t(0xDE00)};
    const std::string text = wtf8(units);
    EXPECT_EQ(text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(wide_from_wtf8(text), units);
    EXPECT_EQ(utf8_from_wtf8(text), text);
}

TEST(Wtf8, UnpairedSurrogatesComeBackExactly) {
    const std::vector<std::wstring> names = {
        {wchar_t(0xD800)},
        {L'x', wchar_t(0xDC00), L'y'},
        {wchar_t(0xDBFF), wchar_t(0xDBFF), wchar_t(0xDFFF)},  // a lone high one, then a pair
        {wchar_t(0xDFFF), wchar_t(0xD800)},                   // reversed: two lone ones
    };
    for (const std::wstring& name : names) EXPECT_EQ(wide_from_wtf8(wtf8(name)), name);
    // 0xD800 takes the plain three-byte pattern: its bits 1101, 100000 and 000000 go into ED, A0
    // and 80.
    EXPECT_EQ(wtf8({wchar_t(0xD800)}), "\xED\xA0\x80");
}

TEST(Wtf8, DisplayReplacesEachUnpairedSurrogateOnce) {
    EXPECT_EQ(utf8_from_wtf8(wtf8({L'x', wchar_t(0xDC00), L'y'})), "x\xEF\xBF\xBDy");
    EXPECT_EQ(utf8_from_wtf8(wtf8({wchar_t(0xDFFF), wchar_t(0xD800)})), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Only the first unit is replaced: the other two pair up as U+10FFFF, which is F4 8F BF BF.
    EXPECT_EQ(utf8_from_wtf8(wtf8({wchar_t(0xDBFF), wchar_t(0xDBFF), wchar_t(0xDFFF)})),
              "\xEF\xBF\xBD\xF4\x8F\xBF\xBF");
}

}  // namespace
}  // namespace kelto

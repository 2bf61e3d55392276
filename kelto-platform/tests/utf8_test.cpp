#include "kelto-platform/utf8.hpp"

#include <string>

#include <gtest/gtest.h>

namespace kelto {
namespace {

TEST(Utf8, ValidatesAndRepairs) {
    struct Case {
        std::string in;
        bool valid;
        std::string repaired;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", true, "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF" "b", false, "a" + fffd + "b"},
        {"\xC0\xAF", false, fffd + fffd},               // overlong
        {"\xED\xA0\x80", false, fffd + fffd + fffd},    // surrogate
        {"\xE2\x82", false, fffd},                      // truncated at the end
        {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // above U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.in;
        EXPECT_EQ(to_valid_utf8(c.in), c.repaired) << c.in;
    }
}

TEST(Utf8, FindsTheFirstInvalidSequence) {
    EXPECT_EQ(valid_utf8_prefix("abc"), 3u);
    EXPECT_EQ(valid_utf8_prefix("caf\xC3\xA9\xE9t\xC3\xA9"), 5u);
    EXPECT_EQ(valid_utf8_prefix("ab\xE2\x82"), 2u);
}

TEST(Utf8, FindsAFaultWhereverItSitsInALongAsciiRun) {
    // ASCII is checked many bytes at a time: a fault at any place among them is still found.
    for (std::size_t at = 0; at < 40; ++at) {
        std::string text(40, 'a');
        text[at] = '\xFF';
        EXPECT_EQ(valid_utf8_prefix(text), at) << at;
        EXPECT_FALSE(is_valid_utf8(text)) << at;
        text.replace(at, 1, "\xC3\xA9");  // a valid two-byte character there instead
        EXPECT_EQ(valid_utf8_prefix(text), text.size()) << at;
        text += '\xC3';  // a character cut short at the end
        EXPECT_EQ(valid_utf8_prefix(text), text.size() - 1) << at;
    }
}

TEST(Utf8, AsciiCaseFoldingLeavesOtherBytes) {
    EXPECT_EQ(ascii_lowercase("Node_Modules \xC3\x89"), "node_modules \xC3\x89");
    EXPECT_TRUE(ascii_iequals("BUILD", "build"));
    EXPECT_FALSE(ascii_iequals("\xC3\x89", "\xC3\xA9"));
}

}  // namespace
}  // namespace kelto

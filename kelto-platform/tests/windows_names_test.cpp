/*
 * Checks tables of names against two predicates, one for device names and one for names that
 * Windows would keep as they are. Device names turn up in both tables, since a reserved name is
 * not a valid one either.
 */
#include "kelto-platform/windows_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelto {
namespace {

TEST(WindowsNames, DeviceNamesWhateverTheCaseOrExtension) {
    struct Case {
        std::string name;
        bool reserved;
    };
    // What counts is the part before the first dot, without blanks at its end: "Prn.tar.gz" is
    // judged as "Prn" and "nul .txt" as "nul", while ".con" has nothing before its dot. A port
    // needs exactly one digit, so "com" and "com10" are ordinary names.
    const Case cases[] = {
        {"CON", true}, {"con.txt", true}, {"Prn.tar.gz", true}, {"aux", true}, {"NUL", true}, {"nul .txt", true},
        {"com0", true}, {"COM9.log", true}, {"lpt0", true}, {"Lpt5.txt", true}, {"conin$", true}, {"CONOUT$.x", true},
        // The superscript digits one, two and three in UTF-8.
        {"COM\xC2\xB9", true}, {"com\xC2\xB2.txt", true}, {"LPT\xC2\xB3", true}, {"lpt\xC2\xB9.c", true},
        {"console", false}, {"con-file.txt", false}, {"xcon", false}, {"com10", false}, {"com", false}, {"lpt", false},
        {"COM\xC2\xB4", false},  // an acute accent, not a digit
        {"com\xE2\x81\xB4", false},  // superscript four
        {"nul_", false}, {".con", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_windows_reserved_name(c.name), c.reserved) << c.name;
}

TEST(WindowsNames, NamesThatWindowsWouldChangeOrHide) {
    struct Case {
        std::string name;
        bool valid;
    };
    // A dot or blank is refused at the end but fine elsewhere, and 0x1F is refused while 0x7F
    // passes.
    const Case cases[] = {
        {"name.txt", true}, {".gitignore", true}, {"a b", true}, {"caf\xC3\xA9", true}, {"a%b#c", true}, {"x\x7F", true},
        {"name.", false}, {"name ", false}, {"name. ", false}, {"...", false},
        {"ab:c.txt", false}, {"a<b", false}, {"a>b", false}, {"say\"hi\"", false}, {"a|b", false}, {"what?", false},
        {"*.txt", false}, {"tab\there", false}, {"line\nbreak", false}, {"\x1F", false},
        {"con.txt", false}, {"LPT\xC2\xB2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_windows_name(c.name), c.valid) << c.name;
}

}  // namespace
}  // namespace kelto

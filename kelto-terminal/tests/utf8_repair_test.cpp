#include "kelto-terminal/utf8_repair.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelto {
namespace {

std::string repaired(const std::vector<std::string>& reads) {
    Utf8Repair repair;
    std::string out;
    for (const auto& bytes : reads) out += repair.repair(bytes);
    return out;
}

TEST(Utf8Repair, WholeSequencesPassAndCutOnesBecomeReplacements) {
    EXPECT_EQ(repaired({"plain \x1b[31mtext\x1b[0m"}), "plain \x1b[31mtext\x1b[0m");
    EXPECT_EQ(repaired({"\xe4\xb8", "\xad!"}), "\xe4\xb8\xad!");  // cut between reads: held, then whole
    EXPECT_EQ(repaired({"a\xe4\xb8"}), "a");                       // the unfinished part waits
    EXPECT_EQ(repaired({"\xe4\x1b[mx"}), "\xef\xbf\xbd\x1b[mx");   // cut short by an escape
    EXPECT_EQ(repaired({"\xe4", "b"}), "\xef\xbf\xbd" "b");
    EXPECT_EQ(repaired({"\xc3\xe4\xb8\xad"}), "\xef\xbf\xbd\xe4\xb8\xad");  // a new lead cuts the old one
    EXPECT_EQ(repaired({"\x80\xff"}), "\x80\xff");                 // stray bytes stay for the emulator
}

}  // namespace
}  // namespace kelto

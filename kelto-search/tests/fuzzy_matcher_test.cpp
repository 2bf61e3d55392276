#include "kelto-search/fuzzy_matcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelto {
namespace {

std::optional<std::uint16_t> score(const char* atom, const char* text) {
    FuzzyMatcher matcher;
    return matcher.score(FuzzyAtom(atom), text);
}

TEST(FuzzyQuery, SplitsAtUnescapedSpaces) {
    struct Case {
        const char* query;
        std::vector<std::string> atoms;
    };
    const Case cases[] = {
        {"my\\ file", {"my file"}},
        {"my  file", {"my", "file"}},
        {"  a  ", {"a"}},
        {"a\tb", {"a\tb"}},
        {"a\\b", {"a\\b"}},
        {"end\\", {"end\\"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_query_atoms(c.query), c.atoms) << c.query;
}

TEST(FuzzyMatcher, MatchesInOrderWithSmartCaseAndNormalisation) {
    struct Case {
        const char* atom;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"mr", "src/main.rs", true},           // in order, not adjacent
        {"rm", "src/main.rs", true},
        {"nm", "src/main.rs", false},          // out of order
        {"zz", "src/main.rs", false},
        {"Main", "src/main.rs", false},        // an upper-case letter makes the atom case-sensitive
        {"main", "src/Main.rs", true},
        {"Main", "src/Main.rs", true},
        {"über", "docs/Über.txt", true},       // ignoring case reaches beyond ASCII
        {"Über", "docs/über.txt", false},
        {"cafe", "docs/café.md", true},        // letters with marks match their base letter
        {"cafe", "docs/CAFÉ.md", true},
        {"CAFE", "docs/CAFÉ.md", true},
        {"cafe", "docs/cafe\u0301.md", true},  // decomposed text
        {"café", "docs/cafe.md", false},       // an atom with such a letter matches exactly
        {"café", "docs/café.md", true},
        {"caf", "Ωmega/caf", true},
        {"a b", "a/b", false},                 // a space inside an atom needs a space in the text
        {"a b", "a b", true},
        {"x", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(score(c.atom, c.text).has_value(), c.matches) << c.atom << " in " << c.text;
}

TEST(FuzzyMatcher, OrdersWhatAnySaneScorerMust) {
    struct Case {
        const char* atom;
        const char* better;
        const char* worse;
    };
    const Case cases[] = {
        {"main", "src/main.rs", "src/domain.rs"},  // a component start beats the middle of a word
        {"main", "x/main", "x main"},              // after "/" beats after a space
        {"main", "x main", "xmain"},               // after a space beats no boundary
        {"main", "x\\main", "x main"},             // "\" is a delimiter too
        {"abc", "abc.txt", "a_b_c.txt"},           // a run beats a scattered match
        {"fn", "fileName", "filename"},            // a case boundary
        {"xy", "xay", "xaaaay"},                   // a shorter gap
        {"m", "main", "xmain"},                    // the start counts as after a delimiter
    };
    for (const Case& c : cases) {
        const auto better = score(c.atom, c.better), worse = score(c.atom, c.worse);
        ASSERT_TRUE(better && worse) << c.atom;
        EXPECT_GT(*better, *worse) << c.atom << ": " << c.better << " vs " << c.worse;
    }
    EXPECT_EQ(score("m", "main"), score("m", "x/main"));
}

TEST(FuzzyMatcher, ScoreSaturatesAtSixteenBits) {
    const std::string long_text(2600, 'a');
    EXPECT_EQ(score(long_text.c_str(), long_text.c_str()), 0xFFFF);
}

}  // namespace
}  // namespace kelto

/*
 * Checks the ranking of files for a query in its three forms: over a vector of files, over the
 * compact WorkspaceFileList, and through a FileListRanking that lives from one query to the next.
 * The first tests fix the rules for blank queries, atoms, ties and limits by hand, and a large
 * index is compared with a plain matching loop and a stable sort. The vector ranking then serves
 * as the reference for the compact list, and the compact list for the stateful ranking.
 */
#include "kelto-search/fuzzy_rank.hpp"

#include "kelto-search/fuzzy_matcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelto {
namespace {

// Makes index entries from display texts alone, with "/w/" in front for the path. Ranking works on
// these texts, so no files need to exist.
std::vector<WorkspaceFile> index_of(const std::vector<std::string>& displays) {
    std::vector<WorkspaceFile> files;
    for (const auto& display : displays) files.push_back({"root", "/w/" + display, display, display});
    return files;
}

std::vector<std::string> displays(const std::vector<RankedFile>& ranked) {
    std::vector<std::string> out;
    for (const auto& file : ranked) out.push_back(file.display);
    return out;
}

// A query of spaces, tabs or the no-break space U+00A0 has no atoms: the first entries come back
// in index order with a score of 0, still cut to the limit.
TEST(FuzzyRankFiles, BlankQueryKeepsIndexOrder) {
    const auto files = index_of({"c.rs", "a.rs", "b.rs"});
    for (const char* query : {"", "   ", "\t \u00a0"}) {
        const auto ranked = fuzzy_rank_files(files, query, 2);
        EXPECT_EQ(displays(ranked), (std::vector<std::string>{"c.rs", "a.rs"})) << query;
        for (const auto& file : ranked) EXPECT_EQ(file.score, 0u);
    }
    EXPECT_TRUE(fuzzy_rank_files({}, "", 30).empty());
    EXPECT_TRUE(fuzzy_rank_files({}, "x", 30).empty());
}

// Atoms are matched independently against the whole display text. "lib/src/main.rs" has no "p" for
// "app" and "app/readme.md" no "i" for "main", so one file is left, and its score is the sum of
// both atoms' scores.
TEST(FuzzyRankFiles, EveryAtomMustMatchAndScoresAdd) {
    const auto files = index_of({"lib/src/main.rs", "app/src/main.rs", "app/readme.md"});
    const auto ranked = fuzzy_rank_files(files, "  app main ", 30);
    ASSERT_EQ(displays(ranked), std::vector<std::string>{"app/src/main.rs"});
    FuzzyMatcher matcher;
    EXPECT_EQ(ranked[0].score, *matcher.score(FuzzyAtom("app"), "app/src/main.rs") +
                                   *matcher.score(FuzzyAtom("main"), "app/src/main.rs"));
    EXPECT_EQ(ranked[0].path, std::filesystem::path("/w/app/src/main.rs"));
    EXPECT_EQ(ranked[0].root_name, "root");
}

// An escaped space joins one atom that needs the space itself; split there, the query would
// also take the other two, and kept with its backslash it would take none.
TEST(FuzzyRankFiles, AnEscapedSpaceIsPartOfTheAtom) {
    const auto files = index_of({"my/file.txt", "my file.txt", "file/my.txt"});
    EXPECT_EQ(displays(fuzzy_rank_files(files, "my\\ file", 30)), std::vector<std::string>{"my file.txt"});
    // Without the backslash there are two atoms whose order in the text is free, so "file/my.txt"
    // matches too.
    EXPECT_EQ(fuzzy_rank_files(files, "my file", 30).size(), 3u);
}

// "main" follows a "/" in three of the names and scores the same there. The two of 9 bytes go
// before the one of 13, and b/main.rs stays ahead of a/main.rs because the index has it first, not
// the alphabet.
TEST(FuzzyRankFiles, TiesGoToTheShorterDisplayThenIndexOrder) {
    const auto files = index_of({"x/main.rs.bak", "b/main.rs", "a/main.rs", "src/domain.rs"});
    const auto ranked = fuzzy_rank_files(files, "main", 30);
    EXPECT_EQ(displays(ranked), (std::vector<std::string>{"b/main.rs", "a/main.rs", "x/main.rs.bak", "src/domain.rs"}));
    // With a limit of 1 the tie must still go to the earlier index entry, so choosing the best few
    // has to apply the full order.
    EXPECT_EQ(displays(fuzzy_rank_files(files, "main", 1)), std::vector<std::string>{"b/main.rs"});
    EXPECT_TRUE(fuzzy_rank_files(files, "zzz", 1).empty());
}

TEST(FuzzyRankFiles, LargeIndexRanksAsOneSequentialPass) {
    std::vector<std::string> names;
    const char* parts[] = {"src", "lib", "Core", "test_data", "ab", "main", "c", "Util", "x"};
    // The name parts run through 729 combinations while the number repeats after 97, so the 30,000
    // names all differ but many tie in score and length. For i = 10 the name is
    // "lib/lib_10/src.c".
    for (std::size_t i = 0; i < 30000; ++i)
        names.push_back(std::string(parts[i % 9]) + "/" + parts[(i / 9) % 9] + "_" + std::to_string(i % 97) + "/" +
                        parts[(i / 81) % 9] + ".c");
    const auto files = index_of(names);

    FuzzyMatcher matcher;
    const std::vector<FuzzyAtom> atoms = {FuzzyAtom("ab"), FuzzyAtom("c")};
    std::vector<std::pair<std::uint32_t, std::size_t>> expected;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (const auto score = matcher.score_all(atoms, files[i].display)) expected.push_back({*score, i});
    // Entries were added in index order and the sort is stable, so those equal in score and length
    // keep that order, which is the last tie rule.
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return files[a.second].display.size() < files[b.second].display.size();
    });
    // The cut comes after the sort; made earlier, it would keep the first 500 matches instead of
    // the best 500.
    expected.resize(std::min<std::size_t>(expected.size(), 500));

    const auto ranked = fuzzy_rank_files(files, "ab c", 500);
    ASSERT_EQ(ranked.size(), expected.size());
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        // Two entries with equal scores could be swapped unnoticed if only scores were compared,
        // so the display text is checked as well.
        EXPECT_EQ(ranked[i].display, files[expected[i].second].display) << i;
        EXPECT_EQ(ranked[i].score, expected[i].first) << i;
    }
}

TEST(FuzzyRankFileList, RanksTheCompactIndexAlike) {
    // The byte sets rule entries out before matching: never one that matches through case,
    // normalisation or an escaped space.
    const std::vector<std::string> names = {"x/main.rs.bak", "b/Main.rs", "a/main.rs", "src/domain.rs", "readme.md",
                                            "docs/caf\u00e9.md", "my file.txt"};
    WorkspaceFileList list({"root"});
    // 0 is the position of "root" in the list of roots, and 3 is the length of "/w/", after which
    // the display text of a single root begins.
    for (const auto& name : names) list.add(0, "/w/" + name, 3);
    for (const char* query : {"main", "Main", "", "zzz", "rs d", "cafe", "caf\u00e9", "my\\ f", "MD"}) {
        std::vector<std::string> expected, got;
        // Display text and score are joined into one string, so a match in the right place with a
        // wrong score also fails.
        for (const auto& file : fuzzy_rank_files(index_of(names), query, 3)) expected.push_back(file.display + std::to_string(file.score));
        for (const auto& match : fuzzy_rank_file_list(list, query, 3))
            got.push_back(std::string(list.display(match.index)) + std::to_string(match.score));
        EXPECT_EQ(got, expected) << query;
    }
}

// Queries typed, deleted and edited a key at a time: each ranking, whether narrowed from what the
// query before matched or made afresh, is the one made from scratch. The sequences cross what
// narrowing must not assume: an escaped space that turns "my\" into "my " (and trimming that
// keeps "my\ " as "my\"), case that turns sensitive, accents, atoms added and removed.
TEST(FileListRanking, EachQueryRanksAsFromScratch) {
    const std::vector<std::string> names = {"my file.txt", "my\\file.txt", "myfile.txt", "docs/README.md",
                                            "docs/readme.txt", "src/Reader.cpp", "caf\u00e9/menu.md", "cafe/menu.md",
                                            "Caf\u00e9.md", "a/b/c.rs", "b/a.rs", "abc/abc.rs", "x/y/z"};
    WorkspaceFileList list({"root"});
    for (const auto& name : names) list.add(0, "/w/" + name, 3);
    // Within a sequence the steps back matter as much as the steps forward. "readmE" is
    // case-sensitive and matches none of the names, yet "readm" after it must bring both readme
    // files back, which cannot be had by narrowing the empty result.
    const std::vector<std::vector<std::string>> sequences = {
        {"m", "my", "my\\", "my\\ ", "my\\ f", "my\\ fi", "my\\ f", "my\\", "my"},
        {"r", "re", "rea", "read", "readm", "readmE", "readm", "R", "Re", "Rea", "Read"},
        {"c", "ca", "caf", "cafe", "caf", "caf\u00e9", "caf\u00e9 m", "cafe m", "C", "Ca", "Caf\u00e9"},
        {"a", "a ", "a b", "a b c", "a b", "a", "ab", "abc", "b", "rs", "rs a", "s a", "zz", "z", ""},
        {"doc", "dc", "d", "", "   ", "d"},
    };
    const std::size_t limit = names.size();  // every match, in order
    for (const auto& sequence : sequences) {
        // One ranking serves a whole sequence, so what it remembers of a query is there for the
        // next; a new one per sequence keeps the sequences independent.
        FileListRanking ranking;
        for (const std::string& query : sequence) {
            std::vector<std::string> expected, got;
            // The free function takes no ranking object, so its answer cannot depend on the
            // queries before it.
            for (const auto& match : fuzzy_rank_file_list(list, query, limit))
                expected.push_back(std::string(list.display(match.index)) + " " + std::to_string(match.score));
            for (const auto& match : ranking.rank(list, query, limit))
                got.push_back(std::string(list.display(match.index)) + " " + std::to_string(match.score));
            EXPECT_EQ(got, expected) << query;
        }
    }
}

TEST(FuzzyAtom, NarrowsAnAtomWhoseCharactersItHoldsInOrderUnderTheSameRules) {
    const struct {
        const char* atom;
        const char* wider;
        bool narrows;
    } cases[] = {
        {"readme", "rd", true},      {"readme", "readme", true}, {"readme", "dr", false},
        {"my ", "my\\", false},       {"readMe", "read", false},  {"readMe", "rM", true},
        {"caf\u00e9", "caf", false}, {"caf\u00e9", "\u00e9", true},
    };
    for (const auto& c : cases) EXPECT_EQ(FuzzyAtom(c.atom).narrows(FuzzyAtom(c.wider)), c.narrows) << c.atom << " " << c.wider;
}

}  // namespace
}  // namespace kelto

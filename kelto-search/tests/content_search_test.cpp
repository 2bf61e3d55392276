/*
 * Checks content search from a single text up to a whole workspace. The FileSearcher tests first
 * fix what search_text finds in a string, then use those results as the reference for search_file,
 * which reads the same bytes from disk in blocks. The ContentSearch fixture builds real folders
 * with ignore files, links and unsearchable files and runs search_in_workspace over them. There
 * the order of hits is compared with the listing that list_workspace_files gives for the same
 * folders.
 */
#include "kelto-search/content_search.hpp"

#include "kelto-search/file_index.hpp"
#include "kelto-search/file_searcher.hpp"
#include "kelto-search/line_runs.hpp"
#include "kelto-platform/files.hpp"
#include "kelto-platform/tests/system_support.hpp"
#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelto {
namespace {

using testing::TempDir;
using Lines = std::vector<std::pair<std::uint64_t, std::string>>;

// Keeps the line number and preview of each hit, in the order found, so that a whole result
// compares with a literal table.
Lines lines_of(const std::vector<LineHit>& hits) {
    Lines out;
    for (const auto& hit : hits) out.emplace_back(hit.line, hit.preview);
    return out;
}

std::string repeat(const std::string& unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

TEST(FileSearcher, LinesPreviewsAndSkippedTexts) {
    // 160 characters but 320 bytes: the cases below expect this line whole and one with a single
    // character more cut to 160 plus an ellipsis, so the preview limit counts characters, not
    // bytes.
    const std::string e160 = repeat("\u00e9", 160);
    // The NUL sits at offset 2048, just past the first 2,048 bytes, and in nul_early at 2047, the
    // last of them. It is appended as a char because a C string literal would end at it.
    const std::string nul_late = std::string(2048, 'x') + '\0' + "\nfoo";
    const std::string nul_early = std::string(2047, 'x') + '\0' + "\nfoo";
    struct Case {
        std::string text;
        const char* query;
        bool case_sensitive;
        Lines expected;
    };
    const Case cases[] = {
        {"a\r\nb\r\nfoo bar\r\n", "foo", true, {{3, "foo bar"}}},
        {"HELLO world\n", "Hello", false, {{1, "HELLO world"}}},
        {"HELLO world\n", "Hello", true, {}},
        {"\u00e4rger\n", "\u00c4RGER", false, {}},               // only ASCII letters fold
        {"foo and foo\n", "foo", true, {{1, "foo and foo"}}},    // one hit per line
        {"\t  indented \u3000\n", "ind", true, {{1, "indented"}}},
        {e160 + "\n", "\u00e9", true, {{1, e160}}},
        {e160 + "\u00e9\n", "\u00e9", true, {{1, e160 + "\u2026"}}},
        {"x\nlast\r", "last", true, {{2, "last"}}},              // no "\n": the "\r" stays, trimmed
        {"x\r\n", "x\r", true, {}},                              // the "\r" of "\r\n" is not in the line
        {"x\ry\r\n", "x\ry", true, {{1, "x\ry"}}},
        {"a\nb", "a\nb", true, {}},
        {"", "x", true, {}},
        {"\n\nfoo", "foo", true, {{3, "foo"}}},
        {nul_early, "foo", true, {}},
        {nul_late, "foo", true, {{2, "foo"}}},
        {"foo\nbar \xff\n", "foo", true, {}},                    // invalid UTF-8 anywhere skips the file
        // Case-insensitive matches across and at the edges of the blocks searched at a time.
        {std::string(16381, ' ') + "NeedLE\n", "needle", false, {{1, "NeedLE"}}},
        {std::string(16384, ' ') + "NeedLE", "needle", false, {{1, "NeedLE"}}},
        {"x\n" + std::string(40000, ' ') + "NEEDLE", "needle", false, {{2, "NEEDLE"}}},
    };
    for (const Case& c : cases) {
        // Query and case rule are fixed when the searcher is built, so each case needs its own.
        FileSearcher searcher(c.query, c.case_sensitive);
        EXPECT_EQ(lines_of(searcher.search_text(c.text, 250)), c.expected) << c.query << " in " << c.text.substr(0, 40);
    }
    // Four lines match and the limit is 3, so the result must stop at exactly three hits.
    FileSearcher searcher("hit", true);
    EXPECT_EQ(searcher.search_text("hit\nhit\nhit\nhit\n", 3).size(), 3u);
}

// The query is found in every place of texts of every length around the sixteen bytes looked at
// at once, and a near miss (its last byte changed) nowhere.
TEST(FileSearcher, FindsTheQueryInEveryPlace) {
    for (const std::string query : {"ab", "abc", "TODO", "needle_in_a_haystack"}) {
        FileSearcher searcher(query, true);
        // Sizes up to 69 give texts shorter than sixteen bytes, exact multiples of sixteen and
        // each length of remainder after them.
        for (std::size_t size = query.size(); size < 70; ++size) {
            for (std::size_t at = 0; at + query.size() <= size; ++at) {
                // The filler is the first letter of "ab" and "abc", so for those queries nearly
                // every position looks like a possible start and must be rejected by a later byte.
                std::string text(size, 'a');
                text.replace(at, query.size(), query);
                EXPECT_EQ(searcher.search_text(text, 1).size(), 1u) << query << " at " << at << " of " << size;
                // No query contains "#", so this one change removes the match without making
                // another: "ab" at 3 in a text of 7 goes from "aaaabaa" to "aaaa#aa".
                text[at + query.size() - 1] = '#';
                EXPECT_TRUE(searcher.search_text(text, 1).empty()) << query << " at " << at << " of " << size;
            }
        }
    }
}

TEST(FileSearcher, FileSizeLimitAndLinks) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir tmp;
    // "needle\n" takes 7 bytes, so subtracting 7 gives a file of exactly the limit, which is still
    // searched. The next file subtracts 6 and is one byte over, which skips it even though its hit
    // is on the first line.
    const auto exact = tmp.write("exact", "needle\n" + std::string(max_searched_file_size - 7, 'a'));
    const auto over = tmp.write("over", "needle\n" + std::string(max_searched_file_size - 6, 'a'));
    std::filesystem::create_symlink(exact, tmp / "link");
    FileSearcher searcher("needle", true);
    EXPECT_EQ(searcher.search_file(exact.string(), EntryType::File, 250).size(), 1u);
    EXPECT_TRUE(searcher.search_file(over.string(), EntryType::File, 250).empty());
    // A link is searched through to the file it names. The same entry type naming a folder, and a
    // path that does not exist, must both give an empty result.
    EXPECT_EQ(searcher.search_file((tmp / "link").string(), EntryType::Symlink, 250).size(), 1u);
    EXPECT_TRUE(searcher.search_file(tmp.path().string(), EntryType::Symlink, 250).empty());
    EXPECT_TRUE(searcher.search_file((tmp / "missing").string(), EntryType::File, 250).empty());

    // A NUL among the first 2,048 bytes makes a file binary, one after them does not, whether
    // the file is small enough to be read at once or not.
    for (const std::size_t size : {3000, 40000}) {
        SCOPED_TRACE(size);
        std::string nul_inside(size, 'a'), nul_after(size, 'a');
        nul_inside[2047] = nul_after[2048] = '\0';
        nul_inside += "\nneedle\n";
        nul_after += "\nneedle\n";
        EXPECT_TRUE(searcher.search_file(tmp.write("nul_inside", nul_inside).string(), EntryType::File, 250).empty());
        EXPECT_EQ(searcher.search_file(tmp.write("nul_after", nul_after).string(), EntryType::File, 250).size(), 1u);
    }
}

// Files are read a block at a time: whatever the block boundaries cut (a line, a "\r\n", the
// query itself, a line longer than a block), a file yields the lines its whole text does.
TEST(FileSearcher, AFileReadInBlocksYieldsTheLinesOfItsWholeText) {
    // The texts below are sized from the reader's own block size, so they keep meeting its
    // boundaries if that constant changes.
    const std::size_t block = read_block_size;
    // Lines of lengths 0 to 150, a hit in every 37th; some end with "\r\n".
    std::string spread;
    for (std::size_t i = 0; spread.size() < 5 * block; ++i) {
        // 7919 and 151 share no factor, so 151 consecutive values of i give each length from 0 to
        // 150 once. A line is one letter repeated, "a" to "t", and so cannot contain the query by
        // accident.
        spread += std::string(i * 7919 % 151, static_cast<char>('a' + i % 20));
        if (i % 37 == 5) spread += " needle \u00e9";
        spread += i % 3 == 0 ? "\r\n" : "\n";
    }
    const std::string plain = repeat("plain text line\n", 2 * block / 16);  // two blocks, no hit
    // Three bytes are left in the first block: "nee" ends it and "dle" begins the next, so neither
    // block holds the query by itself.
    std::string straddling = std::string(block - 3, 'x');
    straddling += "needle\n";
    std::string cut_crlf = std::string(block - 8, 'y') + "needle\r\nnext needle\n";
    struct Case {
        const char* name;
        std::string text;
        bool has_hits;
    };
    // has_hits states what the whole text must give. Where it is false, one bad sequence or an
    // early NUL has to discard the complete file, including hits found before it or in later
    // blocks.
    const std::vector<Case> cases = {
        {"spread, last line unterminated", spread + "end needle", true},
        {"first hit after two blocks", plain + "needle here\n" + spread, true},
        {"a line longer than three blocks", "needle\n" + std::string(3 * block, 'z') + "needle\n" + spread, true},
        {"a hit inside the long line", plain + std::string(2 * block, 'z') + "needle" + std::string(block, 'z') + "\nneedle", true},
        {"the query across a block boundary", straddling + spread, true},
        {"a \"\\r\\n\" across a block boundary", cut_crlf, true},
        {"exactly one block", std::string(block - 7, 'w') + "needle", true},
        {"not UTF-8 in the first block, the hit in the third", "bad \xff\n" + plain + "needle\n", false},
        {"not UTF-8 in the second block, the hit in the third", plain.substr(0, block) + "\xc3(\n" + plain + "needle\n", false},
        {"not UTF-8 after the hits", spread + "\xe9\n", false},
        {"a NUL within the first 2,048 bytes", std::string(2047, 'v') + '\0' + spread, false},
        {"a NUL after them", std::string(2048, 'v') + '\0' + spread, true},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        // Every case overwrites the same file, so search_file must read the content anew on each
        // call.
        const std::string path = tmp.write("file", c.text).string();
        for (const bool case_sensitive : {true, false}) {
            FileSearcher searcher(case_sensitive ? "needle" : "NeEdLe", case_sensitive);
            // The small caps matter most for the text that turns invalid after its hits: it must
            // give nothing even with a cap of 1, so reaching the cap does not settle the result
            // while bytes remain unchecked.
            for (const std::size_t cap : {std::size_t{1}, std::size_t{3}, std::size_t{250}}) {
                SCOPED_TRACE(::testing::Message() << c.name << ", cap " << cap << (case_sensitive ? "" : ", any case"));
                const Lines whole = lines_of(searcher.search_text(c.text, cap));
                // Checked on its own because two empty results would also compare equal below.
                EXPECT_EQ(!whole.empty(), c.has_hits);
                EXPECT_EQ(lines_of(searcher.search_file(path, EntryType::File, cap)), whole);
            }
        }
    }
    // The line numbers themselves: the spread has its hits on lines 6, 43, 80 and so on.
    FileSearcher searcher("needle", true);
    const auto hits = searcher.search_file(tmp.write("spread", spread).string(), EntryType::File, 250);
    ASSERT_GT(hits.size(), 100u);
    for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].line, 37 * k + 6) << k;
}

// "/proc/kallsyms" reports a size of 0 and then yields megabytes: the same as a file that grows
// past the limit after its size was checked.
TEST(FileSearcher, AFileThatGrowsPastTheLimitIsSkipped) {
    const std::string grows = "/proc/kallsyms";
    // The file is read with a far larger limit to learn how much it yields. One that cannot be
    // read counts as empty, which skips the test instead of letting it pass for the wrong reason.
    if (kelto::read_file(grows, 64 * 1024 * 1024).value_or("").size() <= max_searched_file_size)
        GTEST_SKIP() << grows << " does not yield more than the limit here";
    // Lines of this file have spaces between their columns, so a search that kept what it read
    // before passing the limit would report hits.
    FileSearcher searcher(" ", true);
    EXPECT_TRUE(searcher.search_file(grows, EntryType::File, 250).empty());
}

// Two folders side by side: "app", a git repository with one file or link for each rule of the
// walk, and "lib", which is no repository and is also reached through links inside "app".
class ContentSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // Both checks come before the steps that need git or links.
        KELTO_SKIP_WITHOUT_GIT();
        KELTO_SKIP_WITHOUT_SYMLINKS();
        testing::git(tmp.mkdir("app"), "init -q");
        tmp.write("app/.gitignore", "*.log\n");
        tmp.write("app/src/main.rs", "fn main() {\n    let needle = 1;\n}\n");
        tmp.write("app/debug.log", "needle\n");
        tmp.write("app/node_modules/x.js", "needle\n");
        // The explicit length of 7 keeps the NUL in the content; without it the file would be
        // plain text and a valid hit.
        tmp.write("app/binary.bin", std::string("needle\0", 7));
        tmp.write("app/latin1.txt", "needle \xe9\n");
        tmp.write("lib/notes.md", "NEEDLE one\nnothing\nneedle two\n");
        // The linked file is expected under the link's own path, so its hits appear once for "app"
        // and again for "lib". The linked folder below must not be entered.
        std::filesystem::create_symlink(tmp / "lib/notes.md", tmp / "app/notes_link.md");
        std::filesystem::create_directory_symlink(tmp / "lib", tmp / "app/lib_link");
    }

    // Joins root name, relative path and line into one text, such as "app:src/main.rs:2", so that
    // order, origin and position are compared together.
    std::vector<std::string> found(const std::vector<SearchHit>& hits) {
        std::vector<std::string> out;
        for (const auto& hit : hits) out.push_back(hit.root_name + ":" + hit.relative_path.string() + ":" + std::to_string(hit.line));
        return out;
    }

    TempDir tmp;
};

TEST_F(ContentSearch, RulesOfTheWalkAndTheFiles) {
    // "gone" is never created: a missing folder between two others must neither end the search nor
    // add hits.
    const std::vector<WorkspaceFolder> folders = {{"app", tmp / "app"}, {"gone", tmp / "gone"}, {"lib", tmp / "lib"}};
    // The blanks around the query are trimmed before the search; otherwise "needle" at the start
    // of a line in notes.md would not match.
    const auto hits = search_in_workspace(folders, "  needle \t", false, false, 250);
    auto texts = found(hits);
    std::sort(texts.begin(), texts.begin() + 3);  // the app folder's files come in listing order
    EXPECT_EQ(texts, (std::vector<std::string>{"app:notes_link.md:1", "app:notes_link.md:3", "app:src/main.rs:2",
                                               "lib:notes.md:1", "lib:notes.md:3"}));
    const auto main = std::find_if(hits.begin(), hits.end(), [](const auto& h) { return h.line == 2; });
    EXPECT_EQ(main->path, tmp / "app/src/main.rs");
    EXPECT_EQ(main->preview, "let needle = 1;");

    // Now with case respected and ignored files shown, so debug.log and node_modules come in and
    // "NEEDLE one" drops out.
    const auto shown = found(search_in_workspace(folders, "needle", true, true, 250));
    for (const char* expected : {"app:debug.log:1", "app:node_modules/x.js:1"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end()) << expected;
    // One reason each: a NUL near the start, invalid UTF-8, a folder reached through a link, and a
    // line that differs in case.
    for (const char* unexpected : {"app:binary.bin:1", "app:latin1.txt:1", "app:lib_link/notes.md:1", "lib:notes.md:1"})
        EXPECT_EQ(std::find(shown.begin(), shown.end(), unexpected), shown.end()) << unexpected;

    // A query of nothing but blanks, the wide space U+3000 included, is empty after trimming and
    // finds nothing rather than every line.
    EXPECT_TRUE(search_in_workspace(folders, " \t\u3000 ", false, false, 250).empty());
    EXPECT_TRUE(search_in_workspace({}, "needle", false, false, 250).empty());
}

TEST_F(ContentSearch, HitsFollowWalkOrderAndStopAtTheCap) {
    // 400 files over seven folders with two hits each make 800 hits, more than the largest cap
    // below.
    for (int i = 0; i < 400; ++i) tmp.write("many/d" + std::to_string(i % 7) + "/f" + std::to_string(i), "hit a\nmiss\nhit b\n");
    const std::vector<WorkspaceFolder> folders = {{"many", tmp / "many"}, {"lib", tmp / "lib"}};

    // What one sequential walk finds: every file in walk order, two lines each.
    std::vector<std::string> expected;
    // The file listing is the reference for the order. It also returns the file of "lib", which
    // has no "hit" in it and is therefore left out.
    for (const auto& file : list_workspace_files(folders, false, 100000))
        if (file.root_name == "many")
            for (int line : {1, 3}) expected.push_back("many:" + file.relative_path.string() + ":" + std::to_string(line));

    EXPECT_EQ(found(search_in_workspace(folders, "hit", true, false, 100000)), expected);
    // Odd caps end in the middle of a file: 5 takes two whole files and the first hit of the
    // third. The result must be exactly the start of the full list, not just any five hits.
    for (std::size_t cap : {1u, 5u, 250u}) {
        const auto hits = found(search_in_workspace(folders, "hit", true, false, cap));
        EXPECT_EQ(hits, std::vector<std::string>(expected.begin(), expected.begin() + static_cast<long>(cap))) << cap;
    }
}

}  // namespace
}  // namespace kelto

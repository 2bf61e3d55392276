/*
 * Checks how unified diff text is parsed into patches and how patches are laid out as side-by-side
 * and single-column rows. A sample in the style of git show covers the parsed fields in depth, a
 * table of short texts covers what is accepted or rejected, and the remaining tests compare rows.
 * Sizes are asserted before elements are indexed, so a wrong count stops the test instead of
 * reading past the end.
 */
#include "kelto-text/diff_model.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

// Four files: one changed by a hunk, a new binary file, a change of mode alone, and a rename whose
// names contain blanks. The last two have no index line, and the last hunk header leaves out its
// old count, which then means 1.
const char* const kGitShow =
    "diff --git a/src/main.rs b/src/main.rs\n"
    "index 1111111..2222222 100644\n"
    "--- a/src/main.rs\n"
    "+++ b/src/main.rs\n"
    "@@ -1,4 +1,3 @@ fn main() {\n"
    " keep\n"
    "-old one\n"
    "-old two\n"
    "+new one\n"
    " tail\n"
    "\n"
    "diff --git a/logo.png b/logo.png\n"
    "new file mode 100644\n"
    "index 0000000..3333333\n"
    "Binary files /dev/null and b/logo.png differ\n"
    "diff --git a/run.sh b/run.sh\n"
    "old mode 100644\n"
    "new mode 100755\n"
    "diff --git a/old name.txt b/new name.txt\n"
    "similarity index 90%\n"
    "rename from old name.txt\n"
    "rename to new name.txt\n"
    "--- a/old name.txt\n"
    "+++ b/new name.txt\n"
    "@@ -3 +3,2 @@\n"
    "-last\n"
    "\\ No newline at end of file\n"
    "+last\n"
    "+more\n";

TEST(DiffModel, ParsesGitShowOutput) {
    auto patches = parse_unified_diff(kGitShow);
    ASSERT_TRUE(patches.has_value());
    ASSERT_EQ(patches->size(), 4u);

    const FilePatch& main = (*patches)[0];
    EXPECT_EQ(patch_title(main), "src/main.rs");
    ASSERT_EQ(main.hunks.size(), 1u);
    const PatchHunk& hunk = main.hunks[0];
    EXPECT_EQ(hunk.header, "@@ -1,4 +1,3 @@ fn main() {");
    // The header promises four old and three new lines. Both counts are used up after "tail", so
    // the empty line that follows must not become a sixth line.
    ASSERT_EQ(hunk.lines.size(), 5u);
    EXPECT_EQ(hunk.lines[0], (PatchLine{PatchLineKind::Context, "keep", 1, 1}));
    EXPECT_EQ(hunk.lines[2], (PatchLine{PatchLineKind::Removed, "old two", 3, 0}));
    EXPECT_EQ(hunk.lines[3], (PatchLine{PatchLineKind::Added, "new one", 0, 2}));
    EXPECT_EQ(hunk.lines[4], (PatchLine{PatchLineKind::Context, "tail", 4, 3}));

    const FilePatch& logo = (*patches)[1];
    EXPECT_TRUE(logo.binary);
    // The git header names logo.png on both sides, so the empty old path has to come from the
    // lines below it.
    EXPECT_EQ(logo.old_path, "");
    EXPECT_EQ(logo.new_path, "logo.png");
    EXPECT_TRUE(logo.hunks.empty());

    const FilePatch& script = (*patches)[2];
    EXPECT_EQ(script.notes, (std::vector<std::string>{"old mode 100644", "new mode 100755"}));
    EXPECT_EQ(patch_title(script), "run.sh");

    const FilePatch& renamed = (*patches)[3];
    EXPECT_EQ(patch_title(renamed), "old name.txt \u2192 new name.txt");
    ASSERT_EQ(renamed.hunks.size(), 1u);
    // The marker sets a flag on the line before it and takes no place of its own. Index 2 is
    // therefore "+more", the second new line of a hunk that starts at 3, hence 4.
    EXPECT_TRUE(renamed.hunks[0].lines[0].no_newline);
    EXPECT_EQ(renamed.hunks[0].lines[2].new_line, 4u);
}

TEST(DiffModel, AcceptsAndRejects) {
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t patches;  // 0: rejected
    };
    // In the empty context case the bare line feed counts on both sides, which makes two old and
    // two new lines. The short hunk promises three per side and supplies one removed line. The git
    // headers with missing or partial names still give one patch each.
    const std::vector<Case> cases = {
        {"plain unified diff", "--- a.txt\t2024-01-01\n+++ b.txt\t2024-01-02\n@@ -1 +1 @@\n-a\n+b\n", 1},
        {"two plain files", "--- a\n+++ a\n@@ -1 +1 @@\n-x\n+y\n--- b\n+++ b\n@@ -0,0 +1 @@\n+z\n", 2},
        {"CRLF lines", "--- a\r\n+++ a\r\n@@ -1 +1 @@\r\n-x\r\n+y\r\n", 1},
        {"empty context line", "--- a\n+++ a\n@@ -1,2 +1,2 @@\n\n-x\n+y\n", 1},
        {"preamble before the patch", "commit text\n\n--- a\n+++ a\n@@ -1 +1 @@\n-x\n+y\n", 1},
        {"prose", "just some words\nand more\n", 0},
        {"hunk cut short", "--- a\n+++ a\n@@ -1,3 +1,3 @@\n-x\n", 0},
        {"bad hunk header", "--- a\n+++ a\n@@ -x +1 @@\n-x\n", 0},
        {"line with a bad prefix", "--- a\n+++ a\n@@ -1 +1 @@\n*x\n+y\n", 0},
        {"hunk without a file", "@@ -1 +1 @@\n-x\n+y\n", 0},
        {"git header with one short name", "diff --git x\n", 1},
        {"git header with three bytes", "diff --git a/x\n", 1},
        {"git header with no names", "diff --git \n", 1},
    };
    for (const Case& c : cases) {
        auto patches = parse_unified_diff(c.text);
        // A rejected text has no value and is counted as 0, to fit the table.
        EXPECT_EQ(patches ? patches->size() : 0u, c.patches) << c.name;
    }
    // This function returns a plain list, so blank text and prose both show up as an empty one.
    EXPECT_TRUE(patches_from_text("  \n\t\n").empty());
    EXPECT_TRUE(patches_from_text("not a diff").empty());
}

TEST(DiffModel, SplitPairsTheKthRemovedWithTheKthAdded) {
    // Both sides add up to six: ctx, r1 to r3, ctx2 and r4 on the old side, ctx, a1, a2, ctx2, a3
    // and a4 on the new.
    auto patches = patches_from_text("--- a\n+++ a\n@@ -1,6 +1,6 @@\n ctx\n-r1\n-r2\n-r3\n+a1\n+a2\n ctx2\n-r4\n+a3\n+a4\n");
    ASSERT_EQ(patches.size(), 1u);
    auto rows = split_rows(patches);
    auto cell = [](std::uint32_t line, const char* text) { return std::optional<DiffCell>(DiffCell{line, text}); };
    const std::vector<DiffRow> expected = {
        {DiffRowKind::File, cell(0, "a"), std::nullopt},
        {DiffRowKind::Hunk, cell(0, "@@ -1,6 +1,6 @@"), std::nullopt},
        {DiffRowKind::Context, cell(1, "ctx"), cell(1, "ctx")},
        {DiffRowKind::Change, cell(2, "r1"), cell(2, "a1")},
        {DiffRowKind::Change, cell(3, "r2"), cell(3, "a2")},
        {DiffRowKind::Change, cell(4, "r3"), std::nullopt},
        {DiffRowKind::Context, cell(5, "ctx2"), cell(4, "ctx2")},
        {DiffRowKind::Change, cell(6, "r4"), cell(5, "a3")},
        {DiffRowKind::Change, std::nullopt, cell(6, "a4")},
    };
    EXPECT_EQ(rows, expected);

    auto unified = unified_rows(patches);
    // Two heading rows plus the ten lines of the hunk, unpaired. After file, hunk and ctx, r1 is
    // at index 3 and a1, behind three removed lines, at index 6.
    ASSERT_EQ(unified.size(), 2u + 10u);
    EXPECT_EQ(unified[3], (DiffRow{DiffRowKind::Removed, cell(2, "r1"), std::nullopt}));
    EXPECT_EQ(unified[6], (DiffRow{DiffRowKind::Added, std::nullopt, cell(2, "a1")}));
}

TEST(DiffModel, NoNewlineMarkersBecomeNotesOnTheirSide) {
    auto patches = patches_from_text("--- a\n+++ a\n@@ -1 +1 @@\n-x\n\\ No newline at end of file\n+y\n");
    auto rows = split_rows(patches);
    // File, hunk, one change and one note: the marker between "-x" and "+y" must not keep them
    // from sharing a row. It follows the removed line, so its note stands on the left.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].kind, DiffRowKind::Change);
    EXPECT_EQ(rows[3].kind, DiffRowKind::Note);
    ASSERT_TRUE(rows[3].left.has_value());
    EXPECT_EQ(rows[3].left->text, "\\ No newline at end of file");
    EXPECT_FALSE(rows[3].right.has_value());
}

}  // namespace
}  // namespace kelto

/*
 * Checks how diffs are read, split into hunks and applied back to the index. The first tests feed
 * literal text to the parser; the others build a real repository, read a file's diff and often
 * pass one hunk's patch to git, then read the index to see that exactly those bytes were staged.
 * Display text and patch differ on purpose: text and body may be cleaned up for showing, while the
 * patch must keep the file's real bytes. Untracked files get a diff built to look like git's, so
 * the same staging path works for them.
 */
#include "kelto-git/diff.hpp"

#include "kelto-git/operations.hpp"
#include "kelto-git/tests/git_fixture.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kelto {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::TempDir;

TEST(HunkRanges, HeaderLinesAndRangeTexts) {
    struct Case {
        const char* line;
        std::uint32_t old_start, old_count, new_start, new_count;
    };
    // A missing count means 1, so "-3" reads as 3,1, while a count that is present but unreadable
    // gives 0, as in "+4,y". A start of 4294967296 is one past the 32-bit maximum and becomes 0;
    // 4294967295 still fits. Repeated signs are skipped, and a tab separates the ranges as well as
    // a blank does.
    const Case cases[] = {
        {"@@ -12,5 +12,7 @@ fn main", 12, 5, 12, 7},
        {"@@ -3 +3 @@", 3, 1, 3, 1},
        {"@@ -0,0 +1 @@", 0, 0, 1, 1},
        {"@@ -x,2 +4,y @@", 0, 2, 4, 0},
        {"@@ @@", 0, 0, 0, 0},
        {"@@ -4294967296,1 +4294967295,2 @@", 0, 1, 4294967295u, 2},
        {"@@ --+7,2 ++1,+3 @@", 7, 2, 1, 3},
        {"@@ -1,2\t+3,4 @@\r", 1, 2, 3, 4},
    };
    for (const auto& c : cases) {
        const auto hunks = parse_diff_hunks(c.line);
        ASSERT_EQ(hunks.size(), 1u) << c.line;
        EXPECT_EQ(hunks[0].old_start, c.old_start) << c.line;
        EXPECT_EQ(hunks[0].old_count, c.old_count) << c.line;
        EXPECT_EQ(hunks[0].new_start, c.new_start) << c.line;
        EXPECT_EQ(hunks[0].new_count, c.new_count) << c.line;
    }
    // Empty range text still gets the default count of 1, unlike the header "@@ @@" above, whose
    // missing ranges give 0,0.
    EXPECT_EQ(parse_hunk_range(""), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
    EXPECT_EQ(parse_hunk_range("+"), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
    // The blank after the comma makes the count unreadable, so it is 0 and not 2.
    EXPECT_EQ(parse_hunk_range("5, 2"), (std::pair<std::uint32_t, std::uint32_t>{5, 0}));
}

TEST(HunkParsing, HeaderLinesBodiesAndExactPatches) {
    // Line ends are mixed on purpose: the first header line and two lines of the first hunk end in
    // CRLF, the others in LF.
    const std::string text =
        "diff --git a/f b/f\r\nindex 1..2 100644\n--- a/f\n+++ b/f\n"
        "@@ -1,2 +1,2 @@\n-a\r\n+b\r\n c\n"
        "@@ -9 +9 @@ section\n-x\n+y\n\\ No newline at end of file\n";
    const auto hunks = parse_diff_hunks(text);
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(hunks[0].index, 0u);
    EXPECT_EQ(hunks[0].header, "@@ -1,2 +1,2 @@");
    // The body drops each CR before a line end and the final newline, so it is for display and
    // cannot be applied.
    EXPECT_EQ(hunks[0].body, "-a\n+b\n c");
    // The patch is the file header plus this hunk, byte for byte, with the CRs still in place.
    EXPECT_EQ(hunks[0].patch, "diff --git a/f b/f\r\nindex 1..2 100644\n--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\r\n+b\r\n c\n");
    EXPECT_EQ(hunks[1].index, 1u);
    EXPECT_EQ(hunks[1].body, "-x\n+y\n\\ No newline at end of file");
    // The second patch repeats the file header but leaves out the first hunk, which lets it be
    // applied alone.
    EXPECT_EQ(hunks[1].patch,
              "diff --git a/f b/f\r\nindex 1..2 100644\n--- a/f\n+++ b/f\n@@ -9 +9 @@ section\n-x\n+y\n\\ No newline at end of file\n");
    // Two at signs are not enough to open a hunk: "@@not a header" has no blank after them.
    EXPECT_TRUE(parse_diff_hunks("no hunks here\n@@not a header\n").empty());
    EXPECT_TRUE(parse_diff_hunks("").empty());
}

class FileDiffs : public ::testing::Test {
protected:
    void SetUp() override { KELTO_SKIP_WITHOUT_GIT(); }
    TempDir dir;
    GitRepo repo{dir / "repo"};

    // A failed read marks the test as failed but still returns an empty FileDiff, so callers must
    // check the number of hunks, or use at(), before they index into them.
    FileDiff diff(const std::string& path, bool staged, bool untracked = false) {
        auto result = read_file_diff(repo.path(), path, staged, untracked);
        EXPECT_TRUE(result) << (result ? "" : result.error().full_text());
        return result ? *result : FileDiff{};
    }
};

// Lines are numbered from 1, so the default of -1 matches none and leaves the text unchanged.
std::string numbered_lines(int count, const char* eol, int changed = -1) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i == changed ? "changed " : "line ") + std::to_string(i) + eol;
    return text;
}

TEST_F(FileDiffs, TwoHunksShareTheFileHeader) {
    repo.write("f.txt", numbered_lines(30, "\n"));
    repo.commit_all("base");
    std::string changed = numbered_lines(30, "\n");
    changed.replace(changed.find("line 2\n"), 7, "two\n");
    changed.replace(changed.find("line 28\n"), 8, "twenty-eight\n");
    repo.write("f.txt", changed);

    const FileDiff d = diff("f.txt", false);
    EXPECT_EQ(d.path, "f.txt");
    EXPECT_FALSE(d.staged);
    ASSERT_EQ(d.hunks.size(), 2u);
    const std::string file_header = d.text.substr(0, d.text.find("@@ "));
    // The four lines are diff --git, index, --- and +++.
    EXPECT_EQ(std::count(file_header.begin(), file_header.end(), '\n'), 4);
    EXPECT_TRUE(d.hunks[0].patch.starts_with(file_header));
    EXPECT_TRUE(d.hunks[1].patch.starts_with(file_header));
    EXPECT_EQ(d.hunks[1].patch.find("+two"), std::string::npos);
    EXPECT_EQ(d.hunks[1].new_start, 25u);
}

// Stages the second hunk alone, checks the index, then unstages it from the staged diff.
void stage_and_unstage_second_hunk(GitRepo& repo, const char* eol) {
    const std::string base = numbered_lines(30, eol);
    repo.write("f.txt", base);
    repo.commit_all("base");
    std::string changed = numbered_lines(30, eol, 3);
    const std::string late = numbered_lines(30, eol, 27);
    changed.replace(changed.find(std::string("line 27") + eol), 7, "changed 27");
    repo.write("f.txt", changed);

    auto working = read_file_diff(repo.path(), "f.txt", false, false);
    ASSERT_TRUE(working);
    ASSERT_EQ(working->hunks.size(), 2u);
    // Holds for the CRLF file too, which is why the patch and not the body is handed to git below.
    EXPECT_EQ(working->hunks[1].body.find('\r'), std::string::npos);
    ASSERT_TRUE(apply_hunk_patch(repo.path(), working->hunks[1].patch, false));
    EXPECT_EQ(repo.staged_content("f.txt"), late);

    // Read again because the staged diff compares the index with HEAD: it holds one hunk, and its
    // patch is the one that can be undone there.
    auto staged = read_file_diff(repo.path(), "f.txt", true, false);
    ASSERT_TRUE(staged);
    ASSERT_EQ(staged->hunks.size(), 1u);
    ASSERT_TRUE(apply_hunk_patch(repo.path(), staged->hunks[0].patch, true));
    EXPECT_EQ(repo.staged_content("f.txt"), base);
    // Staging and unstaging touch the index only; the working file keeps both edits.
    EXPECT_EQ(repo.read("f.txt"), changed);
}

TEST_F(FileDiffs, StageAndUnstageAHunkOfAnLfFile) { stage_and_unstage_second_hunk(repo, "\n"); }

TEST_F(FileDiffs, StageAndUnstageAHunkOfACrlfFile) { stage_and_unstage_second_hunk(repo, "\r\n"); }

TEST_F(FileDiffs, StagingAHunkKeepsBytesThatAreNotUtf8) {
    repo.write("latin1.txt", "caf\xE9\nend\n");
    repo.commit_all("base");
    repo.write("latin1.txt", "caf\xE9 cr\xE8me\nend\n");
    const FileDiff d = diff("latin1.txt", false);
    ASSERT_EQ(d.hunks.size(), 1u);
    EXPECT_NE(d.text.find("\xEF\xBF\xBD"), std::string::npos);  // shown with replacement characters
    ASSERT_TRUE(apply_hunk_patch(repo.path(), d.hunks[0].patch, false));
    // The replacement characters are only in the shown text. Had they reached the patch, its
    // context and removed lines would not match the Latin-1 bytes in the index.
    EXPECT_EQ(repo.staged_content("latin1.txt"), "caf\xE9 cr\xE8me\nend\n");
}

TEST_F(FileDiffs, EndOfFileMarkerStaysInItsHunk) {
    repo.write("f", "a\nb");
    repo.commit_all("base");
    repo.write("f", "a\nc");
    const FileDiff d = diff("f", false);
    ASSERT_EQ(d.hunks.size(), 1u);
    // The marker belongs to the hunk: without it the patch would stage "c" with a newline that the
    // file does not have.
    EXPECT_TRUE(d.hunks[0].body.ends_with("+c\n\\ No newline at end of file"));
    ASSERT_TRUE(apply_hunk_patch(repo.path(), d.hunks[0].patch, false));
    EXPECT_EQ(repo.staged_content("f"), "a\nc");
}

TEST_F(FileDiffs, NoChangesGiveAnEmptyTextNotGitsWarnings) {
    repo.write("f", "a\n");
    repo.commit_all("base");
    // Turned on only after the commit, so the file already stands with LF ends when git starts to
    // expect CRLF.
    repo.git({"config", "core.autocrlf", "true"});
    // A changed time stamp makes git look at the file again and warn about its line ends.
    fs::last_write_time(repo.path() / "f", fs::last_write_time(repo.path() / "f") + std::chrono::hours(1));
    const FileDiff d = diff("f", false);
    EXPECT_EQ(d.text, "");
    EXPECT_TRUE(d.hunks.empty());
}

TEST_F(FileDiffs, TheUsersDiffConfigurationCannotChangeTheShape) {
    repo.write("f.txt", "a\n");
    repo.commit_all("base");
    repo.write("f.txt", "b\n");
    // Each setting alters git's output in its own way: the prefix ones change or drop a/ and b/,
    // the external one hands the diff to another program, and textconv compares converted text.
    repo.git({"config", "diff.noprefix", "true"});
    repo.git({"config", "diff.mnemonicPrefix", "true"});
    repo.git({"config", "diff.srcPrefix", "old/"});  // read by newer git only
    repo.git({"config", "diff.dstPrefix", "new/"});
    repo.git({"config", "diff.external", "false"});
    repo.git({"config", "diff.upper.textconv", "tr a-z A-Z"});
    // Written inside .git so that the attribute takes effect without adding an untracked file to
    // the working tree.
    repo.write(".git/info/attributes", "*.txt diff=upper\n");
    const FileDiff d = diff("f.txt", false);
    EXPECT_TRUE(d.text.starts_with("diff --git a/f.txt b/f.txt\n")) << d.text;
    // A lower-case b shows that the upper-casing filter did not run; its output could not be
    // applied to the real file.
    EXPECT_NE(d.text.find("+b\n"), std::string::npos) << d.text;
    ASSERT_EQ(d.hunks.size(), 1u);
    EXPECT_TRUE(apply_hunk_patch(repo.path(), d.hunks[0].patch, false));
}

TEST_F(FileDiffs, StagedFlagWinsOverUntracked) {
    repo.write("f", "a\n");
    repo.git({"add", "f"});
    repo.write("f", "a\nb\n");
    const FileDiff d = diff("f", true, true);
    EXPECT_TRUE(d.staged);
    // The zero hash is git's mark for a file with no earlier content. The diff built for untracked
    // files has no index line, so this text must come from git.
    EXPECT_NE(d.text.find("index 0000000.."), std::string::npos);
    // Only the staged line shows; "b" was added after git add and is in the working file alone.
    EXPECT_EQ(d.hunks.at(0).body, "+a");
}

TEST_F(FileDiffs, UntrackedTextFilesAreDescribedExactly) {
    struct Case {
        std::string content;
        std::string hunk_lines;  // after the "@@ " line
        std::string at_line;
    };
    // A line ends at LF alone, so a CR stays as content: "lone\rcr\n" counts as one line. The
    // count is written even when it is 1, and the end-of-file marker follows only when the last LF
    // is missing.
    const Case cases[] = {
        {"a\nb", "+a\n+b\n\\ No newline at end of file\n", "@@ -0,0 +1,2 @@"},
        {"a\nb\n", "+a\n+b\n", "@@ -0,0 +1,2 @@"},
        {"\n", "+\n", "@@ -0,0 +1,1 @@"},
        {"a\r\nb\r\n", "+a\r\n+b\r\n", "@@ -0,0 +1,2 @@"},
        {"lone\rcr\n", "+lone\rcr\n", "@@ -0,0 +1,1 @@"},
    };
    for (const auto& c : cases) {
        repo.write("new.txt", c.content);
        const FileDiff d = diff("new.txt", false, true);
        EXPECT_EQ(d.text, "diff --git a/new.txt b/new.txt\nnew file mode 100644\n--- /dev/null\n+++ b/new.txt\n" + c.at_line + "\n" +
                              c.hunk_lines);
        ASSERT_EQ(d.hunks.size(), 1u);
        // A new file is one single hunk, so header plus hunk is the whole text.
        EXPECT_EQ(d.hunks[0].patch, d.text);
        ASSERT_TRUE(apply_hunk_patch(repo.path(), d.hunks[0].patch, false)) << c.content;
        EXPECT_EQ(repo.staged_content("new.txt"), c.content);
        // Takes the file out of the index again. Otherwise the next case would try to create a
        // path that the index already has.
        repo.git({"rm", "-q", "--cached", "new.txt"});
    }
}

TEST_F(FileDiffs, UntrackedEmptyAndExecutableFiles) {
    repo.write("empty", "");
    // With no lines to add there is no --- or +++ pair and no hunk, only the header and the mode.
    EXPECT_EQ(diff("empty", false, true).text, "diff --git a/empty b/empty\nnew file mode 100644\n");
    EXPECT_TRUE(diff("empty", false, true).hunks.empty());

    const auto script = repo.write("run.sh", "#!/bin/sh\n");
    fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
    const FileDiff d = diff("run.sh", false, true);
    EXPECT_NE(d.text.find("new file mode 100755\n"), std::string::npos);
    ASSERT_TRUE(apply_hunk_patch(repo.path(), d.hunks.at(0).patch, false));
    // The first six characters of this listing are the mode git recorded, here taken from the
    // patch's header.
    EXPECT_EQ(repo.git({"ls-files", "-s", "run.sh"}).substr(0, 6), "100755");

    // A repository that does not trust the executable bit (as on Windows, whose C library reports
    // a ".bat" file as executable) adds every file as 100644.
    repo.git({"config", "core.fileMode", "false"});
    const auto tool = repo.write("tool.bat", "@echo off\n");
    fs::permissions(tool, fs::perms::owner_exec, fs::perm_options::add);
    const FileDiff untrusted = diff("tool.bat", false, true);
    EXPECT_NE(untrusted.text.find("new file mode 100644\n"), std::string::npos) << untrusted.text;
    ASSERT_TRUE(apply_hunk_patch(repo.path(), untrusted.hunks.at(0).patch, false));
    EXPECT_EQ(repo.git({"ls-files", "-s", "tool.bat"}).substr(0, 6), "100644");
}

TEST_F(FileDiffs, UntrackedNamesThatNeedQuotingStillApply) {
    // Quotes and backslashes need escaping in a patch header, and a trailing blank is easily lost.
    // Reading the index back under the exact name shows that git understood each one.
    for (const std::string name : {"say \"hi\".txt", "back\\slash.txt", "ends with blank "}) {
        repo.write(name, "x\n");
        const FileDiff d = diff(name, false, true);
        ASSERT_EQ(d.hunks.size(), 1u) << name;
        ASSERT_TRUE(apply_hunk_patch(repo.path(), d.hunks[0].patch, false)) << name << "\n" << d.text;
        EXPECT_EQ(repo.staged_content(name), "x\n");
    }
}

TEST_F(FileDiffs, UntrackedFilesThatAreNotTextGetTheBinaryStanza) {
    const auto stanza = [](const std::string& name, const char* mode) {
        return "diff --git a/" + name + " b/" + name + "\nnew file mode " + mode + "\nBinary files /dev/null and b/" + name + " differ\n";
    };
    // The two files differ by one position: offset 2047 is the last of the first 2048 bytes, so a
    // NUL there makes the file binary, while one at offset 2048 goes unnoticed and the file is
    // diffed as text.
    std::string nul_at_2047(3000, 'a');
    nul_at_2047[2047] = '\0';
    std::string nul_at_2048(3000, 'a');
    nul_at_2048[2048] = '\0';
    repo.write("nul2047", nul_at_2047);
    repo.write("nul2048", nul_at_2048);
    repo.write("latin1", "caf\xE9\n");
    // One byte over 10 MiB is treated as binary, although the content is plain ASCII.
    repo.write("big", std::string(10 * 1024 * 1024 + 1, 'x'));

    EXPECT_EQ(diff("nul2047", false, true).text, stanza("nul2047", "100644"));
    EXPECT_EQ(diff("latin1", false, true).text, stanza("latin1", "100644"));
    EXPECT_EQ(diff("big", false, true).text, stanza("big", "100644"));
    const FileDiff text = diff("nul2048", false, true);
    ASSERT_EQ(text.hunks.size(), 1u);
    EXPECT_NE(text.hunks[0].body.find('\0'), std::string::npos);
}

// A link is diffed as git diffs one: its own text, mode 120000, and the patch stages the link.
TEST_F(FileDiffs, AnUntrackedLinkIsItsText) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    repo.write("target.txt", "text\n");
    fs::create_symlink("target.txt", repo.path() / "link");
    const FileDiff d = diff("link", false, true);
    // The link's text is the 10 characters of its target's name with no newline, hence the
    // end-of-file marker. The content of target.txt must not appear.
    EXPECT_EQ(d.text, "diff --git a/link b/link\nnew file mode 120000\n--- /dev/null\n+++ b/link\n@@ -0,0 +1,1 @@\n+target.txt\n"
                      "\\ No newline at end of file\n");
    ASSERT_EQ(d.hunks.size(), 1u);
    ASSERT_TRUE(apply_hunk_patch(repo.path(), d.hunks[0].patch, false));
    EXPECT_EQ(repo.git({"ls-files", "-s", "link"}).substr(0, 6), "120000");
    EXPECT_EQ(repo.staged_content("link"), "target.txt");
}

#ifndef _WIN32  // FIFOs are POSIX
// A nested repository is listed as "vendor/lib/"; neither it nor a FIFO has content to diff.
TEST_F(FileDiffs, AnUntrackedFolderOrFifoCannotBeRead) {
    GitRepo nested(repo.path() / "vendor" / "lib");
    nested.write("x.txt", "x\n");
    nested.commit_all("nested");
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo((repo.path() / "pipe").c_str(), 0600), 0);
    for (const std::string path : {"vendor/lib/", "pipe"}) {
        const auto result = read_file_diff(repo.path(), path, false, true);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().outermost(), "failed to read untracked file " + (repo.path() / path).string());
    }
}
#endif

#ifndef _WIN32  // "*", "?" and ":" cannot stand in Windows names
// Each path names one file, never the others its pattern would match.
TEST_F(FileDiffs, PathsAreNeverPatterns) {
    // Read as patterns, "[id].tsx" matches i.tsx and d.tsx, "*.c" matches a.c and "x?y" matches
    // xzy. A leading colon starts git's special path syntax.
    const std::vector<std::string> names = {"[id].tsx", "i.tsx", "d.tsx", "*.c", "a.c", ":weird", "x?y", "xzy"};
    for (const auto& name : names) repo.write(name, "old " + name + "\n");
    repo.commit_all("base");
    // The lookalikes are changed as well, so a name taken as a pattern would bring in extra hunks.
    for (const auto& name : names) repo.write(name, "new " + name + "\n");
    for (const std::string name : {"[id].tsx", "*.c", ":weird", "x?y"}) {
        const FileDiff d = diff(name, false);
        ASSERT_EQ(d.hunks.size(), 1u) << name << "\n" << d.text;
        EXPECT_TRUE(d.text.starts_with("diff --git a/" + name + " b/" + name + "\n")) << d.text;
        ASSERT_TRUE(apply_hunk_patch(repo.path(), d.hunks[0].patch, false)) << name;
        EXPECT_EQ(repo.staged_content(name), "new " + name + "\n");
    }
    // Only the four requested names are staged. Git lists them in byte order, which puts "*"
    // before ":" and "[".
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "*.c\n:weird\n[id].tsx\nx?y\n");
}
#endif

#ifndef _WIN32  // only POSIX names can be bytes that are not UTF-8
// A name that is not UTF-8 shows with U+FFFD but is diffed by its real bytes.
TEST_F(FileDiffs, ANameThatIsNotUtf8IsDiffedByItsBytes) {
    const std::string name = "caf\xE9.txt";
    repo.write(name, "a\n");
    repo.commit_all("base");
    repo.write(name, "b\n");
    const FileDiff d = diff(name, false);
    EXPECT_TRUE(d.text.starts_with("diff --git a/caf\xEF\xBF\xBD.txt")) << d.text;
    ASSERT_EQ(d.hunks.size(), 1u);
    ASSERT_TRUE(apply_hunk_patch(repo.path(), d.hunks[0].patch, false));
    // The lookup uses the raw byte E9, so it finds the file only if the patch kept the real name
    // and not the replacement character shown above.
    EXPECT_EQ(repo.git({"show", ":" + name}), "b\n");
}
#endif

TEST_F(FileDiffs, AMissingUntrackedFileCannotBeRead) {
    const auto result = read_file_diff(repo.path(), "gone.txt", false, true);
    ASSERT_FALSE(result);
    // A missing file reports the same outermost message as a folder or a pipe.
    EXPECT_EQ(result.error().outermost(), "failed to read untracked file " + (repo.path() / "gone.txt").string());
}

TEST_F(FileDiffs, CommitDiffOfAMergeAgainstItsFirstParent) {
    repo.write("f", "1\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("t", "topic\n");
    repo.commit_all("topic");
    repo.git({"checkout", "-q", "main"});
    repo.write("f", "2\n");
    repo.commit_all("main");
    repo.git({"merge", "-q", "--no-ff", "-m", "merge", "topic"});
    const auto text = read_commit_diff(repo.path(), "HEAD");
    ASSERT_TRUE(text);
    // The first parent is main, which already has the new f, so the merge brings in only t from
    // the topic branch.
    EXPECT_TRUE(text->starts_with("diff --git a/t b/t\nnew file mode 100644\n")) << *text;
    EXPECT_EQ(text->find("a/f"), std::string::npos);
    // A revision that looks like an option must be refused; git would otherwise take it as an
    // order to write its output to a file.
    EXPECT_FALSE(read_commit_diff(repo.path(), "--output=x"));
}

}  // namespace
}  // namespace kelto

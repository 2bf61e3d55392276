/*
 * Checks the text collected to describe a pending commit. The tests shape a real repository on top
 * of a two-file base commit, run the collector and compare its diff with git's own output or with
 * the single-file diffs of untracked files. Staged changes win outright; otherwise the working
 * tree diff comes first and at most five untracked files follow in listed order.
 */
#include "kelto-git/commit_diff.hpp"

#include "kelto-git/diff.hpp"
#include "kelto-git/tests/git_fixture.hpp"

#include "kelto-platform/utf8.hpp"

#include <gtest/gtest.h>


namespace kelto {
namespace {

using testing::GitRepo;
using testing::TempDir;

class CommitDiff : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so dir must stay declared first: members are constructed in declaration
    // order and destroyed in reverse.
    GitRepo repo{dir / "repo"};

    void SetUp() override {
        KELTO_SKIP_WITHOUT_GIT();
        repo.write("a.txt", "a\n");
        repo.write("b.txt", "b\n");
        repo.commit_all("base");
    }
    std::string synthetic(const std::string& path) { return untracked_file_diff(repo.path(), path).value(); }
};

TEST_F(CommitDiff, AnythingStagedGivesTheStagedDiffAlone) {
    repo.write("a.txt", "staged\n");
    repo.git({"add", "a.txt"});
    // This edit and the three untracked files must stay out of the result, because a.txt is
    // already staged.
    repo.write("b.txt", "unstaged\n");
    for (const char* name : {"u1", "u2", "u3"}) repo.write(name, "x\n");
    const auto context = collect_commit_diff(repo.path());
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->staged_only);
    EXPECT_TRUE(context->untracked_files.empty());
    EXPECT_EQ(context->diff, repo.git({"diff", "--cached", "--no-color"}));
}

TEST_F(CommitDiff, WorkingTreeDiffThenTheFirstFiveUntrackedFiles) {
    repo.write("a.txt", "changed\n");
    const std::vector<std::string> untracked = {"u1", "u2", "u3", "u4", "u5", "u6", "u7"};
    for (const auto& name : untracked) repo.write(name, name + "\n");
    const auto context = collect_commit_diff(repo.path());
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->staged_only);
    EXPECT_EQ(context->untracked_files, untracked);
    std::string expected = repo.git({"diff", "--no-color"});
    // Seven names are reported, but only indexes 0 to 4 add text, so u6 and u7 are listed without
    // being diffed.
    for (int i = 0; i < 5; ++i) expected += synthetic(untracked[i]);
    EXPECT_EQ(context->diff, expected);
}

TEST_F(CommitDiff, OnlyUntrackedFilesGiveOnlyTheirDiffs) {
    // The explicit length keeps the leading NUL, where a plain C string would end: 1 + 6 bytes
    // make 7.
    repo.write("new.bin", std::string("\0binary", 7));
    repo.write("new.txt", "text\n");
    const auto context = collect_commit_diff(repo.path());
    ASSERT_TRUE(context);
    EXPECT_EQ(context->diff, synthetic("new.bin") + synthetic("new.txt"));
    EXPECT_NE(context->diff.find("Binary files /dev/null and b/new.bin differ"), std::string::npos);
}

#ifndef _WIN32  // only POSIX names can be bytes that are not UTF-8
TEST_F(CommitDiff, AnUnreadableUntrackedEntryUsesUpItsPlace) {
    // A nested repository (listed as "u3/") has no content to diff; a name that is not UTF-8 is
    // still read by its real bytes.
    const std::vector<std::string> names = {"u1", "u2\xFF", "u4", "u5", "u6"};
    for (const auto& name : names) repo.write(name, "x\n");
    GitRepo nested(repo.path() / "u3");
    nested.write("x.txt", "x\n");
    nested.commit_all("nested");
    const auto context = collect_commit_diff(repo.path());
    ASSERT_TRUE(context);
    // The five places go to u1, the u2 name, u3/, u4 and u5. The nested repository adds no text
    // yet keeps its place, so u6 is listed but not diffed.
    EXPECT_EQ(context->untracked_files, (std::vector<std::string>{"u1", "u2\xEF\xBF\xBD", "u3/", "u4", "u5", "u6"}));
    EXPECT_EQ(context->diff, synthetic("u1") + to_valid_utf8(synthetic("u2\xFF")) + synthetic("u4") + synthetic("u5"));
}
#endif

TEST_F(CommitDiff, AConflictIsNotAnUntrackedPath) {
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("a.txt", "topic\n");
    repo.commit_all("topic");
    repo.git({"checkout", "-q", "main"});
    repo.write("a.txt", "main\n");
    repo.commit_all("main");
    // Both branches changed the same line of a.txt, so the merge must stop and leave the unmerged
    // entry this test needs.
    ASSERT_FALSE(repo.try_git({"merge", "-q", "topic"}));
    const auto context = collect_commit_diff(repo.path());
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->untracked_files.empty());
    // Git shows an unmerged file in its combined format, which opens with "diff --cc".
    EXPECT_NE(context->diff.find("diff --cc a.txt"), std::string::npos);
}

TEST_F(CommitDiff, AFolderThatIsNotARepositoryFails) {
    const auto context = collect_commit_diff(dir.mkdir("plain"));
    ASSERT_FALSE(context);
    EXPECT_TRUE(context.error().outermost().starts_with("git [\"status\""));
}

}  // namespace
}  // namespace kelto

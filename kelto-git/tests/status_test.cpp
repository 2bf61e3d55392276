/*
 * Checks the reading of a repository's state in two layers. The parser tests feed hand-written git
 * output to `parse_status`, `parse_branches` and `parse_commits`, including broken records that a
 * real git would hardly produce. The `RepoStatusTest` cases build real repositories and call
 * `read_repo_status`, which runs git and brings changes, branches and commits together in one
 * result. Expected lists are compared whole, so the order of entries counts as much as their
 * content.
 */
#include "kelto-git/status.hpp"

#include "kelto-git/tests/git_fixture.hpp"
#include "kelto-platform/text.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

using testing::GitRepo;
using testing::TempDir;

using Changes = std::vector<FileChange>;
// These letters are close to git's but not the same: here U is untracked and C is conflicted,
// while git's status uses U for unmerged and C for copied.
constexpr auto M = ChangeKind::Modified;
constexpr auto A = ChangeKind::Added;
constexpr auto D = ChangeKind::Deleted;
constexpr auto R = ChangeKind::Renamed;
constexpr auto U = ChangeKind::Untracked;
constexpr auto C = ChangeKind::Conflicted;

// Builds output as `git status -z` writes it: each record ends with a NUL instead of a line end,
// so a path may itself contain a line end.
std::string records(std::initializer_list<std::string_view> lines) {
    std::string text;
    // `+=` returns the string, so the NUL is appended right after the line.
    for (auto line : lines) (text += line) += '\0';
    return text;
}

TEST(ParseStatus, BranchHeadAndUpstreamDistance) {
    struct Case {
        std::string output;
        std::optional<std::string> head;
        std::uint64_t ahead, behind;
    };
    // The head is trimmed, and each distance is read by its sign. In the third case the later +4
    // replaces +1, and the 20-digit number is too large for 64 bits, so behind ends at 0 and not
    // at the earlier 1. An unreadable "+x" gives 0 without spoiling the -2 beside it.
    const Case cases[] = {
        {records({"# branch.oid 0123", "# branch.head  main ", "# branch.upstream origin/main", "# branch.ab +3 -0"}), "main", 3, 0},
        {records({"# branch.head (detached)x", "# branch.ab +x -2"}), "(detached)x", 0, 2},
        {records({"# branch.ab +1 -1 +4 -99999999999999999999"}), std::nullopt, 4, 0},
        {records({"# branch.oid (initial)"}), std::nullopt, 0, 0},
        {"", std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        const ParsedStatus status = parse_status(c.output);
        EXPECT_EQ(status.branch_head, c.head);
        EXPECT_EQ(status.ahead, c.ahead);
        EXPECT_EQ(status.behind, c.behind);
    }
}

TEST(ParseStatus, EntriesGoToTheirLists) {
    // The two letters after the record type are the index and working tree states, with "." for
    // unchanged, so "MM" lands in both lists. Paths may contain blanks, so they begin after a
    // fixed number of fields: 8 for type 1, 9 for type 2 and 10 for type u. A type 2 record is
    // followed by the old name as a record of its own, which must not become an entry.
    const std::string output = records({
        "1 MM N... 100644 100644 100644 aaa bbb both.txt",
        "1 A. N... 000000 100644 100644 000 bbb added.txt",
        "1 .D N... 100644 100644 000000 aaa aaa gone.txt",
        "1 .T N... 100644 100644 120000 aaa aaa typed",
        "2 R. N... 100644 100644 100644 aaa aaa R100 new name.txt",
        "old name.txt",
        "u UU N... 100644 100644 100644 100644 a b c conflict.txt",
        "u AA N... 100644 100644 100644 100644 a b c both added.txt",
        "? untracked dir/f",
        "! ignored.txt",
        "1 M. N... 100644 100644 100644 aaa bbb",  // no path: ignored
        "x",
    });
    const ParsedStatus status = parse_status(output);
    EXPECT_EQ(status.staged, (Changes{{"added.txt", A}, {"both.txt", M}, {"new name.txt", R}}));
    // Conflicts appear in this list only, whatever their two letters are, and a type change (T)
    // counts as modified.
    EXPECT_EQ(status.unstaged, (Changes{{"both added.txt", C}, {"both.txt", M}, {"conflict.txt", C}, {"gone.txt", D}, {"typed", M},
                                        {"untracked dir/f", U}}));
}

TEST(ParseStatus, PathsAreTakenExactlyAsGitWroteThem) {
    // With `-z` git neither quotes nor escapes names, so trimming or unquoting would damage them.
    // In "?  leading blank" the first blank is the separator and the second belongs to the name.
    const std::string output = records({
        "? trailing blank ",
        "?  leading blank",
        "? back\\slash",
        "? \"quoted\"",
        "1 .M N... 100644 100644 100644 aaa aaa tab\there",
        "? line\nbreak",
    });
    const ParsedStatus status = parse_status(output);
    EXPECT_EQ(status.unstaged, (Changes{{" leading blank", U}, {"\"quoted\"", U}, {"back\\slash", U}, {"line\nbreak", U},
                                        {"tab\there", M}, {"trailing blank ", U}}));
}

TEST(ParseStatus, SortsByBytesAndKeepsTheOrderOfEqualPaths) {
    const std::string output = records({"? a.txt", "? B.txt", "? dir/x", "? dir", "? dir-x", "1 .D N... 1 1 1 a a dir"});
    const ParsedStatus status = parse_status(output);
    // "B" (42 hex) sorts before "a" (61), and "-" (2D) before "/" (2F), so dir-x precedes dir/x.
    // The two "dir" entries keep their input order, untracked first, which needs a stable sort.
    EXPECT_EQ(status.unstaged, (Changes{{"B.txt", U}, {"a.txt", U}, {"dir", U}, {"dir", D}, {"dir-x", U}, {"dir/x", U}}));
}

TEST(ParseBranches, CurrentFirstThenByName) {
    // Each line is a marker, a tab and a name, with "*" for the current branch. The carriage
    // return is cut off, and a line without a tab or with a blank name is dropped. "main" precedes
    // "alpha" only because it is current.
    const auto branches = parse_branches(" \tzeta\n*\tmain\r\n \talpha\nno tab\n \t \n");
    EXPECT_EQ(branches, (std::vector<BranchInfo>{{"main", true}, {"alpha", false}, {"zeta", false}}));
}

TEST(ParseCommits, FieldsParentsAndMissingParts) {
    // The fields are hash, subject, author, time and parents, split at tabs; two or more parents
    // make a merge. In the last line the tabs in the subject shift the fields: "in" becomes the
    // author and "subject" the time, which reads as 0, while "p1 p2 p3" still lands in the parents
    // field.
    const auto commits = parse_commits(
        "abc1234\tMerge topic\tAda\t1700000000\tp1 p2\n"
        "def5678\tfirst\tBob\t  -5 \t\n"
        " \tblank hash\tX\t1\t\n"
        "1111111\tthree fields\tCy\n"
        "2222222\ttwo fields\n"
        "3333333\tbad time\tDi\t12x\tp1\n"
        "4444444\ttab\tin\tsubject\tp1 p2 p3\n");
    // The blank hash leaves no entry. A missing author becomes "Unknown", and a missing or
    // malformed time becomes 0: "12x" does not count as 12, though " -5 " with blanks around it is
    // read.
    const std::vector<CommitInfo> expected = {
        {"abc1234", "Merge topic", "Ada", 1700000000, true},
        {"def5678", "first", "Bob", -5, false},
        {"1111111", "three fields", "Cy", 0, false},
        {"2222222", "two fields", "Unknown", 0, false},
        {"3333333", "bad time", "Di", 0, false},
        {"4444444", "tab", "in", 0, true},
    };
    EXPECT_EQ(commits, expected);
}

// No commit is made here, so each test decides on its own history, down to having none.
class RepoStatusTest : public ::testing::Test {
protected:
    void SetUp() override { KELTO_SKIP_WITHOUT_GIT(); }
    TempDir dir;
    // The folder's name matters: the status reports it as the repository's name.
    GitRepo repo{dir / "work"};
};

TEST_F(RepoStatusTest, EveryChangeKindInARealRepository) {
    repo.write("modified.txt", "a\n");
    repo.write("both.txt", "a\n");
    repo.write("deleted.txt", "a\n");
    repo.write("typed", "a\n");
    repo.commit_all("base");
    repo.write("modified.txt", "b\n");
    repo.write("both.txt", "b\n");
    repo.git({"add", "both.txt"});
    // Changed again after staging, so the file differs both between HEAD and index and between
    // index and disk.
    repo.write("both.txt", "c\n");
    repo.write("added.txt", "new\n");
    repo.git({"add", "added.txt"});
    std::filesystem::remove(repo.path() / "deleted.txt");
    std::filesystem::remove(repo.path() / "typed");
    // A link in place of the committed regular file makes git report a type change, not a
    // deletion.
    std::filesystem::create_symlink("modified.txt", repo.path() / "typed");
    repo.write("new dir/inner/file.txt", "x");

    const auto status = read_repo_status(repo.path());
    ASSERT_TRUE(status) << status.error().full_text();
    EXPECT_EQ(status->name, "work");
    EXPECT_EQ(status->branch, "main");
    EXPECT_EQ(status->staged, (Changes{{"added.txt", A}, {"both.txt", M}}));
    // The new file is listed with its full path, not as the folder "new dir/".
    EXPECT_EQ(status->unstaged, (Changes{{"both.txt", M}, {"deleted.txt", D}, {"modified.txt", M}, {"new dir/inner/file.txt", U},
                                         {"typed", M}}));
    EXPECT_EQ(status->staged_count, 2u);
    // The counts are per list, so both.txt counts twice: 2 + 5 entries for six files.
    EXPECT_EQ(status->unstaged_count, 5u);
}

TEST_F(RepoStatusTest, NamesWithBlanksAtTheEndQuotesAndBackslashes) {
    repo.write("seed", "");
    repo.commit_all("base");
    // Without `-z` git would put the quote, the backslash and the accented letter in escaped form,
    // and a blank at the end is easily lost to trimming.
    const std::vector<std::string> names = {"ends with blank ", "say \"hi\"", "back\\slash", "caf\xC3\xA9"};
    for (const auto& name : names) repo.write(name, "x\n");
    auto status = read_repo_status(repo.path());
    ASSERT_TRUE(status);
    Changes expected;
    for (const auto& name : names) expected.push_back({name, U});
    // Comparing `std::string` orders by bytes, as the parser does, so the expected list matches
    // however the names above are arranged.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_EQ(status->unstaged, expected);

    repo.git({"add", "-A"});
    status = read_repo_status(repo.path());
    ASSERT_TRUE(status);
    // Staging changes the kind but not the paths, so the sorted list serves again.
    for (auto& change : expected) change.kind = A;
    EXPECT_EQ(status->staged, expected);
}

TEST_F(RepoStatusTest, ConflictsAreListedOnceAsConflicted) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("f.txt", "topic\n");
    repo.commit_all("topic");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "main\n");
    repo.commit_all("main");
    // The merge has to fail: both branches changed the same line, and the conflict it leaves is
    // what the test reads.
    ASSERT_FALSE(repo.try_git({"merge", "-q", "topic"}));

    const auto status = read_repo_status(repo.path());
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->staged.empty());
    // The index holds three versions of a conflicted file (base, ours and theirs), yet it must
    // give a single entry.
    EXPECT_EQ(status->unstaged, (Changes{{"f.txt", C}}));
}

TEST_F(RepoStatusTest, DetachedHeadShowsTheShortHash) {
    repo.write("f", "1");
    repo.commit_all("one");
    repo.git({"checkout", "-q", "--detach"});
    const auto status = read_repo_status(repo.path());
    ASSERT_TRUE(status);
    const std::string hash = repo.git({"rev-parse", "--short", "HEAD"});
    // The last character of git's output is its line end, which the branch text does not have.
    EXPECT_EQ(status->branch, "detached@" + hash.substr(0, hash.size() - 1));
}

TEST_F(RepoStatusTest, AheadAndBehindALocalBareRemote) {
    repo.write("f", "1");
    repo.commit_all("one");
    // Cloned from the repository itself, so both sides share the commit "one" and the distances
    // count from there.
    testing::git_in(dir.path(), {"clone", "-q", "--bare", repo.path().string(), "remote.git"});
    repo.git({"remote", "add", "origin", (dir / "remote.git").string()});
    repo.git({"fetch", "-q", "origin"});
    // Needs the fetch above, which creates origin/main. Without an upstream git reports no
    // distances at all.
    repo.git({"branch", "-q", "--set-upstream-to=origin/main"});

    GitRepo other(dir / "other");
    other.git({"remote", "add", "origin", (dir / "remote.git").string()});
    other.git({"pull", "-q", "origin", "main"});
    other.write("g", "2");
    other.commit_all("theirs");
    other.git({"push", "-q", "origin", "main"});

    repo.write("h", "3");
    repo.commit_all("mine 1");
    repo.write("h", "4");
    repo.commit_all("mine 2");
    // Git measures against its local copy of origin/main, so the other repository's push stays
    // invisible until this fetch.
    repo.git({"fetch", "-q", "origin"});

    const auto status = read_repo_status(repo.path());
    ASSERT_TRUE(status);
    // Ahead are "mine 1" and "mine 2"; behind is "theirs".
    EXPECT_EQ(status->ahead, 2u);
    EXPECT_EQ(status->behind, 1u);
}

TEST_F(RepoStatusTest, BranchesAreRefNamesEvenWhenATagSharesTheName) {
    repo.write("f", "1");
    repo.commit_all("one");
    repo.git({"branch", "feature/x"});
    repo.git({"branch", "alpha"});
    // With a tag of the same name, git's short form of the branch turns into "heads/main" to stay
    // unambiguous. The list must still say "main".
    repo.git({"tag", "main"});
    const auto status = read_repo_status(repo.path());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->branches, (std::vector<BranchInfo>{{"main", true}, {"alpha", false}, {"feature/x", false}}));
}

TEST_F(RepoStatusTest, FifteenNewestCommitsWithMerges) {
    repo.write("f", "0");
    repo.commit_all("c0");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("t", "t");
    repo.commit_all("topic work");
    repo.git({"checkout", "-q", "main"});
    // With c0, the topic commit and the merge this makes 19 commits, so the limit of 15 really
    // cuts the list.
    for (int i = 1; i <= 16; ++i) {
        repo.write("f", std::to_string(i));
        repo.commit_all("c" + std::to_string(i));
    }
    // `--no-ff` asks for a merge commit in any case, and that is the newest commit read below.
    repo.git({"merge", "-q", "--no-ff", "-m", "Merge topic", "topic"});

    const auto status = read_repo_status(repo.path());
    ASSERT_TRUE(status);
    ASSERT_EQ(status->commits.size(), 15u);
    EXPECT_EQ(status->commits[0].subject, "Merge topic");
    EXPECT_TRUE(status->commits[0].is_merge);
    EXPECT_EQ(status->commits[0].author, "Kelto Tester");
    // The time is in seconds. The bound is one a real clock has passed, whereas the 0 that stands
    // for an unreadable time would fail.
    EXPECT_GT(status->commits[0].timestamp, 1'600'000'000);
    EXPECT_EQ(status->commits[1].subject, "c16");
    EXPECT_FALSE(status->commits[1].is_merge);
}

TEST_F(RepoStatusTest, NewRepositoryHasABranchButNoCommits) {
    repo.write("f", "1");
    const auto status = read_repo_status(repo.path());
    // `git log` fails while there is no commit, but the status as a whole must still succeed with
    // an empty list.
    ASSERT_TRUE(status);
    EXPECT_EQ(status->branch, "main");
    EXPECT_TRUE(status->commits.empty());
    // HEAD already names main, yet the branch itself comes into being with the first commit, so
    // there is nothing to list.
    EXPECT_TRUE(status->branches.empty());
    EXPECT_EQ(status->unstaged, (Changes{{"f", U}}));
}

#ifndef _WIN32  // the signing program is a shell script
// A commit that carries a signature, with log.showSignature set and a signing program that leaves
// a mark when it runs: plain git log runs it, a status read must not.
TEST_F(RepoStatusTest, ReadingNeverRunsTheSigningProgram) {
    const auto mark = dir / "gpg-ran";
    const auto gpg = dir.write("fake-gpg", "#!/bin/sh\necho ran >> '" + mark.string() + "'\nexit 1\n");
    std::filesystem::permissions(gpg, std::filesystem::perms::owner_all);
    repo.write("f", "1");
    repo.git({"add", "f"});
    // The hash goes into the middle of a line of the commit object, so the line end that git
    // prints must go.
    const std::string tree(text::trim(repo.git({"write-tree"})));
    // The commit is written by hand, as no real key is at hand to sign it. In a commit object each
    // further line of a header starts with a blank, and the first empty line ends the headers.
    const std::string commit = "tree " + tree +
                               "\nauthor Kelto Tester <tester@kelto.invalid> 1700000000 +0000"
                               "\ncommitter Kelto Tester <tester@kelto.invalid> 1700000000 +0000"
                               "\ngpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----"
                               "\n\nsigned\n";
    const std::string sha(text::trim(repo.git({"hash-object", "-t", "commit", "-w", "--stdin"}, commit)));
    // The object is only stored so far; pointing main at it makes it the commit that HEAD reaches.
    repo.git({"update-ref", "refs/heads/main", sha});
    repo.git({"config", "gpg.program", gpg.string()});
    repo.git({"config", "log.showSignature", "true"});
    // The counter-check: plain git log must run the program here, or the missing mark at the end
    // would prove nothing.
    repo.git({"log", "-n1"});
    ASSERT_TRUE(std::filesystem::exists(mark)) << "the fixture's signature is not checked by git log";
    // Removed so that a mark found later can only come from the status read.
    std::filesystem::remove(mark);

    const auto status = read_repo_status(repo.path());
    ASSERT_TRUE(status);
    ASSERT_EQ(status->commits.size(), 1u);
    EXPECT_EQ(status->commits[0].subject, "signed");
    EXPECT_FALSE(std::filesystem::exists(mark));
}
#endif

TEST_F(RepoStatusTest, AFolderThatIsNotARepositoryFails) {
    // Git also searches the parent folders for a repository, so the test relies on the temporary
    // folder not lying inside one.
    const auto status = read_repo_status(dir.mkdir("plain"));
    ASSERT_FALSE(status);
    // The arguments include `--no-renames`, so a moved file is read as a deletion and an addition;
    // rename records are covered by the parser test alone.
    EXPECT_TRUE(status.error().outermost().starts_with(R"x(git ["status", "--porcelain=v2", "--branch", "-uall", "--no-renames", "-z"] failed: fatal: not a git repository)x"))
        << status.error().outermost();
}

}  // namespace
}  // namespace kelto

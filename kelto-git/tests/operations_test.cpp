/*
 * Runs the staging, discarding, commit, branch and remote functions on real git repositories in
 * temporary folders, then checks the outcome with git itself or by reading the files back. The
 * fixture starts from one committed file, so there is a HEAD to compare with; the case without a
 * commit builds its own repository. Failures are judged by the outermost error text, which holds
 * the exact git arguments, so a change to a command line must be made here too. Tests that lower a
 * process limit or leave a lock undo it before their first assertion on the results.
 */
#include "kelto-git/operations.hpp"

#include "kelto-git/tests/git_fixture.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "kelto-git/tests/silent_server.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace kelto {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::TempDir;

// The repository lives inside the temporary folder, so `dir` must be declared before `repo`:
// members are built in this order and destroyed in reverse.
class Operations : public ::testing::Test {
protected:
    TempDir dir;
    GitRepo repo{dir / "repo"};

    // The base commit gives HEAD a version of tracked.txt. Without it a change to that file would
    // show as untracked or added, not as modified.
    void SetUp() override {
        KELTO_SKIP_WITHOUT_GIT();
        repo.write("tracked.txt", "original\n");
        repo.commit_all("base");
    }
    // Two status letters stand before each path: the first for the index, the second for the
    // working tree. `-uall` names each file in an untracked folder instead of the folder alone.
    std::string short_status() const { return repo.git({"status", "--porcelain", "-uall"}); }
};

TEST_F(Operations, StageAndUnstageOnePathOrEverything) {
    repo.write("tracked.txt", "changed\n");
    repo.write("new.txt", "new\n");
    ASSERT_TRUE(stage_path(repo.path(), "new.txt"));
    // Only new.txt has moved to the first column. The blank before the M of tracked.txt shows that
    // its change is still unstaged.
    EXPECT_EQ(short_status(), "A  new.txt\n M tracked.txt\n");
    ASSERT_TRUE(unstage_path(repo.path(), "new.txt"));
    EXPECT_EQ(short_status(), " M tracked.txt\n?? new.txt\n");
    ASSERT_TRUE(stage_all(repo.path()));
    EXPECT_EQ(short_status(), "A  new.txt\nM  tracked.txt\n");
    ASSERT_TRUE(unstage_all(repo.path()));
    EXPECT_EQ(short_status(), " M tracked.txt\n?? new.txt\n");
}

// This cannot use the fixture, whose base commit would give `git reset` a HEAD to work from.
TEST(Unstaging, BeforeTheFirstCommitFallsBackToRemovingFromTheIndex) {
    KELTO_SKIP_WITHOUT_GIT();
    TempDir dir;
    GitRepo repo(dir / "fresh");
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.git({"add", "-A"});
    ASSERT_TRUE(unstage_path(repo.path(), "a.txt"));
    // The file has left the index but not the disk, so it is untracked again, while b.txt stays
    // staged.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "A  b.txt\n?? a.txt\n");
    ASSERT_TRUE(unstage_all(repo.path()));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? a.txt\n?? b.txt\n");
}

TEST_F(Operations, AFailedResetWithAHeadIsReportedAndNothingIsRemovedFromTheIndex) {
    repo.write("tracked.txt", "changed\n");
    repo.git({"add", "tracked.txt"});
    // Git will not write the index while this file exists, so the reset fails even though HEAD is
    // there.
    repo.write(".git/index.lock", "");
    const auto one = unstage_path(repo.path(), "tracked.txt");
    const auto all = unstage_all(repo.path());
    // Both calls must run while the lock exists. It goes before the assertions, because a failed
    // ASSERT leaves the test at once.
    fs::remove(repo.path() / ".git/index.lock");
    ASSERT_FALSE(one);
    // The reported command is the reset, not a removal from the index: the fallback is for a
    // repository without a HEAD and must not hide another failure.
    EXPECT_TRUE(one.error().outermost().starts_with(R"x(git ["reset", "-q", "HEAD", "--", "tracked.txt"] failed: )x"));
    ASSERT_FALSE(all);
    EXPECT_TRUE(all.error().outermost().starts_with(R"x(git ["reset", "-q", "HEAD"] failed: )x"));
    EXPECT_EQ(short_status(), "M  tracked.txt\n");
}

// Three versions exist at the time of the call: "original" in HEAD, "staged" in the index and the
// last text on disk. The discard restores from the index, so "staged" comes back and not
// "original".
TEST_F(Operations, DiscardTrackedChangesLeavesTheStagedEntryAlone) {
    repo.write("tracked.txt", "staged\n");
    repo.git({"add", "tracked.txt"});
    repo.write("tracked.txt", "staged and changed again\n");
    ASSERT_TRUE(discard_changes(repo.path(), "tracked.txt", false));
    EXPECT_EQ(repo.read("tracked.txt"), "staged\n");
    EXPECT_EQ(short_status(), "M  tracked.txt\n");
}

TEST_F(Operations, DiscardUntrackedFilesAndFolders) {
    repo.write("junk.txt", "x");
    repo.write("junk dir/a/b.txt", "x");
    // The last argument says that the path is untracked. There is no stored version to restore, so
    // discarding means deleting from disk.
    ASSERT_TRUE(discard_changes(repo.path(), "junk.txt", true));
    ASSERT_TRUE(discard_changes(repo.path(), "junk dir/a/b.txt", true));
    // Its only file is already gone, so this call must succeed whether or not the empty folders
    // remain.
    ASSERT_TRUE(discard_changes(repo.path(), "junk dir", true));
    // A path that is not there counts as discarded, so a file deleted in the meantime gives no
    // error.
    ASSERT_TRUE(discard_changes(repo.path(), "never existed", true));
    EXPECT_FALSE(fs::exists(repo.path() / "junk.txt"));
    EXPECT_FALSE(fs::exists(repo.path() / "junk dir"));
    EXPECT_EQ(short_status(), "");
}

TEST_F(Operations, DiscardingAnUntrackedLinkRemovesTheLinkNotItsTarget) {
    const auto keep = dir.write("outside/keep.txt", "precious");
    fs::create_directory_symlink(dir / "outside", repo.path() / "folder-link");
    fs::create_symlink(keep, repo.path() / "file-link");
    ASSERT_TRUE(discard_changes(repo.path(), "folder-link", true));
    ASSERT_TRUE(discard_changes(repo.path(), "file-link", true));
    // `symlink_status` looks at the link itself. A plain `exists` would follow it, and would also
    // say false for a link left behind without its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(repo.path() / "folder-link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(repo.path() / "file-link")));
    EXPECT_EQ(testing::read_all(keep), "precious");
}

TEST_F(Operations, DiscardRefusesAFolderHoldingARepositoryAndPathsOutside) {
    // The repository sits one level below the folder to be discarded, so looking for .git in
    // "vendor" alone would miss it.
    GitRepo nested(repo.path() / "vendor" / "lib");
    nested.write("work.txt", "unpushed work");
    const auto refused = discard_changes(repo.path(), "vendor", true);
    ASSERT_FALSE(refused);
    // The message has to name both the folder asked for and the repository found in it.
    EXPECT_NE(refused.error().outermost().find("vendor"), std::string::npos);
    EXPECT_NE(refused.error().outermost().find((repo.path() / "vendor" / "lib").string()), std::string::npos);
    EXPECT_EQ(nested.read("work.txt"), "unpushed work");

    dir.write("sibling.txt", "x");
    // These are a climb out of the repository, the empty path, an absolute path, and a climb
    // hidden behind a folder: "a/../../sibling.txt" goes down one level and up two, which ends
    // beside the repository.
    for (const char* path : {"../sibling.txt", "", "/tmp", "a/../../sibling.txt"}) {
        EXPECT_FALSE(discard_changes(repo.path(), path, true)) << path;
    }
    EXPECT_TRUE(fs::exists(dir / "sibling.txt"));
}

#ifndef _WIN32  // "*", "?" and ":" cannot stand in Windows names
// Each path names exactly one file: a pattern's other matches are never staged, unstaged or
// checked out with it.
TEST_F(Operations, PathsAreNeverPatterns) {
    // Most special names come with files they would match as patterns: "[id].tsx" with i.tsx and
    // d.tsx, "*.c" with a.c, "x?y" with xzy. A leading ":" introduces special pathspec syntax in
    // git.
    const std::vector<std::string> names = {"[id].tsx", "i.tsx", "d.tsx", "*.c", "a.c", ":weird", "x?y", "xzy"};
    for (const auto& name : names) repo.write(name, "old\n");
    repo.commit_all("names");
    for (const auto& name : names) repo.write(name, "new\n");
    const std::vector<std::string> patterns = {"[id].tsx", "*.c", ":weird", "x?y"};
    for (const auto& name : patterns) ASSERT_TRUE(stage_path(repo.path(), name)) << name;
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "*.c\n:weird\n[id].tsx\nx?y\n");
    for (const auto& name : patterns) ASSERT_TRUE(unstage_path(repo.path(), name)) << name;
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    for (const auto& name : patterns) ASSERT_TRUE(discard_changes(repo.path(), name, false)) << name;
    // Only the four neighbours still differ. Had one name been read as a pattern, its matches
    // would have been restored as well and be missing here.
    EXPECT_EQ(repo.git({"diff", "--name-only"}), "a.c\nd.tsx\ni.tsx\nxzy\n");
}
#endif

#ifndef _WIN32  // only POSIX names can be bytes that are not UTF-8
// A name that is not UTF-8 shows with U+FFFD and is still handled by its real bytes.
TEST_F(Operations, ANameThatIsNotUtf8IsReachedByItsBytes) {
    // In UTF-8 the byte E9 opens a three-byte sequence, which the "." after it does not continue,
    // so the name is invalid.
    const std::string name = "caf\xE9.txt";
    repo.write(name, "x\n");
    const FileChange untracked = read_repo_status(repo.path()).value().unstaged.at(0);
    EXPECT_EQ(untracked.path, name);
    EXPECT_EQ(untracked.display_path(), "caf\xEF\xBF\xBD.txt");
    // The raw `path` is passed on, never `display_path()`: the text with U+FFFD names no file on
    // disk.
    ASSERT_TRUE(stage_path(repo.path(), untracked.path));
    const FileChange staged = read_repo_status(repo.path()).value().staged.at(0);
    EXPECT_EQ(staged.path, name);
    ASSERT_TRUE(unstage_path(repo.path(), staged.path));
    // Git quotes such a name and writes the byte in octal: 351 is 3*64 + 5*8 + 1 = 233, or E9.
    EXPECT_EQ(short_status(), "?? \"caf\\351.txt\"\n");
    ASSERT_TRUE(discard_changes(repo.path(), untracked.path, true));
    EXPECT_EQ(short_status(), "");
}
#endif

#ifndef _WIN32  // a file-descriptor limit as POSIX has it
// A folder that cannot be searched to the end may hide a repository: nothing is removed. Too
// few file descriptors to open the third level stand for any failure to list a folder.
TEST_F(Operations, DiscardRefusesAFolderItCannotSearchToTheEnd) {
    repo.write("deep/keep.txt", "work");
    repo.write("deep/a/b/c/more.txt", "work");
    // POSIX `open` returns the lowest free descriptor, so this number shows where the next ones
    // will start.
    const int lowest_free = ::open("/dev/null", O_RDONLY);
    ::close(lowest_free);
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit narrow = saved;
    // The soft limit is one above the highest number allowed. If `lowest_free` is 5, the limit is
    // 7 and only 5 and 6 can be opened: enough for "deep" and "deep/a", not for "deep/a/b".
    narrow.rlim_cur = static_cast<rlim_t>(lowest_free + 2);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &narrow), 0);
    // The limit holds for the whole process, so it is narrow for this call only and restored
    // before anything is asserted.
    const auto refused = discard_changes(repo.path(), "deep", true);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().outermost().starts_with("refusing to remove deep: cannot check it for a git repository"))
        << refused.error().full_text();
    // Both files must survive: the search has to finish before the first removal, or a refusal
    // could come after part of the folder was gone.
    EXPECT_EQ(repo.read("deep/keep.txt"), "work");
    EXPECT_EQ(repo.read("deep/a/b/c/more.txt"), "work");
}
#endif

TEST_F(Operations, CommitTrimsTheMessageAndReturnsTheShortHash) {
    repo.write("tracked.txt", "next\n");
    repo.git({"add", "-A"});
    for (const char* blank : {"", "  \n\t\r\n "}) {
        const auto refused = commit_staged(repo.path(), blank);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().outermost(), "commit message cannot be empty");
    }
    // Blanks and line ends around the message go, while the empty line between subject and body
    // stays.
    const auto hash = commit_staged(repo.path(), "\n\n  Subject line\n\nBody text.\n\n  ");
    ASSERT_TRUE(hash) << hash.error().full_text();
    // The returned hash has no line end; git's output does.
    EXPECT_EQ(*hash + "\n", repo.git({"rev-parse", "--short", "HEAD"}));
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B"}), "Subject line\n\nBody text.\n\n");  // %B adds one line end

    const auto nothing = commit_staged(repo.path(), "nothing staged");
    ASSERT_FALSE(nothing);
    // `-F -` makes git read the message from standard input, so the message does not appear among
    // the arguments in the error.
    EXPECT_TRUE(nothing.error().outermost().starts_with(R"x(git ["commit", "-F", "-"] failed: )x"));
}

TEST_F(Operations, CheckoutAndCreateBranches) {
    ASSERT_TRUE(create_branch(repo.path(), "topic"));
    EXPECT_EQ(repo.git({"branch", "--show-current"}), "topic\n");
    const auto exists = create_branch(repo.path(), "topic");
    ASSERT_FALSE(exists);
    EXPECT_TRUE(exists.error().outermost().starts_with(R"x(git ["checkout", "-b", "topic"] failed: fatal: )x"));
    ASSERT_TRUE(checkout_branch(repo.path(), "main"));
    EXPECT_EQ(repo.git({"branch", "--show-current"}), "main\n");
    // Git would read these names as options. `git checkout -f`, for one, throws away local
    // changes, so a leading dash must fail.
    EXPECT_FALSE(checkout_branch(repo.path(), "-f"));
    EXPECT_FALSE(create_branch(repo.path(), "--orphan"));
}

TEST_F(Operations, AStaleBranchNameNeverChecksOutAFileOfThatName) {
    repo.write("notes", "committed\n");
    repo.commit_all("notes");
    repo.write("notes", "uncommitted work\n");
    // No branch has this name, but a tracked file does. A plain `git checkout notes` would then
    // restore the file and lose the uncommitted text.
    const auto result = checkout_branch(repo.path(), "notes");
    ASSERT_FALSE(result);
    EXPECT_EQ(repo.read("notes"), "uncommitted work\n");
}

TEST_F(Operations, RemoteOperationsAgainstALocalBareRemote) {
    testing::git_in(dir.path(), {"init", "-q", "--bare", "-b", "main", "remote.git"});
    repo.git({"remote", "add", "origin", (dir / "remote.git").string()});
    // `-u` records the upstream branch, which the push and pull below rely on as they name no
    // remote or branch.
    repo.git({"push", "-q", "-u", "origin", "main"});
    repo.write("tracked.txt", "pushed\n");
    repo.commit_all("to push");
    ASSERT_TRUE(remote_operation(repo.path(), "push"));
    EXPECT_EQ(testing::git_in(dir / "remote.git", {"log", "-1", "--format=%s"}), "to push\n");
    ASSERT_TRUE(remote_operation(repo.path(), "pull"));
    // A name that is neither "push" nor "pull" runs a fetch; this one must not be an error.
    ASSERT_TRUE(remote_operation(repo.path(), "anything else fetches"));
    repo.git({"remote", "set-url", "origin", (dir / "missing.git").string()});
    const auto failed = remote_operation(repo.path(), "fetch");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().outermost().starts_with(R"x(git ["fetch", "--all", "--prune"] failed: )x"));
}

#ifndef _WIN32
// A remote that accepts the connection and never answers: with a stall limit the operation ends
// with a clear error instead of waiting for as long as the server holds it. Over HTTP git's own
// low-speed limit may end it first, with curl's reason.
TEST_F(Operations, ARemoteThatNeverAnswersEndsAtTheStallLimit) {
    testing::SilentServer server;
    for (const char* scheme : {"git", "http"}) {
        SCOPED_TRACE(scheme);
        // `try_git` because the first round has no origin to remove yet.
        repo.try_git({"remote", "remove", "origin"});
        repo.git({"remote", "add", "origin", server.url(scheme)});
        const auto failed = remote_operation(repo.path(), "fetch", RunControl{.stall_limit = std::chrono::milliseconds(300)});
        ASSERT_FALSE(failed);
        const std::string& text = failed.error().outermost();
        // With a stall limit the arguments gain `--progress`, absent from the fetch error without
        // a limit. Git reports progress to something other than a terminal only when given this
        // option.
        EXPECT_TRUE(text.starts_with(R"x(git ["fetch", "--all", "--prune", "--progress"] failed: )x")) << text;
        const bool stalled = text.ends_with("no progress for 300 ms");
        EXPECT_TRUE(stalled || (scheme == std::string_view("http") && text.find("too slow") != std::string::npos)) << text;
    }
    // One connection or more for each scheme, which shows that the fetches reached the server and
    // were not simply refused.
    EXPECT_GE(server.accepted(), 2);
}

// A silent remote is asked to end before it is killed: its transport, which cleans up when asked,
// has done so by the time the operation returns. (The limit leaves the transport ample time to
// start and set up its clean-up, which it notes.)
TEST_F(Operations, TheStallLimitAsksASilentRemoteToEndFirst) {
    const auto asked = dir / "asked";
    const auto ready = dir / "ready";
    // The sleep runs in the background because a shell holds a trap back until its foreground
    // command ends, whereas `wait` is interrupted at once. With the sleep in front, TERM would go
    // unanswered for up to 600 seconds.
    const auto transport = dir.write("transport", "trap 'echo asked >\"" + asked.string() + "\"; exit 0' TERM\ntouch \"" +
                                                      ready.string() + "\"\nsleep 600 &\nwait\n");
    repo.git({"config", "core.sshCommand", "sh " + transport.string()});
    repo.git({"remote", "add", "origin", "ssh://remote.invalid/repo.git"});
    const auto failed = remote_operation(repo.path(), "fetch", RunControl{.stall_limit = std::chrono::seconds(3)});
    ASSERT_FALSE(failed);
    // Whole seconds are written as "3 s", while the shorter limit in the test above reads "300
    // ms".
    EXPECT_TRUE(failed.error().outermost().ends_with("no progress for 3 s")) << failed.error().outermost();
    // Checked first: without this mark, a missing `asked` could just mean that the trap was not
    // set in time.
    ASSERT_TRUE(fs::exists(ready));
    EXPECT_TRUE(fs::exists(asked));
}
#endif

}  // namespace
}  // namespace kelto

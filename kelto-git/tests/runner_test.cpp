/*
 * Checks how git arguments are rendered for messages and how git is run as a child process.
 * Successful runs must hand back git's text, and failed ones an error made of the rendered
 * arguments and a reason. The reason comes from git's own output, or from the stall limit or stop
 * request that ended it. Aliases that start with "!" run shell commands inside git, which lets the
 * tests look at the environment git receives or make it hang.
 */
#include "kelto-git/runner.hpp"

#include "kelto-git/tests/git_fixture.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

using testing::GitRepo;
using testing::TempDir;

TEST(RenderGitArgs, EscapesLikeAListOfQuotedTexts) {
    EXPECT_EQ(render_git_args({}), "[]");
    // The input holds a real tab. The expected text is a raw string, so its \t is a backslash and
    // a letter.
    EXPECT_EQ(render_git_args({"for-each-ref", "--format=%(HEAD)\t%(refname:lstrip=2)"}),
              R"x(["for-each-ref", "--format=%(HEAD)\t%(refname:lstrip=2)"])x");
    // Valid UTF-8 stays readable, a control character becomes its code in braces, and the stray
    // byte FF turns into U+FFFD.
    EXPECT_EQ(render_git_args({"a\"b\\c", "line\r\n", "esc\x1b", "caf\xC3\xA9", "bad\xFF"}),
              "[\"a\\\"b\\\\c\", \"line\\r\\n\", \"esc\\u{1b}\", \"caf\xC3\xA9\", \"bad\xEF\xBF\xBD\"]");
}

class RunGit : public ::testing::Test {
protected:
    void SetUp() override { KELTO_SKIP_WITHOUT_GIT(); }
    TempDir dir;
    // The blanks in the folder name would break a run that passed the path through a shell
    // unquoted.
    GitRepo repo{dir / "repo with blanks"};
};

TEST_F(RunGit, ReturnsStandardOutputUnchanged) {
    const auto out = run_git(repo.path(), {"rev-parse", "--show-toplevel"});
    ASSERT_TRUE(out) << out.error().full_text();
    // Git prints the path with links resolved, and a temporary folder may be reached through one,
    // hence `canonical`. The line end is kept.
    EXPECT_EQ(*out, std::filesystem::canonical(repo.path()).string() + "\n");
}

TEST_F(RunGit, ReturnsStandardErrorWhenTheOutputIsBlank) {
    repo.write("f", "x");
    repo.commit_all("first");  // so that HEAD exists; the branch switch itself only talks on stderr
    const auto out = run_git(repo.path(), {"checkout", "-b", "topic"});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "Switched to a new branch 'topic'\n");
}

TEST_F(RunGit, FailureCarriesTheArgumentsAndGitsTrimmedMessage) {
    repo.write("f", "one\n");
    repo.commit_all("first");
    // Left uncommitted, so that the diffs below have a difference to report through their exit
    // code.
    repo.write("f", "two\n");
    struct Case {
        GitArgs args;
        std::string message;
    };
    const Case cases[] = {
        // the message on standard error
        {{"rev-parse", "--verify", "nope"}, R"x(git ["rev-parse", "--verify", "nope"] failed: fatal: Needed a single revision)x"},
        // nothing on either output
        {{"diff", "--quiet"}, R"x(git ["diff", "--quiet"] failed: )x"},
    };
    for (const auto& c : cases) {
        const auto out = run_git(repo.path(), c.args);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().outermost(), c.message);
    }
    // A message only on standard output: the diff itself, trimmed.
    const auto out = run_git(repo.path(), {"diff", "--exit-code", "--no-color"});
    ASSERT_FALSE(out);
    EXPECT_TRUE(out.error().outermost().starts_with("git [\"diff\", \"--exit-code\", \"--no-color\"] failed: diff --git a/f b/f"));
    // No line end after the last diff line: the message is trimmed, unlike the output of a
    // successful run.
    EXPECT_TRUE(out.error().outermost().ends_with("+two"));
}

TEST_F(RunGit, DecodesInvalidBytesWithReplacementCharacters) {
    repo.write("latin1", "caf\xE9\n");
    repo.git({"add", "latin1"});
    // ":latin1" names the file's version in the index, so no commit is needed.
    const auto out = run_git(repo.path(), {"show", ":latin1"});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "caf\xEF\xBF\xBD\n");
}

TEST_F(RunGit, WithStdinWritesTheWholeInputAndEmptyInputAtOnce) {
    // Git reads until its input ends, so even with nothing to write the pipe must be closed, or
    // this call would wait. The result is the hash of an empty blob.
    const auto empty = run_git_with_stdin(repo.path(), {"hash-object", "--stdin"}, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391\n");
    // At 3 MiB this is far more than a pipe usually holds, so the input can only arrive whole if
    // writing goes on while git reads.
    const std::string big(3 * 1024 * 1024, 'x');
    const auto hash = run_git_with_stdin(repo.path(), {"hash-object", "--stdin"}, big);
    ASSERT_TRUE(hash);
    EXPECT_EQ(*hash, repo.git({"hash-object", "--stdin"}, big));
    const auto failed = run_git_with_stdin(repo.path(), {"apply", "--cached", "-"}, "not a patch\n");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().outermost().starts_with(R"x(git ["apply", "--cached", "-"] failed: )x"));
}

TEST_F(RunGit, CredentialPromptsAreSwitchedOff) {
    const auto out = run_git(repo.path(), {"-c", "alias.prompt-setting=!printenv GIT_TERMINAL_PROMPT", "prompt-setting"});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "0\n");
}

#ifndef _WIN32
// An alias that hangs (as a slow hook would) ends at the stall limit or on a stop request, with
// a message that says which; the low-speed limit for HTTP comes with the stall limit.
TEST_F(RunGit, AStallOrAStopEndsGitWithAMessageThatSaysWhich) {
    const GitArgs hang = {"-c", "alias.hang=!sleep 600", "hang"};
    const auto stalled = run_git(repo.path(), hang, RunControl{.stall_limit = std::chrono::milliseconds(200)});
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().outermost(), R"x(git ["-c", "alias.hang=!sleep 600", "hang"] failed: no progress for 200 ms)x");

    std::stop_source stop;
    // The stop is requested before the run starts, so the result does not depend on timing.
    stop.request_stop();
    const auto cancelled = run_git(repo.path(), hang, RunControl{.stop = stop.get_token()});
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().outermost(), R"x(git ["-c", "alias.hang=!sleep 600", "hang"] failed: cancelled)x");

    const GitArgs limits = {"-c", "alias.limits=!printenv GIT_HTTP_LOW_SPEED_LIMIT GIT_HTTP_LOW_SPEED_TIME", "limits"};
    const auto shown = run_git(repo.path(), limits, RunControl{.stall_limit = std::chrono::seconds(60)});
    ASSERT_TRUE(shown) << shown.error().full_text();
    // `printenv` prints one value a line: the speed limit of 1 byte a second, then the 60 seconds
    // taken from the stall limit.
    EXPECT_EQ(*shown, "1\n60\n");
}
#endif

TEST_F(RunGit, AMissingGitCannotStart) {
    const std::string saved_path = std::getenv("PATH");
    // The folder holds no git program, so the search through PATH finds nothing. PATH belongs to
    // the whole process, so it is put back before the assertions can end the test.
    testing::set_env("PATH", dir.path().string().c_str());
    const auto run = run_git(repo.path(), {"status"});
    const auto with_stdin = run_git_with_stdin(repo.path(), {"apply", "-"}, "x");
    testing::set_env("PATH", saved_path.c_str());
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().outermost(), R"x(failed to execute git ["status"])x");
    ASSERT_FALSE(with_stdin);
    // The two functions word a failed start differently: "execute" without input, "spawn" with it.
    EXPECT_EQ(with_stdin.error().outermost(), R"x(failed to spawn git ["apply", "-"])x");
}

}  // namespace
}  // namespace kelto

/*
 * Drives real child processes, for the greater part small `sh` scripts, and checks what comes back
 * from them. `run_sh` covers the plain case of running a script to its end; tests that act on a
 * child while it runs use `start_process` and then `finish`, `wait` or `detach`. Scripts that must
 * be caught at a certain point create a file, and the test polls for it before going on. Whether a
 * process is really gone is read from /proc or asked with signal 0.
 */
#include "kelto-platform/process.hpp"

#include "kelto-platform/tests/live_processes.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <stop_token>
#include <thread>
#include <sstream>

namespace kelto {
namespace {

ProcessOutput run_sh(const std::string& script, std::vector<std::string> args = {}, std::optional<std::string> input = {}) {
    // After `-c` and the script, `sh` takes the next word as $0. The extra "sh" fills that place,
    // so that `args` start at $1.
    ProcessSpec spec{.program = "sh", .args = {"-c", script, "sh"}};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    spec.input = std::move(input);
    auto result = run_process(spec);
    // A failed start is recorded here and an empty output returned, so the caller's own checks
    // still run. An ASSERT could not be used, as it returns without a value.
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().full_text());
    return result ? *result : ProcessOutput{};
}

TEST(Process, PassesEveryArgumentWholeWithoutAShell) {
    const auto output = run_sh(R"(for a in "$@"; do printf '<%s>' "$a"; done)", {"a b", "\"q\"", "$HOME", "x;y", "", "back\\slash"});
    EXPECT_EQ(output.out, "<a b><\"q\"><$HOME><x;y><><back\\slash>");
    EXPECT_TRUE(output.succeeded());
}

TEST(Process, SeparatesTheOutputsAndReportsTheExitCode) {
    const auto output = run_sh("echo out; echo err >&2; exit 3");
    EXPECT_EQ(output.out, "out\n");
    EXPECT_EQ(output.err, "err\n");
    EXPECT_EQ(output.exit_code, 3);
    EXPECT_FALSE(output.succeeded());
}

// The child fills standard error before it reads, while 8 MiB of input waits to be written. A
// parent that wrote all its input before reading any output would block on a full pipe, with the
// child blocked on the other one.
TEST(Process, LargeInputAndBothLargeOutputsDoNotDeadlock) {
    std::string input;
    for (int i = 0; input.size() < 8u * 1024 * 1024; ++i) input += "line " + std::to_string(i) + "\n";
    // Writes a megabyte to standard error before it reads anything, then echoes the input.
    const auto output = run_sh("head -c 1048576 /dev/zero >&2; cat", {}, input);
    EXPECT_EQ(output.out, input);
    EXPECT_EQ(output.err.size(), 1048576u);
    EXPECT_TRUE(output.input_complete);
}

TEST(Process, EmptyOrNoInputEndsTheChildsInputAtOnce) {
    // `cat` returns only at the end of its input, so "done" appears only if that input was closed,
    // for an empty string as for no input.
    EXPECT_EQ(run_sh("cat; echo done", {}, std::string()).out, "done\n");
    EXPECT_EQ(run_sh("cat; echo done").out, "done\n");
}

TEST(Process, AChildThatStopsReadingNeitherKillsUsNorHangs) {
    // Four MiB is more than a pipe holds by default, so the write is still under way when the
    // reader goes away. Such a write raises SIGPIPE, whose default action would end the test
    // program.
    const auto output = run_sh("exit 0", {}, std::string(4 * 1024 * 1024, 'x'));
    EXPECT_TRUE(output.succeeded());
    EXPECT_FALSE(output.input_complete);
}

TEST(Process, AChildKilledByASignalHasFailed) {
    // `$$` is the shell's own id, so the child itself dies of the signal: there is a signal to
    // report and no exit code.
    const auto output = run_sh("kill -9 $$");
    EXPECT_FALSE(output.exit_code.has_value());
    EXPECT_EQ(output.signal, SIGKILL);
    EXPECT_FALSE(output.succeeded());
}

TEST(Process, WorkingFolderAndEnvironment) {
    testing::TempDir dir;
    ::setenv("KELTO_INHERITED", "kept", 1);
    ::setenv("KELTO_REPLACED", "old", 1);
    // `pwd -P` prints the folder with links resolved, which is why the expected text uses the
    // canonical path.
    ProcessSpec spec{.program = "sh", .args = {"-c", "pwd -P; echo $KELTO_INHERITED $KELTO_REPLACED $KELTO_ADDED"}};
    spec.working_dir = dir.path();
    spec.extra_env = {{"KELTO_REPLACED", "new"}, {"KELTO_ADDED", "added"}};
    const auto output = run_process(spec);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->out, std::filesystem::canonical(dir.path()).string() + "\nkept new added\n");
    ::unsetenv("KELTO_INHERITED");
    ::unsetenv("KELTO_REPLACED");
}

TEST(Process, ChildHasItsOwnSessionAndNoLeakedDescriptors) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(leaked, 0);
    // The fields read from stat are the id, name, state, parent, process group and session. A
    // process leads a session when its id equals the session's. The descriptor number arrives as
    // $1, and the closing `true` keeps a failed test from becoming the exit code.
    const auto output = run_sh(
        R"(read -r pid comm state ppid pgrp sid rest < /proc/$$/stat; [ "$pid" = "$sid" ] && echo leader; [ -e /proc/$$/fd/$1 ] && echo leaked; true)",
        {std::to_string(leaked)});
    ::close(leaked);
    EXPECT_EQ(output.out, "leader\n");
}

TEST(Process, KillEndsARunningChildAndWaitReapsIt) {
    // The sleep is long enough that the child is still running when `has_exited` is first asked.
    auto child = start_process(ProcessSpec{.program = "sleep", .args = {"60"}, .capture_output = false});
    ASSERT_TRUE(child);
    EXPECT_GT(child->id(), 0);
    EXPECT_EQ(child->has_exited(), false);
    ASSERT_TRUE(child->kill());
    ASSERT_TRUE(child->wait());
    EXPECT_EQ(child->has_exited(), true);
    EXPECT_TRUE(child->kill());  // already reaped: left alone, no error
    EXPECT_TRUE(child->wait());
}

TEST(Process, HasExitedSeesAChildThatEndedByItself) {
    auto child = start_process(ProcessSpec{.program = "true", .capture_output = false});
    ASSERT_TRUE(child);
    // Polls for about a second at the least before giving up. An error counts as exited here and
    // so ends the loop, leaving the check below to report it.
    for (int i = 0; i < 500 && !child->has_exited().value_or(true); ++i) ::usleep(2000);
    EXPECT_EQ(child->has_exited(), true);
}

TEST(Process, UncapturedOutputGoesNowhereAndFinishStillReportsTheExit) {
    auto child = start_process(ProcessSpec{.program = "sh", .args = {"-c", "echo hidden; echo hidden >&2; exit 4"},
                                           .capture_output = false});
    ASSERT_TRUE(child);
    const auto output = child->finish();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->out, "");
    EXPECT_EQ(output->err, "");
    EXPECT_EQ(output->exit_code, 4);
}

TEST(Process, ADetachedChildRunsOnAndTheCallerDoesNotWait) {
    testing::TempDir dir;
    const auto marker = dir / "marker";
    // The marker's path is passed as $0, which keeps it out of the script's text and needs no
    // quoting there.
    auto child = start_process(ProcessSpec{.program = "sh", .args = {"-c", "sleep 0.2; touch \"$0\"", marker.string()},
                                           .capture_output = false});
    ASSERT_TRUE(child);
    // Taken before `detach`, after which `id()` gives -1.
    const long pid = child->id();
    child->detach();
    EXPECT_EQ(child->id(), -1);
    EXPECT_FALSE(child->wait());
    // Signal 0 delivers nothing and only tells whether the id exists. It succeeds for a zombie
    // too, so its failure at the end of the test shows that the child was reaped.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);  // still running
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) ::usleep(2000);
    EXPECT_TRUE(std::filesystem::exists(marker));
    // Reaped in the background: no zombie is left.
    for (int i = 0; i < 500 && ::kill(static_cast<pid_t>(pid), 0) == 0; ++i) ::usleep(2000);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
}

// The control ends the whole process group: the shell and the sleep it started (whose id it
// writes to a file before it waits).
TEST(Process, AStopRequestOrAStallEndsTheChildAndWhatItStarted) {
    struct Case {
        const char* name;
        bool stop;
        std::optional<std::chrono::milliseconds> stall_limit;
        Cutoff expected;
    };
    for (const Case& c : {Case{"stop request", true, std::nullopt, Cutoff::Stopped},
                          Case{"stall", false, std::chrono::milliseconds(300), Cutoff::Stalled}}) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const auto marker = dir / "sleeper";
        std::stop_source stop;
        // The id is written under another name and then renamed, so once the marker exists its
        // content is complete. The script prints nothing to its outputs, and `wait` keeps the
        // shell alive; that silence is what the stall case needs.
        ProcessSpec spec{.program = "sh", .args = {"-c", "sleep 600 & echo $! >\"$0.tmp\"; mv \"$0.tmp\" \"$0\"; wait", marker.string()}};
        spec.control = {.stop = stop.get_token(), .stall_limit = c.stall_limit};
        auto child = start_process(spec);
        ASSERT_TRUE(child);
        // Declared after the marker and the stop source its thread refers to, so it is joined
        // before they are destroyed, also when an ASSERT leaves early.
        std::jthread stopper;
        if (c.stop) stopper = std::jthread([&] {
            // The stop waits for the marker so that the sleep is already running and has to be
            // ended along with the shell.
            testing::eventually_true([&] { return std::filesystem::exists(marker); });
            stop.request_stop();
        });
        const auto output = child->finish();
        ASSERT_TRUE(output);
        EXPECT_EQ(output->cutoff, c.expected);
        EXPECT_FALSE(output->succeeded());
        // A stall may end the shell before it started the sleep; a sleep that started has ended.
        if (!std::filesystem::exists(marker)) continue;
        // The sleep is the shell's child, not this process's, so it cannot be waited for and its
        // state is polled instead.
        const long sleeper = std::stol(testing::read_all(marker));
        EXPECT_TRUE(testing::eventually_true([&] { return testing::process_ended(sleeper); }));
    }
}

// Ending a run asks the group first: a child that cleans up when asked does so and exits by
// itself; one that ignores the request (and so the sleep it started) is killed after the grace.
TEST(Process, EndingARunAsksFirstAndKillsWhatIgnoresTheRequest) {
    struct Case {
        const char* name;
        const char* script;
        bool cleans_up;
    };
    // Each script creates the ready file only after its trap is set, so the stop cannot come
    // before the shell is prepared. An ignored signal stays ignored in the programs a shell
    // starts, so in the second case the sleep outlasts the request as well. Its id is written
    // before the ready file, and can be read safely afterwards.
    for (const Case& c : {Case{"cleans up", "trap 'echo asked >\"$0.asked\"; exit 0' TERM; sleep 600 & touch \"$0\"; wait", true},
                          Case{"ignores", "trap '' TERM; sleep 600 & echo $! >\"$0.sleep\"; touch \"$0\"; wait", false}}) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const auto ready = dir / "ready";
        std::stop_source stop;
        ProcessSpec spec{.program = "sh", .args = {"-c", c.script, ready.string()}, .control = {.stop = stop.get_token()}};
        auto child = start_process(spec);
        ASSERT_TRUE(child);
        std::jthread stopper([&] {
            testing::eventually_true([&] { return std::filesystem::exists(ready); });
            stop.request_stop();
        });
        const auto output = child->finish();
        ASSERT_TRUE(output);
        // The cutoff tells why the run was ended, not how the child went: it is the same for the
        // shell that exits with 0 by itself and for the one that is killed.
        EXPECT_EQ(output->cutoff, Cutoff::Stopped);
        EXPECT_EQ(std::filesystem::exists(dir / "ready.asked"), c.cleans_up);
        if (!c.cleans_up) {
            const long sleeper = std::stol(testing::read_all(dir / "ready.sleep"));
            EXPECT_TRUE(testing::eventually_true([&] { return testing::process_ended(sleeper); }));
        }
    }
}

TEST(Process, AChildThatKeepsWritingIsNotStalledAndAnEarlierStopEndsItAtOnce) {
    // Ten lines a tenth of a second apart, against a limit fifty times that gap.
    ProcessSpec spec{.program = "sh", .args = {"-c", "for i in 1 2 3 4 5 6 7 8 9 10; do echo $i; sleep 0.1; done"}};
    spec.control.stall_limit = std::chrono::seconds(5);
    const auto output = run_process(spec);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->succeeded());
    EXPECT_EQ(output->cutoff, Cutoff::None);

    std::stop_source stop;
    // Requested before the child is started, so the run must notice a token that is already set
    // rather than wait for a change.
    stop.request_stop();
    const auto stopped = run_process(ProcessSpec{.program = "sleep", .args = {"600"}, .control = {.stop = stop.get_token()}});
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->cutoff, Cutoff::Stopped);
}

TEST(Process, AMissingProgramCannotStart) {
    // A missing program gives a failed result, not an output with an exit code such as the 127 a
    // shell reports. Both a bare name and a full path are tried.
    EXPECT_FALSE(run_process(ProcessSpec{.program = "kelto-no-such-program"}));
    EXPECT_FALSE(run_process(ProcessSpec{.program = "/nonexistent/program"}));
}

}  // namespace
}  // namespace kelto

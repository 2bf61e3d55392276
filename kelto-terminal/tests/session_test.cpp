/*
 * Runs real child processes in terminal sessions and checks the screen text, the wakeup channel
 * and the fate of the processes. start_script launches a shell script, eventually polls because
 * output arrives on its own time, and drain empties the wakeup queue. Tests close a terminal by
 * resetting the session pointer while keeping the receiver, which lets them see the channel close
 * afterwards.
 */
#include "kelto-terminal/session.hpp"
#include "kelto-platform/tests/live_processes.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace fs = std::filesystem;

namespace kelto {
namespace {

using namespace std::chrono_literals;

// The condition runs again on each poll, so one with side effects, such as counting drained
// wakeups, has to add up its results across calls.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One more try after the deadline, so that a condition which came true during the last sleep
    // still counts.
    return done();
}

TerminalSession::Started start_script(const std::string& script, std::uint16_t rows = 8, std::uint16_t cols = 60,
                                      fs::path folder = fs::current_path()) {
    auto started = TerminalSession::spawn_command(std::move(folder), rows, cols, {"/bin/sh", {"-c", script}, "sh"});
    EXPECT_TRUE(started) << (started ? "" : started.error().full_text());
    return std::move(*started);
}

// Does not wait: it stops at the first empty receive, and wakeups sent later are left for the next
// call.
int drain(Receiver<TerminalWakeup>& wakeups) {
    int count = 0;
    while (wakeups.try_receive()) ++count;
    return count;
}

TEST(TerminalSession, AnswersQueriesSplitAcrossReadsAndNothingElse) {
    // The child asks, reads the raw reply bytes and prints them readably.
    const std::string script = R"(stty raw -echo
printf '\033[2;5H\033[6'; sleep 0.3; printf 'n'
r1=$(dd bs=1 count=6 2>/dev/null | od -An -c | tr -d ' \n')
printf '\033[>c\033[?6n\033[5;6n\033[7n\033[n\033['; sleep 0.3; printf '5n'
r2=$(dd bs=1 count=4 2>/dev/null | od -An -c | tr -d ' \n')
printf '\033[c'
r3=$(dd bs=1 count=7 2>/dev/null | od -An -c | tr -d ' \n')
printf '\033[H\033[2J%s|%s|%s' "$r1" "$r2" "$r3"
exec sleep 30
)";
    // The dd counts equal the lengths of the expected replies: 6 bytes for ESC[2;5R, 4 for ESC[0n
    // and 7 for ESC[?1;2c. If a reply did not come, dd would block and the wait below would time
    // out. Raw mode hands over bytes without a line end, and -echo keeps the replies off the
    // screen.
    auto started = start_script(script);
    // The "c" is the last character the script prints and occurs nowhere before it, so finding it
    // means the output is complete.
    EXPECT_TRUE(eventually([&] { return started.session->visible_text().find("c") != std::string::npos; }));
    // Had any unanswered query produced bytes, the second reply would not be the status report.
    EXPECT_EQ(started.session->visible_text(), "033[2;5R|033[0n|033[?1;2c");
}

TEST(TerminalSession, ShellThatExitsGivesOneLastWakeupAfterExited) {
    auto started = start_script("exit 0");
    int wakeups = 0;
    ASSERT_TRUE(eventually([&] {
        wakeups += drain(started.wakeups);
        return started.wakeups.is_closed();
    }));
    // The script prints nothing, so the one wakeup is that of the exit.
    EXPECT_EQ(wakeups, 1);
    EXPECT_TRUE(started.session->exited());
    // An ended session stays usable.
    started.session->write_input("ls\r");
    started.session->resize(10, 40);
    EXPECT_TRUE(started.session->snapshot().exited);
}

TEST(TerminalSession, ChildSeesTheTerminalItsFolderAndItsSize) {
    const fs::path folder = fs::temp_directory_path();
    auto started = start_script("printf '%s %s|' \"$TERM\" \"$COLORTERM\"; pwd; read line; stty size; exec sleep 30", 8, 60, folder);
    EXPECT_TRUE(eventually([&] { return started.session->visible_text().find('|') != std::string::npos; }));
    // The child is now blocked in "read line", so stty runs after this resize and has to report
    // the new size.
    started.session->resize(12, 70);
    EXPECT_EQ(started.session->size(), (std::pair<std::uint16_t, std::uint16_t>{12, 70}));
    started.session->write_input("\r");
    EXPECT_TRUE(eventually([&] { return started.session->visible_text().find("12 70") != std::string::npos; }));
    // The echoed line end makes the empty line before the size. The shell's pwd gives the resolved
    // path, hence canonical, while cwd below keeps the path as it was passed in.
    EXPECT_EQ(started.session->visible_text(), "xterm-256color truecolor|" + fs::canonical(folder).string() + "\n\n12 70");
    EXPECT_EQ(started.session->cwd, folder);
}

TEST(TerminalSession, RealShellFollowsResizes) {
    auto started = TerminalSession::spawn(fs::current_path(), 16, 100);
    ASSERT_TRUE(started) << started.error().full_text();
    started->session->resize(2, 10);  // clamped
    started->session->write_input("stty size\r");
    // "4 20" cannot come from the echo of the typed command, so it must be the output of stty,
    // with 2 x 10 raised to the smallest size.
    EXPECT_TRUE(eventually([&] { return started->session->visible_text().find("4 20") != std::string::npos; })) << started->session->visible_text();
    started->session->resize(20, 90);
    started->session->write_input("clear; stty size\r");
    EXPECT_TRUE(eventually([&] { return started->session->visible_text().find("20 90") != std::string::npos; }));
    EXPECT_FALSE(started->session->shell_label.empty());
}

TEST(TerminalSession, ScrollbackOffsetsAndVisibleText) {
    auto started = start_script("seq 1 30; exec sleep 30", 4, 20);
    TerminalSession& session = *started.session;
    // Waits for the complete output, since the offsets below count on 31 rows with 27 of them
    // scrolled off.
    ASSERT_TRUE(eventually([&] { return session.visible_text() == "28\n29\n30"; })) << session.visible_text();
    session.scroll_by(5);
    EXPECT_EQ(session.snapshot().scrollback, 5u);
    EXPECT_EQ(session.visible_text(), "23\n24\n25\n26");
    session.write_input("");  // no bytes: the view stays
    EXPECT_EQ(session.snapshot().scrollback, 5u);
    session.write_input("x");  // typing returns to the live screen
    EXPECT_EQ(session.snapshot().scrollback, 0u);
    session.scroll_by(100);
    // The echoed "x" adds no row, so the request for 100 stops at the same 27.
    EXPECT_EQ(session.snapshot().scrollback, 27u);
    session.scroll_to_bottom();
    EXPECT_EQ(session.snapshot().scrollback, 0u);
}

TEST(TerminalSession, CopyJoinsAWrappedLineAlsoFromTheScrollback) {
    // 30 characters on 20 columns wrap; a line of exactly 20 only fills its row.
    auto started = start_script("printf 'abcdefghijklmnopqrstuvwxyz0123\\n'; printf 'ABCDEFGHIJKLMNOPQRST\\n'; seq 1 3; "
                                "printf end; exec sleep 30",
                                4, 20);
    TerminalSession& session = *started.session;
    ASSERT_TRUE(eventually([&] { return session.visible_text() == "1\n2\n3\nend"; })) << session.visible_text();
    // The output takes 7 rows, two of them for the wrapped line, so 3 are in the scrollback and
    // this reaches the very top.
    session.scroll_by(3);
    EXPECT_EQ(session.visible_text(), "abcdefghijklmnopqrstuvwxyz0123\nABCDEFGHIJKLMNOPQRST\n1");
}

// Kills the jobs a test recorded, whatever the test found.
struct KillAtEnd {
    std::vector<long> pids;
    // Also runs when a failed ASSERT leaves the test early; otherwise the sleeps, which last about
    // 13 minutes, could outlive it. Processes that have already ended get no signal.
    ~KillAtEnd() {
        for (const long pid : pids)
            if (!testing::process_ended(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
};

// stol skips the line end that echo wrote but throws on an empty file, so call this after the
// "ready" file exists.
long pid_in(const fs::path& file) { return std::stol(testing::read_all(file)); }

TEST(TerminalSession, ClosingHangsUpTheJobsAndEndsTheShellWhileJobsThatIgnoreTheHangUpLiveOn) {
    // A shell that ends on the hang-up, and one that ignores it (its jobs, started before, do not)
    // and is killed after the grace.
    for (const std::string shell_deafness : {"", "trap '' HUP; "}) {
        SCOPED_TRACE(shell_deafness);
        const testing::TempDir folder;
        // With -i bash turns on job control and gives background jobs process groups of their own,
        // so a hang-up has to reach more than the shell's group. The other two options keep the
        // user's startup files out.
        auto started = TerminalSession::spawn_command(folder.path(), 8, 60, {"/bin/bash", {"--norc", "--noprofile", "-i"}, "bash"});
        ASSERT_TRUE(started) << started.error().full_text();
        // "ready" is written last, so once it exists the three pid files are complete. nohup makes
        // the first sleep ignore the hang-up, and the second one keeps the default and dies of it.
        started->session->write_input("nohup sleep 779 >/dev/null 2>&1 & echo $! >deaf; sleep 777 & echo $! >job; echo $$ >shell; " +
                                      shell_deafness + "echo >ready\r");
        ASSERT_TRUE(eventually([&] { return fs::exists(folder / "ready"); })) << started->session->visible_text();
        const long deaf = pid_in(folder / "deaf");
        const long job = pid_in(folder / "job");
        const long shell = pid_in(folder / "shell");
        const KillAtEnd cleanup{{deaf, job}};
        // Makes sure the three are alive before closing; a process that had already died would let
        // the checks below pass for nothing.
        for (const long pid : {deaf, job, shell}) ASSERT_FALSE(testing::process_ended(pid)) << pid;

        const auto released = std::chrono::steady_clock::now();
        started->session.reset();  // the tab's reference was the last one
        // A zombie keeps its /proc entry until its parent waits for it, so this demands more than
        // that the process has ended.
        const auto reaped = [](long pid) { return !fs::exists("/proc/" + std::to_string(pid)); };
        EXPECT_TRUE(eventually([&] { return reaped(shell); })) << "the shell is left running or a zombie";
        EXPECT_TRUE(eventually([&] { return testing::process_ended(job); })) << "the job did not end on the hang-up";
        // Gives the closing time to finish, so that a late kill of the surviving job would still
        // be seen.
        std::this_thread::sleep_until(released + 2s);
        EXPECT_FALSE(testing::process_ended(deaf)) << "the job that ignores the hang-up was ended";
    }
}

TEST(TerminalSession, ClosingWhileTheChildFloodsEndsTheReader) {
    auto started = start_script("exec yes kelto");
    int wakeups = 0;
    // Twenty wakeups show that output is streaming, so the close happens in the middle of the
    // flood.
    ASSERT_TRUE(eventually([&] {
        wakeups += drain(started.wakeups);
        return wakeups >= 20;
    }));
    started.session.reset();  // the tab's reference was the last one
    drain(started.wakeups);
    // Checked directly and not through eventually, so the channel has to be closed by the time
    // reset has returned and the queue is drained.
    EXPECT_TRUE(started.wakeups.is_closed());
}

TEST(TerminalSession, WritesNeverWaitForAShellThatDoesNotRead) {
    auto started = start_script("exec sleep 30");
    const std::string megabyte(1 << 20, 'x');
    // 8 MiB in total that the child does not read; a write that waited for it would hold up the
    // test here.
    for (int i = 0; i < 8; ++i) started.session->write_input(megabyte);  // far beyond the terminal's buffer
    started.session.reset();
    drain(started.wakeups);
    EXPECT_TRUE(started.wakeups.is_closed());
}

TEST(TerminalSession, StartFailuresAndSizes) {
    auto missing = TerminalSession::spawn_command(fs::current_path(), 8, 40, {"/nonexistent/kelto-shell", {}, "x"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().outermost(), "failed to spawn shell '/nonexistent/kelto-shell'");

    // Zero sizes are raised to 4 x 20, and a folder that does not exist is replaced by the current
    // one, where the shell program above gave an error.
    auto tiny = start_script("exec sleep 30", 0, 0, "/nonexistent/folder");
    EXPECT_EQ(tiny.session->size(), (std::pair<std::uint16_t, std::uint16_t>{4, 20}));
    EXPECT_EQ(tiny.session->cwd, fs::current_path());
    EXPECT_EQ(tiny.session->snapshot().rows.size(), 4u);
    // Just above the minimum, so both values must come through unchanged.
    auto odd = start_script("exec sleep 30", 5, 21);
    EXPECT_EQ(odd.session->size(), (std::pair<std::uint16_t, std::uint16_t>{5, 21}));
}

}  // namespace
}  // namespace kelto

#include "kelto-kit/job_runner.hpp"

#include "kelto-platform/tests/live_processes.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelto {
namespace {

constexpr JobKind kPlain{"plain", JobLane::Files};
constexpr JobKind kNewest{"newest", JobLane::Files, true};
constexpr JobKind kGit{"git", JobLane::Git};
constexpr JobKind kFinishLocal{.name = "local change", .lane = JobLane::Git, .at_close = AtClose::FinishLocal};

// A job that finishes when the test says so, and tells whether its stop was requested.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
};

auto gated(const Gate& gate, int value) {
    return [opened = gate.opened, value](const RunControl&) {
        opened.wait();
        return value;
    };
}

TEST(JobRunner, AResultIsAppliedOnTheUiThread) {
    JobRunner runner;
    std::optional<int> applied;
    bool on_ui_thread = false;
    runner.start(kPlain, [](const RunControl&) { return 6 * 7; }, [&](int value) {
        applied = value;
        on_ui_thread = QThread::currentThread() == qApp->thread();
    });
    runner.wait_until_idle();
    EXPECT_EQ(applied, 42);
    EXPECT_TRUE(on_ui_thread);
}

// One stale rule for every kind: each case starts two jobs, does something in between, and
// names the results that are applied.
TEST(JobRunner, StaleResultsAreDroppedByOneRule) {
    struct Case {
        const char* name;
        const JobKind& first;
        const JobKind& second;
        void (*between)(JobRunner&);
        std::vector<int> applied;
        std::size_t pending_first_kind;
    };
    const Case cases[] = {
        {"two jobs of a plain kind both count", kPlain, kPlain, [](JobRunner&) {}, {1, 2}, 2},
        {"a newer job of a newest-only kind wins", kNewest, kNewest, [](JobRunner&) {}, {2}, 1},
        {"kinds do not outdate each other", kNewest, kPlain, [](JobRunner&) {}, {1, 2}, 1},
        {"a new generation outdates what runs", kPlain, kPlain, [](JobRunner& r) { r.next_generation(); }, {2}, 1},
        {"a cancelled kind is dropped", kPlain, kGit, [](JobRunner& r) { r.cancel(kPlain); }, {2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRunner runner;
        Gate gate;
        std::vector<int> applied;
        runner.start(c.first, gated(gate, 1), [&](int v) { applied.push_back(v); });
        c.between(runner);
        runner.start(c.second, gated(gate, 2), [&](int v) { applied.push_back(v); });
        EXPECT_EQ(runner.pending(c.first), c.pending_first_kind);
        EXPECT_FALSE(runner.idle());
        gate.open.set_value();
        runner.wait_until_idle();
        std::ranges::sort(applied);
        EXPECT_EQ(applied, c.applied);
    }
}

TEST(JobRunner, ANewerJobOfANewestOnlyKindStopsTheOlderOne) {
    JobRunner runner;
    std::promise<bool> stopped;
    runner.start(kNewest, [&](const RunControl& control) {
        std::stop_callback on_stop(control.stop, [&] { stopped.set_value(true); });
        return 0;
    }, [](int) {});
    runner.start(kNewest, [](const RunControl&) { return 0; }, [](int) {});
    EXPECT_TRUE(stopped.get_future().get());
    runner.wait_until_idle();
}

// Slow git work must not hold the lane of the file jobs.
TEST(JobRunner, BusyGitLaneDoesNotDelayFileJobs) {
    JobRunner runner(JobLaneSizes{.files = 2, .git = 4});
    Gate gate;
    std::vector<std::string> order;
    for (int i = 0; i < 10; ++i) runner.start(kGit, gated(gate, i), [&](int) { order.push_back("git"); });
    runner.start(kPlain, [](const RunControl&) { return 0; }, [&](int) { order.push_back("files"); });
    while (order.empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(order, std::vector<std::string>{"files"});
    gate.open.set_value();
    runner.wait_until_idle();
    EXPECT_EQ(order.size(), 11u);
}

#ifndef _WIN32  // a POSIX shell starts the child, and /proc tells whether it still runs
// Destroying the runner (the window closes) ends the children of running jobs, and what they
// started, instead of waiting for them; their results are dropped.
TEST(JobRunner, DestroyingTheRunnerEndsTheChildrenOfRunningJobs) {
    testing::TempDir dir;
    const auto marker = dir / "sleeper";  // the id of the sleep the job's shell started
    bool applied = false;
    {
        JobRunner runner;
        runner.start(kGit, [script = "sleep 600 & echo $! >\"$0.tmp\"; mv \"$0.tmp\" \"$0\"; wait", marker](const RunControl& control) {
            ProcessSpec spec{.program = "sh", .args = {"-c", script, marker.string()}, .control = control};
            const auto finished = run_process(spec);
            return finished && finished->cutoff == Cutoff::Stopped;
        }, [&](bool) { applied = true; });
        ASSERT_TRUE(testing::eventually_true([&] { return std::filesystem::exists(marker); }));
    }
    EXPECT_FALSE(applied);
    const long sleeper = std::stol(testing::read_all(marker));
    EXPECT_TRUE(testing::eventually_true([&] { return testing::process_ended(sleeper); }));
}

// Work that changes the repository is not ended by closing: it runs to its end, and only its
// result is dropped.
TEST(JobRunner, ClosingLetsAJobThatChangesTheRepositoryFinish) {
    testing::TempDir dir;
    const auto made = dir / "made";
    bool applied = false;
    {
        JobRunner runner;
        runner.start(kFinishLocal, [made](const RunControl& control) {
            ProcessSpec spec{.program = "sh", .args = {"-c", "sleep 0.3; echo made >\"$0\"", made.string()}, .control = control};
            return run_process(spec).has_value();
        }, [&](bool) { applied = true; });
    }
    EXPECT_FALSE(applied);
    EXPECT_EQ(testing::read_all(made), "made\n");
}

// Past the close limit such a job is ended, asked first: its shell runs its clean-up.
TEST(JobRunner, AJobThatRunsOnPastTheCloseLimitIsAskedToEnd) {
    testing::TempDir dir;
    const auto asked = dir / "asked";
    {
        JobRunner runner;
        runner.close_limit = std::chrono::milliseconds(200);
        runner.start(kFinishLocal, [asked](const RunControl& control) {
            ProcessSpec spec{.program = "sh", .args = {"-c", "trap 'echo asked >\"$0\"; exit 0' TERM; sleep 600 & touch \"$0.ready\"; wait", asked.string()},
                             .control = control};
            return run_process(spec).has_value();
        }, [](bool) {});
        ASSERT_TRUE(testing::eventually_true([&] { return std::filesystem::exists(dir / "asked.ready"); }));
    }
    EXPECT_EQ(testing::read_all(asked), "asked\n");
}
#endif

// Teardown waits for an ended job only so long: one that does not return (stuck in the kernel,
// say) is left behind and the runner goes.
TEST(JobRunner, TeardownDoesNotWaitForAnEndedJobThatNeverReturns) {
    Gate gate;
    std::atomic<bool> runner_gone{false};
    // A fail-safe so that a runner that does wait is not stuck for ever: the test then fails below.
    std::jthread fail_safe([&](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, std::chrono::seconds(60), [] { return false; });
        if (!runner_gone) gate.open.set_value();
    });
    {
        JobRunner runner;
        runner.end_limit = std::chrono::milliseconds(100);
        runner.start(kPlain, gated(gate, 1), [](int) {});
    }
    runner_gone = true;
    EXPECT_EQ(gate.opened.wait_for(std::chrono::seconds(0)), std::future_status::timeout);  // the job still runs
    fail_safe.request_stop();
    fail_safe.join();
    if (gate.opened.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) gate.open.set_value();
}

}  // namespace
}  // namespace kelto

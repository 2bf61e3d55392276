/*
 * Exercises the runtime with real threads and short sleeps: tasks on workers, timers, blocking
 * jobs and shutdown. `run` and `spawn_blocking` hand back a future, through which a test waits for
 * its result; the effects of `spawn` and `spawn_after` are watched through atomics or a channel.
 * Several tests use a single worker on purpose, so that a worker held up or lost would keep the
 * next task from running. Destroying the runtime shuts it down, and the time that takes is
 * measured too.
 */
#include "kelto-platform/runtime.hpp"

#include "kelto-platform/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kelto {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Runtime, RunsTasksOnItsWorkers) {
    Runtime runtime;
    auto a = runtime.run([](const TaskContext&) { return std::this_thread::get_id(); });
    auto b = runtime.run([](const TaskContext&) { return 7; });
    EXPECT_NE(a.get(), std::this_thread::get_id());
    EXPECT_EQ(b.get(), 7);
}

TEST(Runtime, TwoWorkersRunTwoTasksAtOnce) {
    Runtime runtime({.workers = 2});
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::future<void>> done;
    for (int i = 0; i < 4; ++i) {
        done.push_back(runtime.run([&](const TaskContext& ctx) {
            const int now = ++inside;
            most = std::max(most.load(), now);
            ctx.sleep_for(50ms);
            --inside;
        }));
    }
    for (auto& f : done) f.get();
    // Four tasks that each stay inside for 50 ms share two workers: 2 shows that they overlapped,
    // and that no third one got in.
    EXPECT_EQ(most.load(), 2);
}

TEST(Runtime, TimersRunInDeadlineOrderWithoutHoldingAWorker) {
    Runtime runtime({.workers = 1});
    auto [tx, rx] = make_channel<int>();
    const auto start = Clock::now();
    // Started in the order 600, 200, 400 ms, so receiving 1, 2, 3 can only come from the deadlines
    // and not from the order of the calls.
    runtime.spawn_after(600ms, [tx](const TaskContext&) { tx.send(3); });
    runtime.spawn_after(200ms, [tx](const TaskContext&) { tx.send(1); });
    runtime.spawn_after(400ms, [tx](const TaskContext&) { tx.send(2); });
    // The single worker is free meanwhile: a task runs before the first timer is due.
    EXPECT_EQ(runtime.run([](const TaskContext&) { return 5; }).get(), 5);
    EXPECT_FALSE(rx.try_receive());
    std::vector<int> got;
    while (got.size() < 3) {
        if (auto v = rx.try_receive()) got.push_back(*v);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(Clock::now() - start, 600ms);
}

TEST(Runtime, BlockingWorkRunsOnThePoolAndHandsBackItsResult) {
    Runtime runtime({.workers = 1});
    auto outer = runtime.run([](const TaskContext& ctx) {
        // The only worker blocks in `get()` below until this job is done. If the job needed that
        // worker, neither would ever finish.
        auto inner = ctx.spawn_blocking([] { return std::this_thread::get_id(); });
        const auto pool_thread = inner.get();
        return pool_thread != std::this_thread::get_id();
    });
    EXPECT_TRUE(outer.get());
}

TEST(Runtime, ManyBlockingJobsAllFinish) {
    Runtime runtime({.max_blocking_threads = 3});
    auto ctx = runtime.context();
    std::vector<std::future<int>> results;
    // Twenty jobs share at most three threads, so they may finish in any order; each future still
    // carries the result of its own job.
    for (int i = 0; i < 20; ++i) results.push_back(ctx.spawn_blocking([i] {
        std::this_thread::sleep_for(2ms);
        return i;
    }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(results[i].get(), i);
}

TEST(Runtime, ShutdownWakesSleepersAndDropsPendingWork) {
    auto runtime = std::make_unique<Runtime>();
    // Starts as true, so the check at the end passes only if the task did run and its sleep
    // reported being cut short.
    std::atomic<bool> slept_through{true};
    std::atomic<bool> timer_ran{false};
    std::atomic<bool> timer_dropped{false};
    struct DropFlag {
        std::atomic<bool>* flag;
        ~DropFlag() { *flag = true; }
    };
    auto flag = std::make_shared<DropFlag>(DropFlag{&timer_dropped});
    runtime->spawn([&](const TaskContext& ctx) { slept_through = ctx.sleep_for(1h); });
    runtime->spawn_after(1h, [&, flag](const TaskContext&) { timer_ran = true; });
    flag.reset();
    // Gives the task time to enter its sleep, so that shutdown has a sleeper to wake.
    std::this_thread::sleep_for(20ms);
    const auto start = Clock::now();
    runtime.reset();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(slept_through);
    EXPECT_FALSE(timer_ran);
    EXPECT_TRUE(timer_dropped);
}

TEST(Runtime, ShutdownNeverHangsOnATaskThatIgnoresTheStop) {
    auto runtime = std::make_unique<Runtime>(RuntimeOptions{.shutdown_grace = 100ms});
    // Shared with the task, because the task still writes to it after the runtime is gone.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    runtime->spawn([finished](const TaskContext&) {
        std::this_thread::sleep_for(600ms);  // deaf to the stop token
        *finished = true;
    });
    std::this_thread::sleep_for(20ms);
    const auto start = Clock::now();
    runtime.reset();
    const auto took = Clock::now() - start;
    // The grace is 100 ms and the task needs 600. Shutdown must use up the grace and then return
    // without the task, hence a time between 100 and 500 ms and a flag not yet set.
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, 500ms);
    EXPECT_FALSE(*finished);
    // The task is left to end on its own, with what it holds still alive.
    while (!*finished) std::this_thread::sleep_for(10ms);
}

TEST(Runtime, SpawnsAfterShutdownDropTheirTask) {
    Runtime runtime;
    // The context is taken before shutdown and used after it, as a component that outlives the
    // runtime would.
    auto ctx = runtime.context();
    runtime.shutdown();
    std::atomic<bool> ran{false};
    ctx.spawn([&](const TaskContext&) { ran = true; });
    auto future = ctx.spawn_blocking([] { return 1; });
    // Dropping the job destroys its promise unfulfilled, so the waiting side gets a broken-promise
    // error instead of blocking forever.
    EXPECT_THROW(future.get(), std::future_error);
    EXPECT_FALSE(ran);
}

TEST(Runtime, ATaskThatThrowsLeavesTheWorkerRunning) {
    Runtime runtime({.workers = 1});
    // `spawn` gives no future that could carry the exception. With one worker, the next task can
    // only run if that worker survived.
    runtime.spawn([](const TaskContext&) { throw std::runtime_error("boom"); });
    EXPECT_EQ(runtime.run([](const TaskContext&) { return 1; }).get(), 1);
}

TEST(Runtime, TasksCanSendToTheUiOverAChannel) {
    Runtime runtime;
    auto [tx, rx] = make_channel<std::string>();
    std::atomic<int> wakeups{0};
    rx.set_wakeup([&] { ++wakeups; });
    // The sender is moved into the task, so the channel closes once the task is destroyed; without
    // the move, the local sender would keep it open and the loop below would wait forever.
    runtime.spawn([tx = std::move(tx)](const TaskContext&) {
        tx.send("a");
        tx.send("b");
    });
    while (wakeups.load() < 3) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(rx.try_receive(), "a");
    EXPECT_EQ(rx.try_receive(), "b");
    EXPECT_EQ(wakeups.load(), 3);  // two sends and the closure
}

}  // namespace
}  // namespace kelto

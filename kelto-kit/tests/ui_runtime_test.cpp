/*
 * Tests how work reaches the UI thread: single tasks, coalesced requests, delayed calls and a
 * channel fed from another thread. The tests run on the UI thread, so nothing posted to it
 * executes until they spin the event loop, either until a condition holds or for a fixed time.
 * Callbacks write to locals by reference, which is why each test waits for them before it returns.
 */
#include "kelto-kit/ui_runtime.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace kelto {
namespace {

// Runs the event loop until done() or a generous limit.
template <class Done>
bool pump_until(Done done) {
    // Returns as soon as done() is true, and false after 10 seconds, so a lost task fails the test
    // instead of hanging it.
    return QTest::qWaitFor(done, 10'000);
}

TEST(UiRuntime, SpawnedTasksRunOnTheUiThread) {
    bool on_ui_thread = false;
    std::jthread worker([&] { spawn_ui_task([&] { on_ui_thread = QThread::currentThread() == qApp->thread(); }); });
    // Joining before the loop runs also shows that spawning does not wait for the task: a blocking
    // call would deadlock here.
    worker.join();
    EXPECT_TRUE(pump_until([&] { return on_ui_thread; }));
}

TEST(UiRuntime, CoalescedRequestsRunOncePerTurn) {
    QObject view;
    int renders = 0;
    auto* render = new CoalescedTask(view, [&] { ++renders; });
    render->request();
    render->request();
    render->request();
    EXPECT_EQ(renders, 0);  // never inside the handler that asked
    EXPECT_TRUE(pump_until([&] { return renders == 1; }));
    // Gives a wrongly queued second run the time to show itself; three requests must make one
    // render.
    QTest::qWait(10);
    EXPECT_EQ(renders, 1);
    // A finished run must leave the task ready to be requested again.
    render->request();
    EXPECT_TRUE(pump_until([&] { return renders == 2; }));
}

TEST(UiRuntime, TimerFiresForALiveOwnerOnly) {
    QObject kept;
    auto dropped = std::make_unique<QObject>();
    bool kept_fired = false;
    bool dropped_fired = false;
    run_after(kept, std::chrono::milliseconds(10), [&] { kept_fired = true; });
    run_after(*dropped, std::chrono::milliseconds(10), [&] { dropped_fired = true; });
    dropped.reset();
    EXPECT_TRUE(pump_until([&] { return kept_fired; }));
    // Both timers had the same 10 ms delay, so after this extra wait the dropped one would have
    // fired as well.
    QTest::qWait(20);
    EXPECT_FALSE(dropped_fired);
}

TEST(UiRuntime, ChannelIsDrainedOnTheUiThreadInOrderThenReportsClosure) {
    QObject view;
    auto [tx, rx] = make_channel<int>();
    std::vector<int> received;
    bool all_on_ui_thread = true;
    bool closed = false;
    receive_on_ui<int>(view, std::move(rx), [&](int v) {
        received.push_back(v);
        all_on_ui_thread &= QThread::currentThread() == qApp->thread();
    }, [&] { closed = true; });
    // The thread's callable owns the only sender, so the channel closes when the thread ends, and
    // that is what finally sets `closed`.
    std::jthread producer([sender = std::move(tx)] {
        for (int i = 0; i < 500; ++i) sender.send(i);
    });
    producer.join();
    EXPECT_TRUE(pump_until([&] { return closed; }));
    // Stops the test on a short count, as the loop below indexes 500 elements.
    ASSERT_EQ(received.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(received[size_t(i)], i);
    EXPECT_TRUE(all_on_ui_thread);
}

TEST(UiRuntime, ChannelStopsDeliveringWhenItsOwnerIsGone) {
    auto view = std::make_unique<QObject>();
    auto [tx, rx] = make_channel<int>();
    int received = 0;
    receive_on_ui<int>(*view, std::move(rx), [&](int) { ++received; });
    // Sent while the owner is alive but never handed over, since the loop has not run yet.
    // Destroying the owner must drop it, so the count stays 0.
    tx.send(1);
    view.reset();  // the receiver goes with it
    EXPECT_FALSE(tx.send(2));
    QTest::qWait(20);
    EXPECT_EQ(received, 0);
}

}  // namespace
}  // namespace kelto

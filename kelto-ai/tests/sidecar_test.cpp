#include "kelto-ai/sidecar.hpp"

#include "kelto-ai/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

namespace kelto {
namespace {

using namespace std::chrono_literals;
using namespace kelto::testing;
using Clock = std::chrono::steady_clock;

// A real process standing in for the server.
long record_server(const SidecarHandle& handle, Clock::time_point last_used = Clock::now()) {
    auto child = start_process(ProcessSpec{.program = "sleep", .args = {"60"}, .capture_output = false});
    EXPECT_TRUE(child);
    const long pid = child->id();
    handle.record(SidecarProcess{.child = std::move(*child), .model_path = "m.gguf", .last_used = last_used, .port = 8080});
    return pid;
}

bool running(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }
bool recorded(const SidecarHandle& handle) { return handle.with_slot([](auto& slot) { return slot.has_value(); }); }

TEST(Sidecar, ANewHandleHoldsNoServer) {
    SidecarHandle handle;
    EXPECT_FALSE(recorded(handle));
    EXPECT_EQ(stop_sidecar(handle), false);  // nothing to stop
}

TEST(Sidecar, StopTerminatesWaitsAndEmptiesTheSlotForEveryHolder) {
    SidecarHandle view;
    SidecarHandle watchdog = view;
    const long pid = record_server(view);
    EXPECT_EQ(stop_sidecar(watchdog), true);
    EXPECT_FALSE(running(pid));  // reaped: not even a zombie is left
    EXPECT_FALSE(recorded(view));
    EXPECT_EQ(stop_sidecar(view), false);
}

TEST(Sidecar, OnlyTheLastHolderStopsTheServer) {
    long pid = 0;
    {
        SidecarHandle view;
        pid = record_server(view);
        { SidecarHandle job = view; }
        EXPECT_TRUE(running(pid));
        // Holders released at once on several threads still stop the server exactly once.
        std::vector<std::thread> holders;
        for (int i = 0; i < 8; ++i) holders.emplace_back([copy = view] {});
        for (auto& t : holders) t.join();
        EXPECT_TRUE(running(pid));
        EXPECT_EQ(view.holders(), 1);
    }
    EXPECT_FALSE(running(pid));
}

TEST(Sidecar, ARecordReplacedInTheSlotIsLeftRunning) {
    SidecarHandle handle;
    const long first = record_server(handle);
    const long second = record_server(handle);
    EXPECT_TRUE(running(first));
    EXPECT_TRUE(running(second));
    ::kill(static_cast<pid_t>(first), SIGKILL);  // the test's own clean-up
    stop_sidecar(handle);
    EXPECT_FALSE(running(second));
}

TEST(SidecarIdle, WholeSecondsAndUse) {
    const auto now = Clock::now();
    EXPECT_FALSE(sidecar_is_idle(0, now - 29900ms, 30, now, 1s));
    EXPECT_TRUE(sidecar_is_idle(0, now - 30s, 30, now, 1s));
    EXPECT_FALSE(sidecar_is_idle(1, now - 30s, 30, now, 1s));
    // The clock reads earlier than last_used: no time has passed.
    EXPECT_TRUE(sidecar_is_idle(0, now + 5s, 0, now, 1s));
    EXPECT_FALSE(sidecar_is_idle(0, now + 5s, 1, now, 1s));
}

TEST(SidecarLeaseTest, MarksUseAndMovesLastUsedToItsEnd) {
    SidecarHandle handle;
    record_server(handle, Clock::now() - 1h);
    const auto serial = handle.with_slot([](auto& slot) {
        ++slot->in_use;
        return slot->serial;
    });
    {
        SidecarLease lease(handle, serial, 8080);
        EXPECT_EQ(handle.with_slot([](auto& slot) { return slot->in_use; }), 1);
    }
    EXPECT_EQ(handle.with_slot([](auto& slot) { return slot->in_use; }), 0);
    EXPECT_LT(Clock::now() - handle.with_slot([](auto& slot) { return slot->last_used; }), 1s);
    // A lease of an older record leaves a newer one alone.
    record_server(handle, Clock::now() - 1h);
    { SidecarLease stale(handle, serial, 8080); }
    EXPECT_GT(Clock::now() - handle.with_slot([](auto& slot) { return slot->last_used; }), 30min);
}

// One second is 20 ms here: the watchdog sleeps at least 5 of them (100 ms).
TEST(SidecarWatchdog, KeepAliveZeroStopsAfterTheMinimumSleep) {
    Runtime runtime;
    SidecarHandle handle;
    const long pid = record_server(handle);
    const auto start = Clock::now();
    spawn_sidecar_watchdog(handle, 0, fast_timings(), runtime.context());
    EXPECT_EQ(handle.holders(), 2);  // the pending watchdog holds a copy
    ASSERT_TRUE(eventually([&] { return !recorded(handle); }));
    EXPECT_GE(Clock::now() - start, 95ms);
    EXPECT_FALSE(running(pid));
    EXPECT_TRUE(eventually([&] { return handle.holders() == 1; }));
}

// Longer seconds where a test races the watchdog, so a busy machine cannot turn the result.
AiTimings slow_seconds() {
    AiTimings timings = fast_timings();
    timings.keep_alive_second = 100ms;
    return timings;
}

TEST(SidecarWatchdog, KeepAliveThreeSleepsFiveAndTestsThree) {
    Runtime runtime;
    for (const bool used_late : {false, true}) {
        SCOPED_TRACE(used_late);
        SidecarHandle handle;
        record_server(handle);
        spawn_sidecar_watchdog(handle, 3, slow_seconds(), runtime.context());
        // Used again after 1 s: idle 4 s at the wake-up (5 s), stopped. After 3.5 s: idle 1.5 s, kept.
        std::this_thread::sleep_for(used_late ? 350ms : 100ms);
        handle.with_slot([](auto& slot) { slot->last_used = Clock::now(); });
        ASSERT_TRUE(eventually([&] { return handle.holders() == 1; }, 2s));  // the watchdog has acted
        EXPECT_EQ(recorded(handle), used_late);
        stop_sidecar(handle);
    }
}

TEST(SidecarWatchdog, AServerUsedAgainIsLeftToTheLaterWatchdog) {
    Runtime runtime;
    SidecarHandle handle;
    record_server(handle);
    const AiTimings timings = slow_seconds();
    spawn_sidecar_watchdog(handle, 6, timings, runtime.context());  // wakes at 600 ms
    std::this_thread::sleep_for(200ms);
    spawn_sidecar_watchdog(handle, 6, timings, runtime.context());  // a second generation; wakes at 800 ms
    ASSERT_TRUE(eventually([&] { return handle.holders() == 2; }, 2s));  // the first has acted
    EXPECT_TRUE(recorded(handle));  // it found the server used 4 s ago
    ASSERT_TRUE(eventually([&] { return !recorded(handle); }, 2s));
}

TEST(SidecarWatchdog, NeverStopsAServerInUse) {
    Runtime runtime;
    SidecarHandle handle;
    record_server(handle, Clock::now() - 1h);
    handle.with_slot([](auto& slot) { slot->in_use = 1; });
    spawn_sidecar_watchdog(handle, 0, fast_timings(), runtime.context());
    ASSERT_TRUE(eventually([&] { return handle.holders() == 1; }));  // the watchdog has acted and let go
    EXPECT_TRUE(recorded(handle));
    stop_sidecar(handle);
}

TEST(SidecarWatchdog, ADroppedWatchdogOnlyReleasesItsCopy) {
    long pid = 0;
    SidecarHandle handle;
    pid = record_server(handle);
    {
        Runtime runtime;
        spawn_sidecar_watchdog(handle, 1000, fast_timings(), runtime.context());
        EXPECT_EQ(handle.holders(), 2);
    }
    EXPECT_EQ(handle.holders(), 1);
    EXPECT_TRUE(running(pid));
    stop_sidecar(handle);
}

TEST(SidecarWatchdog, AsLastHolderAtShutdownItStopsTheServer) {
    long pid = 0;
    {
        Runtime runtime;
        SidecarHandle handle;
        pid = record_server(handle);
        spawn_sidecar_watchdog(handle, 1000, fast_timings(), runtime.context());
    }  // the view's holder goes first, then the runtime drops the watchdog
    EXPECT_FALSE(running(pid));
}

}  // namespace
}  // namespace kelto

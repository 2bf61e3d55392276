#include "kelto-platform/kept_threads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelto {
namespace {

using namespace std::chrono_literals;

template <class Pred>
bool eventually(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A thread that finished its work takes the next instead of a new thread, and lets go of what
// the finished work held before it waits.
TEST(KeptThreads, AFinishedThreadTakesTheNextWorkAndHoldsNothingMeanwhile) {
    const std::size_t idle_before = idle_kept_threads();
    auto held = std::make_shared<int>(0);
    std::promise<std::thread::id> first;
    run_on_kept_thread([held, &first] { first.set_value(std::this_thread::get_id()); });
    const std::thread::id first_thread = first.get_future().get();
    EXPECT_NE(first_thread, std::this_thread::get_id());
    ASSERT_TRUE(eventually([&] { return idle_kept_threads() == idle_before + 1 && held.use_count() == 1; }));

    // With a single idle thread, it is the one that takes the work.
    if (idle_before == 0) {
        std::promise<std::thread::id> second;
        run_on_kept_thread([&second] { second.set_value(std::this_thread::get_id()); });
        EXPECT_EQ(second.get_future().get(), first_thread);
    }
}

// Work handed in while every kept thread is busy gets a thread of its own: none waits for another.
TEST(KeptThreads, WorkHandedInWhileAllAreBusyRunsAtOnce) {
    constexpr int count = 12;
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    int done = 0;
    bool released = false;
    for (int i = 0; i < count; ++i) {
        run_on_kept_thread([&] {
            std::unique_lock lock(mutex);
            ++inside;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            ++done;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    // Every work inside at once: one waiting for another would get in only once they are let go.
    const bool all_inside = changed.wait_for(lock, 10s, [&] { return inside == count; });
    released = true;
    changed.notify_all();
    changed.wait(lock, [&] { return done == count; });
    lock.unlock();
    EXPECT_TRUE(all_inside);
    EXPECT_TRUE(eventually([] { return idle_kept_threads() >= static_cast<std::size_t>(count); }));
}

}  // namespace
}  // namespace kelto

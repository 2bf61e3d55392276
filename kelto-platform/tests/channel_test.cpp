/*
 * Pins down what the two ends of a channel promise each other about order, closure and wakeups.
 * The receiver polls without blocking, and the channel counts as closed only once its senders are
 * gone and its queue is empty.
 */
#include "kelto-platform/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kelto {
namespace {

TEST(Channel, DeliversInOrderAndReportsClosureAfterTheLastValue) {
    auto [tx, rx] = make_channel<std::string>();
    EXPECT_FALSE(rx.try_receive());  // empty: returns at once
    EXPECT_FALSE(rx.is_closed());
    {
        Sender<std::string> second = tx;
        tx.send("a");
        second.send("b");
        tx.send("c");
        // Moves the first sender into this block, so both senders end at its brace and only the
        // queued values keep the channel open.
        auto dropped = std::move(tx);
    }
    EXPECT_FALSE(rx.is_closed());  // values still queued
    EXPECT_EQ(rx.try_receive(), "a");
    EXPECT_EQ(rx.try_receive(), "b");
    EXPECT_EQ(rx.try_receive(), "c");
    EXPECT_FALSE(rx.try_receive());
    EXPECT_TRUE(rx.is_closed());
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
    auto channel = make_channel<int>();
    Sender<int> tx = channel.first;
    { auto rx = std::move(channel.second); }
    EXPECT_FALSE(tx.send(1));
}

TEST(Channel, ManyProducersKeepTheirOwnOrderAndWakeTheReceiver) {
    constexpr int producers = 4;
    constexpr int per_producer = 2000;
    auto [tx, rx] = make_channel<std::pair<int, int>>();
    std::atomic<int> wakeups = 0;
    rx.set_wakeup([&] { ++wakeups; });
    {
        std::vector<std::jthread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([p, sender = tx] {
                for (int i = 0; i < per_producer; ++i) sender.send({p, i});
            });
        // The end of the block drops this sender and joins the threads, so every value is queued
        // before the loop below polls.
        auto last = std::move(tx);
    }
    std::vector<int> next(producers, 0);
    int received = 0;
    while (auto value = rx.try_receive()) {
        // Producers may interleave, but the numbers of each one must arrive as 0 to 1999 without a
        // gap.
        EXPECT_EQ(value->second, next[value->first]++);
        ++received;
    }
    EXPECT_EQ(received, producers * per_producer);
    EXPECT_TRUE(rx.is_closed());
    // With 4 producers of 2000 values each this is 8001.
    EXPECT_EQ(wakeups.load(), producers * per_producer + 1);  // every send, then the closure
}

TEST(Channel, WakeupSetLateFiresForWhatIsAlreadyThere) {
    auto [tx, rx] = make_channel<int>();
    tx.send(7);
    int wakeups = 0;
    rx.set_wakeup([&] { ++wakeups; });
    EXPECT_EQ(wakeups, 1);
}

}  // namespace
}  // namespace kelto

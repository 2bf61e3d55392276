#include "kelto-search/parallel_chunks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kelto {
namespace {

// Every chunk runs once, also while other callers want the helpers at the same time (one of them
// then works alone) and call after call, as keystrokes do.
TEST(ForEachChunk, RunsEveryChunkOnceForCallersAtTheSameTime) {
    constexpr std::size_t count = 50'000, chunk_size = 100;
    const auto run_many = [&] {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::atomic<int>> runs(count);
            for_each_chunk(count, chunk_size, [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                EXPECT_EQ(begin, chunk * chunk_size);
                for (std::size_t i = begin; i < end; ++i) ++runs[i];
            });
            for (const auto& run : runs) ASSERT_EQ(run.load(), 1);
        }
    };
    std::vector<std::jthread> callers;
    for (int i = 0; i < 4; ++i) callers.emplace_back(run_many);
}

TEST(ForEachChunk, CoversAPartialLastChunkAndNothing) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges(3);
    for_each_chunk(250, 100, [&](std::size_t chunk, std::size_t begin, std::size_t end) { ranges[chunk] = {begin, end}; });
    EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 100}, {100, 200}, {200, 250}}));
    bool ran = false;
    for_each_chunk(0, 100, [&](std::size_t, std::size_t, std::size_t) { ran = true; });
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kelto

#pragma once
// Working through a range in chunks on several threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace kelto {

// The number of chunks of `chunk_size` items that cover `count` items.
inline std::size_t chunk_count(std::size_t count, std::size_t chunk_size) {
    return (count + chunk_size - 1) / chunk_size;
}

// Runs `work(chunk, begin, end)` for every chunk of [0, count) and returns when all are done.
// Threads (the caller, and up to fifteen more when there are enough chunks) take the chunks in
// turn, so uneven chunks do not leave threads idle; results kept per chunk stay in order.
template <class Work>
void for_each_chunk(std::size_t count, std::size_t chunk_size, Work&& work) {
    const std::size_t chunks = chunk_count(count, chunk_size);
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t chunk; (chunk = next.fetch_add(1)) < chunks;)
            work(chunk, chunk * chunk_size, std::min(count, (chunk + 1) * chunk_size));
    };
    const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({hardware, std::size_t{16}, (chunks + 1) / 2});
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(run);
    run();
}

}  // namespace kelto

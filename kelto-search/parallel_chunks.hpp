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

// Runs `run` on this thread and on `helpers` more, and returns when all are done. Each thread
// started starts about half of those still to start, so that starting them costs a few thread
// creations one after another rather than one per thread (about 50 microseconds each).
template <class Run>
void run_with_helpers(std::size_t helpers, const Run& run) {
    std::vector<std::jthread> started;
    while (helpers > 0) {
        const std::size_t below = helpers / 2;
        helpers -= below + 1;
        started.emplace_back([below, &run] { run_with_helpers(below, run); });
    }
    run();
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
    run_with_helpers(threads > 1 ? threads - 1 : 0, run);
}

}  // namespace kelto

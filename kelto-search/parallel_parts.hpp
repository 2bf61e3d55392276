#pragma once
// Splitting a range into contiguous parts that threads work on side by side.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace kelto {

// How many parts `count` items make with at least `min_per_part` each, one per hardware thread
// and no more than eight.
inline std::size_t part_count(std::size_t count, std::size_t min_per_part) {
    const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(count / min_per_part, 1, std::min<std::size_t>(hardware, 8));
}

// Runs `work(part, begin, end)` for each of `parts` contiguous parts of [0, count), the first on
// the calling thread, and returns when all are done.
template <class Work>
void run_parts(std::size_t parts, std::size_t count, Work&& work) {
    std::vector<std::jthread> threads;
    for (std::size_t part = 1; part < parts; ++part)
        threads.emplace_back([&, part] { work(part, count * part / parts, count * (part + 1) / parts); });
    work(std::size_t{0}, std::size_t{0}, count / parts);
}

}  // namespace kelto

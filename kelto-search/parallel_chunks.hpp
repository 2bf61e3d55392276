#pragma once
// Working through a range in chunks on several threads.

#include <algorithm>
#include <cstddef>
#include <thread>

namespace kelto {

// The number of chunks of `chunk_size` items that cover `count` items.
inline std::size_t chunk_count(std::size_t count, std::size_t chunk_size) {
    return (count + chunk_size - 1) / chunk_size;
}

// One chunk's work, called with the chunk's number; the callable must outlive the call.
class ChunkWork {
public:
    template <class Work>
    explicit ChunkWork(const Work& work)
        : work_(&work), run_([](const void* w, std::size_t chunk) { (*static_cast<const Work*>(w))(chunk); }) {}
    void operator()(std::size_t chunk) const { run_(work_, chunk); }

private:
    const void* work_;
    void (*run_)(const void*, std::size_t);
};

// Runs `work(chunk)` for every chunk of [0, chunks) on this thread and on up to `helpers` of a
// set of threads kept waiting for such work, and returns when all are done. Helpers that wake
// late find the chunks taken and are not waited for; while another call holds the helpers, this
// one works alone.
void run_chunks(std::size_t chunks, std::size_t helpers, ChunkWork work);

// Starts the helper threads the machine allows now, so that the first call that wants them does
// not wait for them to start.
void start_chunk_helpers();

// Runs `work(chunk, begin, end)` for every chunk of [0, count) and returns when all are done.
// Threads (the caller, and up to fifteen more when there are enough chunks) take the chunks in
// turn, so uneven chunks do not leave threads idle; results kept per chunk stay in order.
template <class Work>
void for_each_chunk(std::size_t count, std::size_t chunk_size, Work&& work) {
    const std::size_t chunks = chunk_count(count, chunk_size);
    const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({hardware, std::size_t{16}, (chunks + 1) / 2});
    const auto one = [&](std::size_t chunk) { work(chunk, chunk * chunk_size, std::min(count, (chunk + 1) * chunk_size)); };
    run_chunks(chunks, threads > 1 ? threads - 1 : 0, ChunkWork(one));
}

}  // namespace kelto

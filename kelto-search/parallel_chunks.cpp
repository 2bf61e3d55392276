#include "kelto-search/parallel_chunks.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kelto {
namespace {

struct ChunkJob {
    ChunkWork work;
    std::size_t chunks;
    std::size_t wanted;         // helpers asked for
    std::size_t joined = 0;     // helpers that came, guarded by the pool's mutex
    std::size_t left = 0;       // of those, the ones done with it
    std::atomic<std::size_t> next{0};

    void take_chunks() {
        for (std::size_t chunk; (chunk = next.fetch_add(1)) < chunks;) work(chunk);
    }
};

// Threads started once and kept waiting: waking one costs far less than starting one, which a
// keystroke would pay several times over and then wait for even when it comes too late to help.
// Threads are started as jobs first ask for them, up to fifteen.
class HelperPool {
public:
    // Starts helpers until there are `count`, or fifteen.
    void start(std::size_t count) {
        std::size_t starting = 0;
        {
            const std::lock_guard lock(mutex_);
            starting = std::max(std::min(count, most_helpers), started_) - started_;
            started_ += starting;
        }
        for (std::size_t i = 0; i < starting; ++i) std::thread([this] { serve(); }).detach();
    }

    // Offers the job to the helpers; false while another job holds them.
    bool open(ChunkJob& job) {
        {
            const std::lock_guard lock(mutex_);
            if (job_ != nullptr) return false;
            job_ = &job;
        }
        start(job.wanted);
        for (std::size_t i = 0; i < job.wanted; ++i) wake_.notify_one();
        return true;
    }

    // Withdraws the job once its chunks are all taken, and waits for the helpers still on it.
    void close(ChunkJob& job) {
        std::unique_lock lock(mutex_);
        job_ = nullptr;
        done_.wait(lock, [&] { return job.left == job.joined; });
    }

private:
    static constexpr std::size_t most_helpers = 15;

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return job_ != nullptr && job_->joined < job_->wanted; });
            ChunkJob& job = *job_;
            ++job.joined;
            lock.unlock();
            job.take_chunks();
            lock.lock();
            if (++job.left == job.joined) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    ChunkJob* job_ = nullptr;
    std::size_t started_ = 0;
};

HelperPool& helper_pool() {
    // Never destroyed: its threads wait for work until the process ends.
    static HelperPool* const pool = new HelperPool;
    return *pool;
}

}  // namespace

void start_chunk_helpers() {
    helper_pool().start(std::max(1u, std::thread::hardware_concurrency()) - 1);
}

void run_chunks(std::size_t chunks, std::size_t helpers, ChunkWork work) {
    ChunkJob job{.work = work, .chunks = chunks, .wanted = helpers};
    const bool helped = helpers > 0 && helper_pool().open(job);
    job.take_chunks();
    if (helped) helper_pool().close(job);
}

}  // namespace kelto

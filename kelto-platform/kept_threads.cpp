#include "kelto-platform/kept_threads.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kelto {
namespace {

// More idle threads than this end rather than wait: a burst of work leaves no crowd behind.
constexpr std::size_t max_idle_threads = 32;

class KeptThreads {
public:
    void run(std::function<void()> work) {
        {
            std::unique_lock lock(mutex_);
            // Every queued work has an idle thread of its own to take it.
            if (idle_ > queue_.size()) {
                queue_.push_back(std::move(work));
                lock.unlock();
                work_ready_.notify_one();
                return;
            }
        }
        std::thread([this, first = std::move(work)]() mutable {
            first();
            first = nullptr;
            serve();
        }).detach();
    }

    std::size_t idle() {
        const std::lock_guard lock(mutex_);
        return idle_;
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        while (idle_ < max_idle_threads) {
            ++idle_;
            work_ready_.wait(lock, [this] { return !queue_.empty(); });
            --idle_;
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            work = nullptr;  // released before the thread waits again
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::deque<std::function<void()>> queue_;
    std::size_t idle_ = 0;
};

KeptThreads& kept_threads() {
    // Never destroyed: its threads wait for work until the process ends.
    static KeptThreads* const threads = new KeptThreads;
    return *threads;
}

}  // namespace

void run_on_kept_thread(std::function<void()> work) { kept_threads().run(std::move(work)); }

std::size_t idle_kept_threads() { return kept_threads().idle(); }

}  // namespace kelto

#include "kelto-platform/runtime.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace kelto {
namespace runtime_detail {

using Clock = std::chrono::steady_clock;

struct Timer {
    Clock::time_point due;
    std::uint64_t order;  // equal deadlines run in the order they were set
    Task task;
    bool operator>(const Timer& other) const { return due != other.due ? due > other.due : order > other.order; }
};

struct State : std::enable_shared_from_this<State> {
    explicit State(RuntimeOptions opts) : options(opts) {}

    RuntimeOptions options;
    std::mutex mutex;
    // Plain condition variables woken by `stopped`: waits that register stop callbacks can hang
    // for good with some thread libraries (MinGW's), so nothing here waits on a stop token.
    std::condition_variable work_cv;
    std::condition_variable timer_cv;
    std::condition_variable blocking_cv;
    std::condition_variable sleep_cv;
    std::condition_variable done_cv;
    std::stop_source stop;  // read by tasks; its request wakes nobody by itself
    bool stopped = false;

    std::deque<Task> queue;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers;
    std::uint64_t next_timer_order = 0;
    std::deque<std::function<void()>> blocking_queue;
    std::size_t blocking_threads = 0;
    std::size_t blocking_idle = 0;
    std::size_t live_threads = 0;
    std::vector<std::jthread> threads;  // the workers and the timer

    void thread_ended() {
        std::lock_guard lock(mutex);
        --live_threads;
        done_cv.notify_all();
    }

    void run_task(Task& task) {
        const TaskContext ctx(shared_from_this());
        try {
            task(ctx);
        } catch (...) {
            // A task's failure is its own; the worker goes on with the next one.
        }
        task = nullptr;  // its captures go here, on the worker
    }

    void worker_loop() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                work_cv.wait(lock, [&] { return stopped || !queue.empty(); });
                if (stopped) break;
                task = std::move(queue.front());
                queue.pop_front();
            }
            run_task(task);
        }
        thread_ended();
    }

    void timer_loop() {
        std::unique_lock lock(mutex);
        while (!stopped) {
            if (timers.empty()) {
                timer_cv.wait(lock, [&] { return stopped || !timers.empty(); });
                continue;
            }
            const auto due = timers.top().due;
            if (Clock::now() >= due) {
                // The heap's top is const; its task is moved out just before it is popped.
                queue.push_back(std::move(const_cast<Timer&>(timers.top()).task));
                timers.pop();
                work_cv.notify_one();
                continue;
            }
            timer_cv.wait_until(lock, due, [&] { return stopped || (!timers.empty() && timers.top().due < due); });
        }
        lock.unlock();
        thread_ended();
    }

    void blocking_loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                ++blocking_idle;
                const bool got = blocking_cv.wait_for(lock, options.blocking_idle, [&] { return stopped || !blocking_queue.empty(); });
                --blocking_idle;
                if (!got || stopped) {
                    --blocking_threads;
                    break;
                }
                job = std::move(blocking_queue.front());
                blocking_queue.pop_front();
            }
            try {
                job();
            } catch (...) {
            }
            job = nullptr;
        }
        thread_ended();
    }

    // Starts the workers and the timer; called once, right after construction.
    void start() {
        std::lock_guard lock(mutex);
        const auto self = shared_from_this();
        for (std::size_t i = 0; i < options.workers; ++i) {
            ++live_threads;
            threads.emplace_back([self] { self->worker_loop(); });
        }
        ++live_threads;
        threads.emplace_back([self] { self->timer_loop(); });
    }

    void shutdown() {
        std::deque<Task> dropped_tasks;
        std::vector<Timer> dropped_timers;
        std::deque<std::function<void()>> dropped_jobs;
        std::vector<std::jthread> own_threads;
        {
            std::lock_guard lock(mutex);
            if (stopped) return;
            stopped = true;
            dropped_tasks.swap(queue);
            while (!timers.empty()) {
                dropped_timers.push_back(std::move(const_cast<Timer&>(timers.top())));
                timers.pop();
            }
            dropped_jobs.swap(blocking_queue);
            own_threads.swap(threads);
        }
        stop.request_stop();
        work_cv.notify_all();
        timer_cv.notify_all();
        blocking_cv.notify_all();
        sleep_cv.notify_all();
        // Dropped work releases what it holds now, outside the lock (a release may block briefly).
        dropped_tasks.clear();
        dropped_timers.clear();
        dropped_jobs.clear();

        bool all_ended = false;
        {
            std::unique_lock lock(mutex);
            all_ended = done_cv.wait_for(lock, options.shutdown_grace, [&] { return live_threads == 0; });
        }
        for (auto& thread : own_threads) {
            if (all_ended && thread.get_id() != std::this_thread::get_id()) {
                thread.join();
            } else {
                thread.detach();  // still busy with a task that does not stop: it ends on its own
            }
        }
    }
};

}  // namespace runtime_detail

using runtime_detail::State;

std::stop_token TaskContext::stop_token() const { return state_->stop.get_token(); }

bool TaskContext::sleep_for(std::chrono::nanoseconds duration) const {
    std::unique_lock lock(state_->mutex);
    return !state_->sleep_cv.wait_for(lock, duration, [&] { return state_->stopped; });
}

void TaskContext::spawn(Task task) const {
    std::unique_lock lock(state_->mutex);
    if (state_->stopped) {
        lock.unlock();
        return;  // the task is dropped here, outside the lock
    }
    state_->queue.push_back(std::move(task));
    state_->work_cv.notify_one();
}

void TaskContext::spawn_after(std::chrono::nanoseconds delay, Task task) const {
    std::unique_lock lock(state_->mutex);
    if (state_->stopped) {
        lock.unlock();
        return;
    }
    const auto due = runtime_detail::Clock::now() + std::chrono::duration_cast<runtime_detail::Clock::duration>(delay);
    state_->timers.push({due, state_->next_timer_order++, std::move(task)});
    state_->timer_cv.notify_one();
}

void TaskContext::post_blocking(std::function<void()> job) const {
    std::unique_lock lock(state_->mutex);
    if (state_->stopped) {
        lock.unlock();
        return;  // the job and its promise are dropped: the waiter sees a broken promise
    }
    state_->blocking_queue.push_back(std::move(job));
    if (state_->blocking_idle > state_->blocking_queue.size() - 1) {
        state_->blocking_cv.notify_one();
        return;
    }
    if (state_->blocking_threads < state_->options.max_blocking_threads) {
        ++state_->blocking_threads;
        ++state_->live_threads;
        std::thread([self = state_] { self->blocking_loop(); }).detach();
    }
}

Runtime::Runtime(RuntimeOptions options) : state_(std::make_shared<State>(options)) { state_->start(); }

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() { state_->shutdown(); }

}  // namespace kelto

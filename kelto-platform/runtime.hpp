#pragma once
// The async runtime of the AI engine: a few worker threads for tasks, a timer that starts tasks
// later without holding a worker meanwhile, and a pool for blocking work (file extraction). Every
// task gets a stop token; shutdown asks running tasks to stop, drops the queued and pending ones
// and waits for the running ones only for a bounded grace period, so it never hangs.

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace kelto {

struct RuntimeOptions {
    std::size_t workers = 2;
    std::size_t max_blocking_threads = 8;
    // A blocking-pool thread with nothing to do for this long ends.
    std::chrono::milliseconds blocking_idle = std::chrono::seconds(10);
    // How long shutdown waits for running tasks after asking them to stop; threads still busy
    // then are left to finish on their own.
    std::chrono::milliseconds shutdown_grace = std::chrono::seconds(2);
};

namespace runtime_detail {
struct State;
}

class TaskContext;
using Task = std::function<void(const TaskContext&)>;

// What a running task sees of the runtime: its stop token, sleeps that end early on stop, and the
// runtime itself for further tasks. Valid for the task's whole run, also during shutdown.
class TaskContext {
public:
    std::stop_token stop_token() const;
    bool stop_requested() const { return stop_token().stop_requested(); }

    // Sleeps for `duration` unless a stop is requested first; false when it was.
    bool sleep_for(std::chrono::nanoseconds duration) const;

    // As Runtime::spawn, spawn_after and spawn_blocking; after shutdown the task is dropped.
    void spawn(Task task) const;
    void spawn_after(std::chrono::nanoseconds delay, Task task) const;
    template <class F>
    auto spawn_blocking(F work) const -> std::future<std::invoke_result_t<F&>>;

    explicit TaskContext(std::shared_ptr<runtime_detail::State> state) : state_(std::move(state)) {}

private:
    void post_blocking(std::function<void()> job) const;
    std::shared_ptr<runtime_detail::State> state_;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    // Shuts down.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs the task on a worker thread; returns at once. Nobody waits for it.
    void spawn(Task task) { context().spawn(std::move(task)); }
    // Runs the task on a worker once `delay` has passed; no thread is held while it waits. A task
    // still waiting at shutdown is dropped without running (its captures are destroyed).
    void spawn_after(std::chrono::nanoseconds delay, Task task) { context().spawn_after(delay, std::move(task)); }
    // Runs blocking work on the blocking pool. The future holds its result, or a broken promise
    // when the work was dropped at shutdown.
    template <class F>
    auto spawn_blocking(F work) -> std::future<std::invoke_result_t<F&>> {
        return context().spawn_blocking(std::move(work));
    }
    // Runs a task that returns a value on a worker; the future holds it (or a broken promise).
    template <class F>
    auto run(F work) -> std::future<std::invoke_result_t<F&, const TaskContext&>>;

    // Asks every task to stop, drops the queued ones and waits at most the grace period for the
    // running ones. Later spawns drop their task at once. Safe to call more than once.
    void shutdown();

    TaskContext context() const { return TaskContext(state_); }

private:
    std::shared_ptr<runtime_detail::State> state_;
};

template <class F>
auto TaskContext::spawn_blocking(F work) const -> std::future<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    post_blocking([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                promise->set_value();
            } else {
                promise->set_value(work());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

template <class F>
auto Runtime::run(F work) -> std::future<std::invoke_result_t<F&, const TaskContext&>> {
    using R = std::invoke_result_t<F&, const TaskContext&>;
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    spawn([promise, work = std::move(work)](const TaskContext& ctx) mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                work(ctx);
                promise->set_value();
            } else {
                promise->set_value(work(ctx));
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

}  // namespace kelto

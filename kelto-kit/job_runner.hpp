#pragma once
// The one way the main view runs work in the background.
//
// Each job has a kind and the generation it was started in. Its result comes back to the UI
// thread and is applied unless it is stale, by one rule for every kind: the runner is gone, the
// job was cancelled, the generation moved on since it started, or, for a kind where only the
// newest job counts, a newer job of that kind was started. A job gets a RunControl: its stop
// token (cancelling ends its child processes) and, for kinds that ask for it, a stall limit.
// Git work has a lane of its own, so hung git commands never hold up the file index or search.
//
// Closing drops every result still to come. Work that changes the repository (a commit, a pull, a
// push) runs on to its end unseen, bounded; everything else is ended. Nothing of it holds the
// window, and teardown never waits without a bound.

#include "kelto-platform/process.hpp"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace kelto {

enum class JobLane : std::uint8_t { Files, Git };

// What closing does to a running job of a kind.
enum class AtClose : std::uint8_t {
    // Its children are ended.
    End,
    // It changes the repository: it runs on, up to the runner's close limit, then it is ended.
    FinishLocal,
    // It changes the repository over the network: it runs on, held only by its stall limit.
    FinishRemote,
};

struct JobKind {
    std::string_view name;
    JobLane lane = JobLane::Files;
    // A newer job of the kind makes the older ones stale and cancels them.
    bool newest_only = false;
    // The job's children are ended once they write nothing for the runner's stall limit.
    bool stall_limited = false;
    // The result belongs to the generation the job started in (the open workspace).
    bool per_generation = true;
    AtClose at_close = AtClose::End;
};

// Threads of each lane.
struct JobLaneSizes {
    int files = 4;
    // Git jobs mostly wait on a child, and a remote one may wait up to the stall limit.
    int git = 16;
};

class JobRunner : public QObject {
public:
    explicit JobRunner(JobLaneSizes lanes = JobLaneSizes());
    // Closes, then lets go of its workers; one that has still not returned is left running.
    ~JobRunner() override;

    // Runs work(control) on the kind's lane, then apply(result) on the UI thread unless the result
    // is stale by then.
    template <class Work, class Apply>
    void start(const JobKind& kind, Work work, Apply apply) {
        using R = std::invoke_result_t<Work&, const RunControl&>;
        auto job = register_job(kind);
        auto result = std::make_shared<std::optional<R>>();
        launch(kind.lane, job,
               [job, result, work = std::move(work)]() mutable { result->emplace(work(job->control)); },
               [result, apply = std::move(apply)]() mutable { apply(std::move(**result)); });
    }

    // Results of the jobs running now are stale; a job started later is not.
    void next_generation();
    // Ends every running job of the kind; its result is dropped.
    void cancel(const JobKind& kind);
    // The window closes: the results of running jobs are dropped, and jobs are ended or run on as
    // their kind says (AtClose). Then waits, on the calling thread, until the jobs that run on are
    // done and those ended have returned, the latter for at most `end_limit`.
    void close();
    // Jobs of the kind whose results will still be applied.
    std::size_t pending(const JobKind& kind) const;
    // No job is running and no result is waiting for the UI thread.
    bool idle() const { return jobs_.empty(); }
    // Waits, on the UI thread, until idle(); results are applied meanwhile.
    void wait_until_idle();

    // How long a stall-limited job's child may go without writing anything.
    std::chrono::milliseconds stall_limit{std::chrono::seconds(60)};
    // How long a job that runs on after close without a stall limit (a commit and its hooks) may.
    std::chrono::milliseconds close_limit{std::chrono::seconds(60)};
    // How long closing waits for an ended job to return (its children are asked to end, then
    // killed): one stuck beyond it (in a dead mount, say) is left behind.
    std::chrono::milliseconds end_limit{std::chrono::seconds(10)};

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        const JobKind* kind = nullptr;
        std::uint64_t generation = 0;  // unused by kinds that are not per generation
        std::uint64_t sequence = 0;
        std::stop_source stop;
        RunControl control;
        bool cancelled = false;
        // When its stop was requested.
        std::optional<Clock::time_point> ended_at;
        // Its work has returned (set on the worker).
        std::atomic<bool> done{false};
    };
    // How workers reach the runner: through this, under its lock, so that a worker that returns
    // after the runner is gone finds it unset.
    struct Lifeline {
        std::mutex mutex;
        JobRunner* runner = nullptr;
    };
    std::shared_ptr<Job> register_job(const JobKind& kind);
    void launch(JobLane lane, std::shared_ptr<Job> job, std::function<void()> work, std::function<void()> apply);
    bool is_stale(const Job& job) const;
    void end(Job& job);
    // Whether closing still waits for the job; ends a FinishLocal one past the close limit.
    bool wait_at_close(Job& job, Clock::time_point closed_at);

    std::shared_ptr<Lifeline> lifeline_;
    std::unique_ptr<QThreadPool> files_;
    std::unique_ptr<QThreadPool> git_;
    std::uint64_t generation_ = 0;
    std::uint64_t next_sequence_ = 0;
    // The newest sequence of each newest-only kind, by name.
    std::map<std::string_view, std::uint64_t> newest_;
    // Every job whose result has not come back yet, by sequence; UI thread only.
    std::map<std::uint64_t, std::shared_ptr<Job>> jobs_;
};

}  // namespace kelto

#pragma once
// The one way the main view runs work in the background.
//
// Each job has a kind and the generation it was started in. Its result comes back to the UI
// thread and is applied unless it is stale, by one rule for every kind: the runner is gone, the
// job was cancelled, the generation moved on since it started, or, for a kind where only the
// newest job counts, a newer job of that kind was started. A job gets a RunControl: its stop
// token (cancelling ends its child processes) and, for kinds that ask for it, a stall limit.
// Git work has a lane of its own, so hung git commands never hold up the file index or search.

#include "kelto-platform/process.hpp"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace kelto {

enum class JobLane : std::uint8_t { Files, Git };

struct JobKind {
    std::string_view name;
    JobLane lane = JobLane::Files;
    // A newer job of the kind makes the older ones stale and cancels them.
    bool newest_only = false;
    // The job's children are ended once they write nothing for the runner's stall limit.
    bool stall_limited = false;
    // The result belongs to the generation the job started in (the open workspace).
    bool per_generation = true;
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
    // Cancels every job and waits for the workers, which return once their children are ended.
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
    // Ends every running job (the program quits); their results are dropped.
    void cancel_all();
    // Jobs of the kind whose results will still be applied.
    std::size_t pending(const JobKind& kind) const;
    // No job is running and no result is waiting for the UI thread.
    bool idle() const { return jobs_.empty(); }
    // Waits, on the UI thread, until idle(); results are applied meanwhile.
    void wait_until_idle();

    // How long a stall-limited job's child may go without writing anything.
    std::chrono::milliseconds stall_limit{std::chrono::seconds(60)};

private:
    struct Job {
        const JobKind* kind;
        std::uint64_t generation;  // unused by kinds that are not per generation
        std::uint64_t sequence;
        std::stop_source stop;
        RunControl control;
        bool cancelled = false;
    };
    std::shared_ptr<Job> register_job(const JobKind& kind);
    void launch(JobLane lane, std::shared_ptr<Job> job, std::function<void()> work, std::function<void()> apply);
    bool is_stale(const Job& job) const;
    void end(Job& job);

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

/*
 * A job is registered in jobs_, worked on one of two thread pools, and brought back by a queued
 * call that removes it and applies its result unless is_stale() objects. Pool threads reach the
 * runner only through the shared Lifeline, whose pointer the destructor unsets under its lock.
 * Stopping is cooperative: end() only requests it and the work must return by itself, so close()
 * polls against time limits and a pool that is still busy afterwards is parked instead of
 * destroyed.
 */
#include "kelto-kit/job_runner.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <vector>

namespace kelto {
namespace {

constexpr std::chrono::milliseconds kCloseStep{10};

// Pools whose workers had not returned when their runner went: never destroyed (that would wait
// for them), and reachable, since their threads may still run.
std::vector<std::unique_ptr<QThreadPool>>& left_behind() {
    static auto* pools = new std::vector<std::unique_ptr<QThreadPool>>();
    return *pools;
}

// Destroys the pool, which waits for its workers, when their work has returned; else leaves it
// behind, busy.
void let_go(std::unique_ptr<QThreadPool> pool, bool work_returned) {
    // work_returned speaks for both lanes; the zero-timeout check still lets an idle pool go when
    // only the other lane is stuck.
    if (work_returned || pool->waitForDone(0)) return;
    pool->clear();  // jobs not started yet never start
    left_behind().push_back(std::move(pool));
}

}  // namespace

JobRunner::JobRunner(JobLaneSizes lanes)
    : lifeline_(std::make_shared<Lifeline>()), files_(std::make_unique<QThreadPool>()), git_(std::make_unique<QThreadPool>()) {
    lifeline_->runner = this;
    files_->setMaxThreadCount(lanes.files);
    git_->setMaxThreadCount(lanes.git);
}

JobRunner::~JobRunner() {
    close();
    {
        // A worker that already holds the lock finishes queuing its result before the pointer is
        // unset; a later one finds null and returns.
        const std::lock_guard lock(lifeline_->mutex);
        lifeline_->runner = nullptr;
    }
    const bool returned = std::ranges::all_of(jobs_, [](const auto& entry) { return entry.second->done.load(); });
    let_go(std::move(git_), returned);
    let_go(std::move(files_), returned);
}

std::shared_ptr<JobRunner::Job> JobRunner::register_job(const JobKind& kind) {
    // Must come before the new job enters jobs_: cancel() matches by name and would end that one
    // too.
    if (kind.newest_only) cancel(kind);
    auto job = std::make_shared<Job>();
    // Only the address is kept, and newest_ keeps a view of the name, so a JobKind must outlive
    // the runner's use of it.
    job->kind = &kind;
    job->generation = generation_;
    job->sequence = next_sequence_++;
    job->control.stop = job->stop.get_token();
    if (kind.stall_limited) job->control.stall_limit = stall_limit;
    if (kind.newest_only) newest_[kind.name] = job->sequence;
    jobs_.emplace(job->sequence, job);
    return job;
}

void JobRunner::launch(JobLane lane, std::shared_ptr<Job> job, std::function<void()> work, std::function<void()> apply) {
    QThreadPool& pool = lane == JobLane::Git ? *git_ : *files_;
    pool.start([lifeline = lifeline_, job = std::move(job), work = std::move(work), apply = std::move(apply)]() mutable {
        work();
        // Set before the result is queued: close() blocks the thread that would erase the job, so
        // this flag is all it can watch.
        job->done = true;
        const std::lock_guard lock(lifeline->mutex);
        JobRunner* runner = lifeline->runner;
        if (!runner) return;
        // Queued to the runner: dropped with it when it is gone by then.
        QMetaObject::invokeMethod(
            runner,
            [runner, job = std::move(job), apply = std::move(apply)]() mutable {
                // Erased before apply(), so a callback that asks idle() or pending() no longer
                // counts its own job; the captured pointer keeps the job alive.
                runner->jobs_.erase(job->sequence);
                if (!runner->is_stale(*job)) apply();
            },
            Qt::QueuedConnection);
    });
}

bool JobRunner::is_stale(const Job& job) const {
    if (job.cancelled || (job.kind->per_generation && job.generation != generation_)) return true;
    return job.kind->newest_only && newest_.at(job.kind->name) != job.sequence;
}

void JobRunner::end(Job& job) {
    job.cancelled = true;
    // The first stop time stands, so ending a job twice never extends the end_limit wait.
    if (job.ended_at) return;
    job.ended_at = Clock::now();
    job.stop.request_stop();
}

void JobRunner::next_generation() { generation_ += 1; }

void JobRunner::cancel(const JobKind& kind) {
    for (auto& [sequence, job] : jobs_)
        if (job->kind->name == kind.name) end(*job);
}

void JobRunner::close() {
    const auto closed_at = Clock::now();
    for (auto& [sequence, job] : jobs_) {
        job->cancelled = true;
        if (job->kind->at_close == AtClose::End) end(*job);
    }
    for (;;) {
        bool waiting = false;
        // The call stands left of the || so that each job is checked on every pass; the other way
        // round, one waiting job would keep the later ones from being ended on time.
        for (auto& [sequence, job] : jobs_) waiting = wait_at_close(*job, closed_at) || waiting;
        if (!waiting) return;
        QThread::msleep(static_cast<unsigned long>(kCloseStep.count()));
    }
}

bool JobRunner::wait_at_close(Job& job, Clock::time_point closed_at) {
    if (job.done) return false;
    // With the default limits a stuck FinishLocal job is ended 60 s after closing began and given
    // up 10 s later.
    if (!job.ended_at && job.kind->at_close == AtClose::FinishLocal && Clock::now() >= closed_at + close_limit) end(job);
    if (job.ended_at) return Clock::now() < *job.ended_at + end_limit;
    return true;
}

std::size_t JobRunner::pending(const JobKind& kind) const {
    std::size_t count = 0;
    for (const auto& [sequence, job] : jobs_)
        if (job->kind->name == kind.name && !is_stale(*job)) count += 1;
    // Cancelled jobs stay in jobs_ until their worker returns, so this can be 0 while idle() is
    // still false.
    return count;
}

void JobRunner::wait_until_idle() {
    while (!idle()) {
        // Results arrive as queued events, so processing events is what empties jobs_; sleeping
        // alone would never end the loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

}  // namespace kelto

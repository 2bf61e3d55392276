#include "kelto-kit/job_runner.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace kelto {

JobRunner::JobRunner(JobLaneSizes lanes) : files_(std::make_unique<QThreadPool>()), git_(std::make_unique<QThreadPool>()) {
    files_->setMaxThreadCount(lanes.files);
    git_->setMaxThreadCount(lanes.git);
}

JobRunner::~JobRunner() {
    cancel_all();
    git_->waitForDone();
    files_->waitForDone();
}

std::shared_ptr<JobRunner::Job> JobRunner::register_job(const JobKind& kind) {
    if (kind.newest_only) cancel(kind);
    auto job = std::make_shared<Job>(Job{.kind = &kind, .generation = generation_, .sequence = next_sequence_++});
    job->control.stop = job->stop.get_token();
    if (kind.stall_limited) job->control.stall_limit = stall_limit;
    if (kind.newest_only) newest_[kind.name] = job->sequence;
    jobs_.emplace(job->sequence, job);
    return job;
}

void JobRunner::launch(JobLane lane, std::shared_ptr<Job> job, std::function<void()> work, std::function<void()> apply) {
    QThreadPool& pool = lane == JobLane::Git ? *git_ : *files_;
    pool.start([this, job = std::move(job), work = std::move(work), apply = std::move(apply)]() mutable {
        work();
        // Queued to this runner: dropped with the runner when it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, job = std::move(job), apply = std::move(apply)]() mutable {
                jobs_.erase(job->sequence);
                if (!is_stale(*job)) apply();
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
    job.stop.request_stop();
}

void JobRunner::next_generation() { generation_ += 1; }

void JobRunner::cancel(const JobKind& kind) {
    for (auto& [sequence, job] : jobs_)
        if (job->kind->name == kind.name) end(*job);
}

void JobRunner::cancel_all() {
    for (auto& [sequence, job] : jobs_) end(*job);
}

std::size_t JobRunner::pending(const JobKind& kind) const {
    std::size_t count = 0;
    for (const auto& [sequence, job] : jobs_)
        if (job->kind->name == kind.name && !is_stale(*job)) count += 1;
    return count;
}

void JobRunner::wait_until_idle() {
    while (!idle()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

}  // namespace kelto

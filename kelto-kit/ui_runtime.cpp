#include "kelto-kit/ui_runtime.hpp"

#include <QRunnable>
#include <QTimer>

namespace kelto {

void spawn_ui_task(std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void run_after(QObject& owner, std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, &owner, std::move(task));
}

void CoalescedTask::request() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        task_();
    });
}

BackgroundExecutor::BackgroundExecutor(int max_threads) { pool_.setMaxThreadCount(max_threads); }

BackgroundExecutor::~BackgroundExecutor() { pool_.waitForDone(); }

void BackgroundExecutor::start(std::function<void()> task) { pool_.start(std::move(task)); }

}  // namespace kelto

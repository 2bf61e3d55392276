/*
 * Defers work to later event loop turns through queued calls and one-shot timers.
 */
#include "kelto-kit/ui_runtime.hpp"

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
        // Cleared before the task runs, so a request made inside it schedules another turn.
        pending_ = false;
        task_();
    });
}

}  // namespace kelto

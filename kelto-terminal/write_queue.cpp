/*
 * Moves queued bytes to the terminal on a dedicated thread: push() appends under the mutex, and
 * drain() swaps the whole buffer out and writes it unlocked.
 */
#include "kelto-terminal/write_queue.hpp"

#include "kelto-platform/thread_name.hpp"

namespace kelto {

// thread_ is declared last, so the members drain() uses exist before it starts.
PtyWriteQueue::PtyWriteQueue(PtyWriter writer)
    : writer_(std::move(writer)), stop_(writer_.stop_signal()), thread_([this] { drain(); }) {}

PtyWriteQueue::~PtyWriteQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_one();
    // The thread may be inside a write, where the notification cannot reach it, so the stop signal
    // must come before the join.
    stop_->stop();
    thread_.join();
}

void PtyWriteQueue::push(std::string_view bytes) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        try {
            pending_.append(bytes);
        } catch (const std::bad_alloc&) {
            return;  // input that cannot be held is dropped like a failed write
        }
    }
    ready_.notify_one();
}

void PtyWriteQueue::drain() {
    set_current_thread_name("kelto-pty-writer");
    std::string batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) return;
            batch.swap(pending_);
        }
        (void)writer_.write(batch);
        batch.clear();
    }
}

}  // namespace kelto

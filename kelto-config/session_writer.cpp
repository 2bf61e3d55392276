/*
 * A worker thread waits for a state, takes it and writes it, sharing one mutex and one condition
 * variable with save and wait.
 */
#include "kelto-config/session_writer.hpp"

namespace kelto {

SessionWriter::SessionWriter(std::filesystem::path path)
    : path_(std::move(path)), worker_([this](std::stop_token stop) { run(std::move(stop)); }) {}

SessionWriter::~SessionWriter() { wait(); }

void SessionWriter::save(SessionState state) {
    {
        const std::lock_guard lock(mutex_);
        waiting_ = std::move(state);
    }
    changed_.notify_all();
}

void SessionWriter::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ && !writing_; });
}

void SessionWriter::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [this] { return waiting_.has_value(); })) {
        const SessionState state = std::move(*waiting_);
        waiting_.reset();
        // Set before unlocking: waiting_ is already empty, so wait would otherwise return during
        // the write.
        writing_ = true;
        // Unlocked while writing, so save can hand in a newer state without blocking on the disk.
        lock.unlock();
        (void)write_session_file(path_, state);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace kelto

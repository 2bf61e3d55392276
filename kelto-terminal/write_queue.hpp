#pragma once
// The shell's input, written by a thread of its own: a shell that stops reading fills the
// terminal's input buffer, and then only that thread waits, never the caller.

#include "kelto-platform/pty.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kelto {

class PtyWriteQueue {
public:
    explicit PtyWriteQueue(PtyWriter writer);
    // Drops what is still queued and ends the thread.
    ~PtyWriteQueue();
    PtyWriteQueue(const PtyWriteQueue&) = delete;
    PtyWriteQueue& operator=(const PtyWriteQueue&) = delete;

    // Queues the bytes and returns at once; failures to write them later are dropped.
    void push(std::string_view bytes);

private:
    void drain();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::string pending_;
    bool stopping_ = false;
    PtyWriter writer_;
    std::shared_ptr<PtyStopSignal> stop_;
    std::thread thread_;
};

}  // namespace kelto

#pragma once
// Saves the session off the caller's thread, so that the write and its flush to the disk never
// hold the UI. States are written in the order handed in; one handed in while another is being
// written replaces any still waiting, so the file ends with the newest. Destroying the writer
// waits for the one waiting to be written.

#include "kelto-config/session.hpp"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace kelto {

class SessionWriter {
public:
    explicit SessionWriter(std::filesystem::path path);
    ~SessionWriter();
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    void save(SessionState state);
    // Returns once every state handed in so far is written (or has failed to be: the session is a
    // convenience, and a failed write is not reported).
    void wait();

private:
    void run(std::stop_token stop);

    const std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<SessionState> waiting_;
    bool writing_ = false;
    std::jthread worker_;  // last: starts once the rest exists, and is joined first
};

}  // namespace kelto

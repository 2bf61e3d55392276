#pragma once
// Helpers shared by the engine's tests: short clocks, places in a temporary folder, event capture
// and fake programs.

#include "kelto-ai/ai_event.hpp"
#include "kelto-ai/config.hpp"
#include "kelto-platform/runtime.hpp"
#include "kelto-platform/tests/env.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelto::testing {

using namespace std::chrono_literals;

// Waits much shorter than the product's, so a test of a 10-second wait takes a fraction of a second.
inline AiTimings fast_timings() {
    AiTimings t;
    t.probe_timeout = 500ms;
    t.probe_pause = 10ms;
    t.probe_attempts = 300;  // a server that starts slowly on a busy machine still makes it
    t.list_timeout = 1s;
    t.unload_timeout = 1s;
    t.chat_timeout = 5s;
    t.runtime_download_timeout = 10s;
    t.model_stall_time = 1s;
    t.ollama_ready_pause = 10ms;
    t.keep_alive_second = 20ms;
    return t;
}

inline AiPlaces places_in(const TempDir& dir) {
    return AiPlaces{.local_app_data = dir / "data", .exe_dir = dir / "exe", .search_path = (dir / "path").string()};
}

inline std::vector<AiEvent> drain(Receiver<AiEvent>& rx) {
    std::vector<AiEvent> events;
    while (auto e = rx.try_receive()) events.push_back(std::move(*e));
    return events;
}

inline std::vector<std::string> texts_of(const std::vector<AiEvent>& events, AiEvent::Kind kind) {
    std::vector<std::string> texts;
    for (const auto& e : events)
        if (e.kind == kind) texts.push_back(e.text);
    return texts;
}

// Writes an executable shell script.
inline std::filesystem::path write_script(const TempDir& dir, const std::filesystem::path& rel, const std::string& body) {
    const auto path = dir.write(rel, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    return path;
}

// A copy of the fake model server under the given name, executable.
inline std::filesystem::path install_fake_server(const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(KELTO_FAKE_MODEL_SERVER, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
    return target;
}

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits until the predicate holds or the time is up.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace kelto::testing

namespace kelto::testing {

// Sets an environment variable for the life of the object; the old value comes back after.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        set_env(name_.c_str(), value.c_str());
    }
    ~ScopedEnv() {
        if (old_) set_env(name_.c_str(), old_->c_str());
        else unset_env(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace kelto::testing

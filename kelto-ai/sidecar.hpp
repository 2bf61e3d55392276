#pragma once
// The shared record of the managed model server: one locked slot, shared by every holder of a
// handle (the main view, each running generation, each idle watchdog). The server is stopped
// when the last holder lets go, by Free VRAM, or by the idle watchdog of its last generation.

#include "kelto-ai/config.hpp"
#include "kelto-platform/error.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/runtime.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kelto {

struct SidecarProcess {
    ChildProcess child;
    std::filesystem::path model_path;
    std::chrono::steady_clock::time_point last_used;
    std::uint16_t port = 0;
    // Generations starting or chatting with this server right now; while above 0 the idle
    // watchdog leaves it running.
    int in_use = 0;
    // Tells this record from a later one in the same slot.
    std::uint64_t serial = 0;
};

class SidecarHandle {
public:
    // A new holder of a new, empty slot.
    SidecarHandle();
    // Copies are further holders of the same slot.
    SidecarHandle(const SidecarHandle&) = default;
    SidecarHandle& operator=(const SidecarHandle&) = default;
    // A move hands the holder over; the moved-from handle holds nothing and must not be used.
    SidecarHandle(SidecarHandle&&) noexcept = default;
    SidecarHandle& operator=(SidecarHandle&&) noexcept = default;
    // Releasing the last holder stops a recorded server.
    ~SidecarHandle() = default;

    // Runs `fn` with the slot under its lock.
    template <class Fn>
    decltype(auto) with_slot(Fn&& fn) const {
        std::lock_guard lock(slot_->mutex);
        return std::forward<Fn>(fn)(slot_->process);
    }

    // Puts the record into the slot and returns its serial. A record already there is dropped
    // with its handles closed; its process is not terminated.
    std::uint64_t record(SidecarProcess process) const;

    // The number of holders right now (for tests).
    long holders() const { return slot_.use_count(); }

private:
    struct Slot {
        std::mutex mutex;
        std::optional<SidecarProcess> process;
        std::uint64_t next_serial = 1;
        // The slot goes with its last holder, so a server still recorded then is stopped exactly once.
        ~Slot();
    };
    std::shared_ptr<Slot> slot_;
};

// Stops the recorded server, if any, and empties the slot; blocks until the process has exited.
// True when a server was stopped, false when none was recorded; an error when it could not be
// terminated or waited for (the record is gone either way).
Result<bool> stop_sidecar(const SidecarHandle& handle);

// Marks one use of the recorded server with this serial; the use ends, and `last_used` moves to
// the end of it, when the lease is destroyed.
class SidecarLease {
public:
    SidecarLease(SidecarHandle handle, std::uint64_t serial, std::uint16_t port)
        : handle_(std::move(handle)), serial_(serial), port_(port) {}
    SidecarLease(SidecarLease&& other) noexcept
        : handle_(other.handle_), serial_(std::exchange(other.serial_, 0)), port_(other.port_) {}
    SidecarLease& operator=(SidecarLease&&) = delete;
    ~SidecarLease();

    std::uint16_t port() const { return port_; }

private:
    SidecarHandle handle_;
    std::uint64_t serial_;
    std::uint16_t port_;
};

// Sets `last_used` of a recorded server to now and starts one idle watchdog on the runtime with a
// copy of the handle. The watchdog sleeps max(keep_alive_secs, 5) seconds, then, under the lock,
// stops the server when nobody is using it and it has been idle for keep_alive_secs whole
// seconds. A watchdog dropped at shutdown only releases its copy.
void spawn_sidecar_watchdog(const SidecarHandle& handle, std::uint64_t keep_alive_secs, const AiTimings& timings,
                            const TaskContext& ctx);

// The watchdog's test, taken under the lock (public for tests): idle when unused and the whole
// seconds since `last_used` are at least `keep_alive_secs`.
bool sidecar_is_idle(int in_use, std::chrono::steady_clock::time_point last_used, std::uint64_t keep_alive_secs,
                     std::chrono::steady_clock::time_point now, std::chrono::milliseconds second);

}  // namespace kelto

#pragma once
// The shared record of the managed model server: one locked slot, shared by every holder of a
// handle (the main view, each running generation, each idle watchdog). The server is stopped
// when the last holder lets go.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kelto {

struct SidecarProcess {
    // Terminates the server forcibly and waits for it to exit; given by the code that started it.
    std::function<void()> kill_and_wait;
    std::filesystem::path model_path;
    std::chrono::steady_clock::time_point last_used;
    std::uint16_t port = 0;
};

class SidecarHandle {
public:
    // A new holder of a new, empty slot.
    SidecarHandle();
    // Copies are further holders of the same slot.
    SidecarHandle(const SidecarHandle&) = default;
    SidecarHandle& operator=(const SidecarHandle&) = default;
    // Releasing the last holder stops a recorded server.
    ~SidecarHandle() = default;

    // Runs `fn` with the slot under its lock.
    template <class Fn>
    decltype(auto) with_slot(Fn&& fn) const {
        std::lock_guard lock(slot_->mutex);
        return std::forward<Fn>(fn)(slot_->process);
    }

private:
    struct Slot {
        std::mutex mutex;
        std::optional<SidecarProcess> process;
        // The slot goes with its last holder, so a server still recorded then is stopped exactly once.
        ~Slot();
    };
    std::shared_ptr<Slot> slot_;
};

// Stops the recorded server, if any, and empties the slot; blocks until the process has exited.
void stop_sidecar(const SidecarHandle& handle);

}  // namespace kelto

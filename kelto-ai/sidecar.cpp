#include "kelto-ai/sidecar.hpp"

#include <algorithm>

namespace kelto {
namespace {

using Clock = std::chrono::steady_clock;

// Terminates and waits under the caller's lock. A failed kill of a process that has already
// exited is no failure; only a process that may still run counts.
Result<bool> stop_locked(std::optional<SidecarProcess>& slot) {
    if (!slot) return false;
    SidecarProcess process = std::move(*slot);
    slot.reset();
    const Status killed = process.child.kill();
    const Status waited = process.child.wait();
    if (!waited) return fail(waited.error());
    (void)killed;  // the wait proves the process has exited
    return true;
}

}  // namespace

SidecarHandle::SidecarHandle() : slot_(std::make_shared<Slot>()) {}

SidecarHandle::Slot::~Slot() { (void)stop_locked(process); }

std::uint64_t SidecarHandle::record(SidecarProcess process) const {
    std::optional<SidecarProcess> replaced;
    std::uint64_t serial = 0;
    {
        std::lock_guard lock(slot_->mutex);
        serial = slot_->next_serial++;
        process.serial = serial;
        replaced = std::exchange(slot_->process, std::move(process));
    }
    if (replaced) replaced->child.detach();
    return serial;
}

Result<bool> stop_sidecar(const SidecarHandle& handle) {
    return handle.with_slot([](std::optional<SidecarProcess>& slot) { return stop_locked(slot); });
}

SidecarLease::~SidecarLease() {
    if (serial_ == 0) return;
    handle_.with_slot([&](std::optional<SidecarProcess>& slot) {
        if (!slot || slot->serial != serial_) return;
        slot->in_use = std::max(0, slot->in_use - 1);
        slot->last_used = Clock::now();
    });
}

bool sidecar_is_idle(int in_use, Clock::time_point last_used, std::uint64_t keep_alive_secs, Clock::time_point now,
                     std::chrono::milliseconds second) {
    if (in_use > 0) return false;
    const auto elapsed = now > last_used ? now - last_used : Clock::duration::zero();
    const auto whole_seconds = static_cast<std::uint64_t>(elapsed / second);
    return whole_seconds >= keep_alive_secs;
}

void spawn_sidecar_watchdog(const SidecarHandle& handle, std::uint64_t keep_alive_secs, const AiTimings& timings,
                            const TaskContext& ctx) {
    handle.with_slot([](std::optional<SidecarProcess>& slot) {
        if (slot) slot->last_used = Clock::now();
    });
    const auto second = timings.keep_alive_second;
    // A keep-alive beyond a year is taken as a year, so the product below cannot overflow.
    constexpr std::uint64_t kYear = 365ull * 24 * 3600;
    const auto seconds = std::min(std::max(keep_alive_secs, timings.watchdog_min_seconds), kYear);
    const auto sleep = std::chrono::duration_cast<std::chrono::nanoseconds>(second) * static_cast<std::int64_t>(seconds);
    ctx.spawn_after(sleep, [copy = handle, keep_alive_secs, second](const TaskContext&) {
        // The test and the stop under one lock, so a generation cannot take the server in between.
        copy.with_slot([&](std::optional<SidecarProcess>& slot) {
            if (slot && sidecar_is_idle(slot->in_use, slot->last_used, keep_alive_secs, Clock::now(), second)) (void)stop_locked(slot);
        });
    });
}

}  // namespace kelto

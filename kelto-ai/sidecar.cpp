#include "kelto-ai/sidecar.hpp"

namespace kelto {
namespace {
void stop(std::optional<SidecarProcess>& process) {
    if (!process) return;
    if (process->kill_and_wait) process->kill_and_wait();
    process.reset();
}
}  // namespace

SidecarHandle::SidecarHandle() : slot_(std::make_shared<Slot>()) {}

SidecarHandle::Slot::~Slot() { stop(process); }

void stop_sidecar(const SidecarHandle& handle) {
    handle.with_slot([](std::optional<SidecarProcess>& process) { stop(process); });
}

}  // namespace kelto

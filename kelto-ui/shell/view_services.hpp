#pragma once
// What the main view asks of the desktop and of time, gathered so tests can answer instead of a
// person (the modal pickers, the clipboard), of a clock (the status clear timer) and of the
// services the AI engine talks to.

#include "kelto-ai/config.hpp"
#include "kelto-kit/desktop_services.hpp"

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace kelto {

struct ViewServices {
    std::shared_ptr<DesktopServices> desktop;
    // Runs `task` once after `delay` on the UI thread, unless `owner` is gone by then.
    std::function<void(QObject& owner, std::chrono::milliseconds delay, std::function<void()> task)> run_after;
    // Where the AI engine finds its services and files, and how long it waits.
    AiEngineConfig ai;
};

// The system's clipboard and pickers and the UI framework's timer.
ViewServices system_view_services();

}  // namespace kelto

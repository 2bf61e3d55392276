/*
 * Pairs the system desktop with the UI timer; `ai` keeps its defaults.
 */
#include "kelto-ui/shell/view_services.hpp"

#include "kelto-kit/ui_runtime.hpp"

namespace kelto {

ViewServices system_view_services() {
    return {std::make_shared<SystemDesktopServices>(), &run_after};
}

}  // namespace kelto

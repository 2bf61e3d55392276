/*
 * Joins the two tables by action name and installs all bindings in one call; an action with two
 * keystrokes, such as ToggleTerminal, gets two entries.
 */
#include "kelto-ui/shell/actions.hpp"

#include "kelto-kit/key_bindings.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/weak_listener.hpp"

#include <algorithm>
#include <vector>

namespace kelto {

void register_key_bindings(KeltoAppView& view) {
    std::vector<KeyBinding> bindings;
    for (const auto& spec : KEY_BINDINGS) {
        // Used unchecked, so each binding's action must exist in ACTIONS.
        const auto action = std::ranges::find(ACTIONS, spec.action, &ActionSpec::name);
        bindings.push_back({to_qstring(spec.keystrokes),
                            to_qstring(spec.action),
                            weak_listener(view, action->handler)});
    }
    install_key_bindings(view, bindings);
}

}  // namespace kelto

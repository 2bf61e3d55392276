#pragma once
// The twelve window-wide actions and the thirteen key bindings that trigger them.

#include <array>
#include <string_view>

#include "kelto-ui/shell/view.hpp"

namespace kelto {

class KeltoAppView;

struct ActionSpec {
    std::string_view name;  // "kelto::SaveFile"
    void (KeltoAppView::*handler)();
};

// In the order the root element registers its handlers.
inline constexpr std::array<ActionSpec, 12> ACTIONS{{
    {"kelto::SaveFile", &KeltoAppView::on_save_file},
    {"kelto::CloseTab", &KeltoAppView::on_close_tab},
    {"kelto::QuickOpen", &KeltoAppView::on_quick_open},
    {"kelto::CommandPalette", &KeltoAppView::on_command_palette},
    {"kelto::FocusSearch", &KeltoAppView::on_focus_search},
    {"kelto::FocusGit", &KeltoAppView::on_focus_git},
    {"kelto::GenerateAiCommit", &KeltoAppView::on_generate_ai_commit},
    {"kelto::ToggleSidebar", &KeltoAppView::on_toggle_sidebar},
    {"kelto::ToggleTerminal", &KeltoAppView::on_toggle_terminal},
    {"kelto::NewTerminal", &KeltoAppView::on_new_terminal},
    {"kelto::OpenSettings", &KeltoAppView::on_open_settings},
    {"kelto::DismissOverlay", &KeltoAppView::on_dismiss_overlay},
}};

struct BindingSpec {
    std::string_view keystrokes;  // modifiers joined by "-", then the key: "ctrl-shift-p"
    std::string_view action;
};

inline constexpr std::array<BindingSpec, 13> KEY_BINDINGS{{
    {"ctrl-s", "kelto::SaveFile"},
    {"ctrl-w", "kelto::CloseTab"},
    {"ctrl-p", "kelto::QuickOpen"},
    {"ctrl-shift-p", "kelto::CommandPalette"},
    {"ctrl-shift-f", "kelto::FocusSearch"},
    {"ctrl-shift-g", "kelto::FocusGit"},
    {"ctrl-alt-g", "kelto::GenerateAiCommit"},
    {"ctrl-b", "kelto::ToggleSidebar"},
    {"ctrl-`", "kelto::ToggleTerminal"},
    {"ctrl-j", "kelto::ToggleTerminal"},
    {"ctrl-shift-`", "kelto::NewTerminal"},
    {"ctrl-,", "kelto::OpenSettings"},
    {"escape", "kelto::DismissOverlay"},
}};

// Installs the twelve actions on the root element, each with its bindings and running its handler
// on the view; they act wherever the focus is inside the window, text inputs included.
void register_key_bindings(KeltoAppView& view);

}  // namespace kelto

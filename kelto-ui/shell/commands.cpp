/*
 * Turns a palette query into the command that Enter runs, and a command id into a call on the
 * view. The id is the only link between COMMANDS and the dispatch table here, so a new command
 * needs an entry in both.
 */
#include "kelto-ui/shell/commands.hpp"

#include "kelto-ui/search/palette_filter.hpp"
#include "kelto-ui/shell/view.hpp"

#include <algorithm>
#include <functional>
#include <string>

namespace kelto {
namespace {

using CommandEffect = void (*)(KeltoAppView&);

struct CommandDispatch {
    std::string_view id;
    // A plain function pointer: the lambdas capture nothing and get the view as an argument, which
    // lets the table be constexpr.
    CommandEffect effect;
};

constexpr CommandDispatch kDispatch[] = {
    {"open_folder", [](KeltoAppView& v) { v.open_folder_dialog(); }},
    {"open_workspace", [](KeltoAppView& v) { v.open_workspace_file_dialog(); }},
    {"quick_open", [](KeltoAppView& v) { v.on_quick_open(); }},
    {"save_file", [](KeltoAppView& v) { v.on_save_file(); }},
    {"close_tab", [](KeltoAppView& v) { v.on_close_tab(); }},
    {"toggle_sidebar", [](KeltoAppView& v) { v.on_toggle_sidebar(); }},
    {"toggle_terminal", [](KeltoAppView& v) { v.on_toggle_terminal(); }},
    {"new_terminal", [](KeltoAppView& v) { v.on_new_terminal(); }},
    {"new_terminal_in_folder",
     [](KeltoAppView& v) {
         // This entry changes the view's state directly, so it also has to ask for the redraw.
         v.overlay = OverlayKind::TerminalFolderPicker;
         v.notify();
     }},
    {"toggle_soft_wrap", [](KeltoAppView& v) { v.toggle_soft_wrap(); }},
    {"toggle_ignored", [](KeltoAppView& v) { v.toggle_ignored_files(); }},
    {"search_workspace", [](KeltoAppView& v) { v.on_focus_search(); }},
    {"refresh_git", [](KeltoAppView& v) { v.on_focus_git(); }},
    {"git_stage_all",
     [](KeltoAppView& v) {
         // Guards the index: with no repositories, 0 < 0 fails and the command does nothing.
         if (v.active_repo < v.repos.size()) v.stage_all(v.repos[v.active_repo].path, true);
     }},
    {"ai_generate_commit", [](KeltoAppView& v) { v.on_generate_ai_commit(); }},
    {"ai_free_vram", [](KeltoAppView& v) { v.free_ai_vram(); }},
    {"toggle_diff_mode", [](KeltoAppView& v) { v.toggle_diff_mode(); }},
    {"open_settings", [](KeltoAppView& v) { v.on_open_settings(); }},
};

}  // namespace

const CommandSpec* first_matching_command(std::string_view query) {
    const auto rows = filter_palette_commands(prepare_palette_query(query));
    return rows.empty() ? nullptr : rows.front();
}

void KeltoAppView::run_command(std::string_view id) {
    const auto it = std::ranges::find(kDispatch, id, &CommandDispatch::id);
    // An id without an entry is silently ignored.
    if (it != std::end(kDispatch)) it->effect(*this);
}

}  // namespace kelto

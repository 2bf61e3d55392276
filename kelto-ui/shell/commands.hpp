#pragma once
// The command palette's fixed table of commands; `KeltoAppView::run_command` performs one by id.

#include <array>
#include <string_view>

namespace kelto {

struct CommandSpec {
    std::string_view id;
    std::string_view title;
    std::string_view shortcut;  // display text only; empty when none is shown
    std::string_view category;
};

inline constexpr std::array<CommandSpec, 18> COMMANDS{{
    {"open_folder", "Workspace: Open Folder...", "", "Workspace"},
    {"open_workspace", "Workspace: Open .code-workspace / .sublime-project...", "", "Workspace"},
    {"quick_open", "File: Quick Open", "Ctrl+P", "File"},
    {"save_file", "File: Save Active File", "Ctrl+S", "File"},
    {"close_tab", "View: Close Active Tab", "Ctrl+W", "View"},
    {"toggle_sidebar", "View: Toggle Sidebar", "Ctrl+B", "View"},
    {"toggle_terminal", "Terminal: Toggle Integrated Terminal", "Ctrl+`", "Terminal"},
    {"new_terminal", "Terminal: New Terminal in Active Repo", "Ctrl+Shift+`", "Terminal"},
    {"new_terminal_in_folder", "Terminal: Open Terminal in Folder / Repo...", "", "Terminal"},
    {"toggle_soft_wrap", "Editor: Toggle Soft Wrap", "", "Editor"},
    {"toggle_ignored", "Explorer: Toggle Ignored Folders (node_modules / .next)", "", "Explorer"},
    {"search_workspace", "Search: Find in Workspace", "Ctrl+Shift+F", "Search"},
    {"refresh_git", "Git: Refresh All Repositories", "Ctrl+Shift+G", "Git"},
    {"git_stage_all", "Git: Stage All Changes in Active Repo", "", "Git"},
    {"ai_generate_commit", "AI: Generate Commit Message (GPU / CPU)", "Ctrl+Alt+G", "AI"},
    {"ai_free_vram", "AI: Free GPU VRAM / Unload Model Now", "", "AI"},
    {"toggle_diff_mode", "Git: Toggle Diff View (Unified / Split)", "", "Git"},
    {"open_settings", "Preferences: Open Kelto Settings", "Ctrl+,", "Preferences"},
}};

// The row that Enter in the palette runs for a query: the first whose title or category contains
// the trimmed, ASCII-lower-cased query; the first row for a blank query; nothing when none matches.
const CommandSpec* first_matching_command(std::string_view query);

}  // namespace kelto

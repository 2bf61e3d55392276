#pragma once
// What the right-click menu holds: its rows for an explorer entry or a repository, each with the
// one path its action takes, and where its card goes so that it stays inside the window.

#include <filesystem>
#include <string_view>
#include <variant>
#include <vector>

namespace kelto {

enum class MenuAction {
    OpenTerminal,
    OpenExternalTerminal,
    Reveal,
    NewFile,
    NewFolder,
    Rename,
    Delete,
    CopyPath,
    CopyRelativePath,
    CopyRepoPath,
};

struct MenuItem {
    std::string_view id;
    std::string_view label;
    std::string_view icon;
    MenuAction action;
    std::filesystem::path path;  // the entry, its base folder or the repository
    bool is_dir = false;         // rename and delete: the entry is a folder
    bool danger = false;

    bool operator==(const MenuItem&) const = default;
};

struct MenuSeparator {
    bool operator==(const MenuSeparator&) const = default;
};

using MenuRow = std::variant<MenuItem, MenuSeparator>;

inline constexpr int kContextMenuWidth = 240;

// The folder the terminal and create rows of an entry act in: a folder itself, else the folder
// that holds the entry.
std::filesystem::path menu_base_folder(const std::filesystem::path& entry, bool is_dir);

// Rename and delete are left out for a workspace folder.
std::vector<MenuRow> entry_menu_rows(const std::filesystem::path& entry, bool is_dir, bool is_root);
std::vector<MenuRow> repo_menu_rows(const std::filesystem::path& repo);

// The card's height as the placement assumes it, whatever the rows measure.
int entry_menu_height_estimate(bool is_root);
inline constexpr int kRepoMenuHeightEstimate = 155;

struct MenuPlacement {
    float left = 0;
    float top = 0;
    bool operator==(const MenuPlacement&) const = default;
};

// The card's top-left corner for a press at (x, y) in a window of this size, all in logical
// pixels: at the pointer, but kept 8 px inside the right and bottom edges, and never less than
// 8 px from the left and top.
MenuPlacement place_context_menu(float x, float y, float window_width, float window_height, int height_estimate);

}  // namespace kelto

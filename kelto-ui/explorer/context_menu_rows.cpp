/*
 * Works out the menu as plain data, without widgets: the rows with their labels, icons, actions
 * and paths, and the corner where the card goes. ContextMenuCard turns the rows into widgets, and
 * the clicked item's action decides which view method runs. Rows compare by value, so a different
 * path or flag counts as a different menu.
 */
#include "kelto-ui/explorer/context_menu_rows.hpp"

#include <algorithm>

namespace kelto {
namespace fs = std::filesystem;

namespace {
constexpr int kEdgeMargin = 8;
}  // namespace

fs::path menu_base_folder(const fs::path& entry, bool is_dir) {
    if (is_dir) return entry;
    fs::path parent = entry.parent_path();
    // A bare name such as "notes.txt" has an empty parent path; the entry itself is returned then,
    // so the rows do not get an empty path.
    return parent.empty() ? entry : parent;
}

std::vector<MenuRow> entry_menu_rows(const fs::path& entry, bool is_dir, bool is_root) {
    const fs::path base = menu_base_folder(entry, is_dir);
    std::vector<MenuRow> rows{
        MenuItem{"ctx-open-int-term", "Open in Integrated Terminal", "icons/terminal.svg", MenuAction::OpenTerminal, base},
        MenuItem{"ctx-open-ext-term", "Open in External Terminal", "icons/external-link.svg",
                 MenuAction::OpenExternalTerminal, base},
        MenuItem{"ctx-reveal", "Reveal in File Explorer", "icons/folder-open.svg", MenuAction::Reveal, entry},
        MenuSeparator{},
        MenuItem{"ctx-new-file", "New File...", "icons/file-plus.svg", MenuAction::NewFile, base},
        MenuItem{"ctx-new-folder", "New Folder...", "icons/folder-plus.svg", MenuAction::NewFolder, base},
    };
    // These two rows carry the entry's is_dir; the others leave it false even for a folder. The
    // final true on the delete row is its danger flag.
    if (!is_root) {
        rows.push_back(MenuItem{"ctx-rename", "Rename...", "icons/pencil.svg", MenuAction::Rename, entry, is_dir});
        rows.push_back(MenuItem{"ctx-delete", "Delete...", "icons/trash.svg", MenuAction::Delete, entry, is_dir, true});
    }
    rows.push_back(MenuSeparator{});
    rows.push_back(MenuItem{"ctx-copy-path", "Copy Path", "icons/copy.svg", MenuAction::CopyPath, entry});
    rows.push_back(MenuItem{"ctx-copy-rel", "Copy Relative Path", "icons/copy.svg", MenuAction::CopyRelativePath, entry});
    return rows;
}

std::vector<MenuRow> repo_menu_rows(const fs::path& repo) {
    return {
        MenuItem{"ctx-git-term", "Open in Integrated Terminal", "icons/terminal.svg", MenuAction::OpenTerminal, repo},
        MenuItem{"ctx-git-ext", "Open in External Terminal", "icons/external-link.svg",
                 MenuAction::OpenExternalTerminal, repo},
        MenuItem{"ctx-git-reveal", "Reveal in File Explorer", "icons/folder-open.svg", MenuAction::Reveal, repo},
        MenuSeparator{},
        MenuItem{"ctx-git-copy", "Copy Repo Path", "icons/copy.svg", MenuAction::CopyRepoPath, repo},
    };
}

// The 70 px between the two heights stand for the rename and delete rows, which a root lacks.
int entry_menu_height_estimate(bool is_root) { return is_root ? 245 : 315; }

MenuPlacement place_context_menu(float x, float y, float window_width, float window_height, int height_estimate) {
    const auto margin = static_cast<float>(kEdgeMargin);
    // In a window 800 wide the limit is 800 - 240 - 8 = 552, so a press at x = 700 puts the card
    // at 552. In one 200 wide the sum is -48, and the outer max raises it to 8.
    const float max_left = std::max(window_width - static_cast<float>(kContextMenuWidth) - margin, margin);
    const float max_top = std::max(window_height - static_cast<float>(height_estimate) - margin, margin);
    // The lower bound is applied last, so the left and top margins win when the window is too
    // small for the card.
    return {std::max(std::min(x, max_left), margin), std::max(std::min(y, max_top), margin)};
}

}  // namespace kelto

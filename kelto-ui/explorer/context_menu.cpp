// The right-click menu: opening and closing it, its card, and what its rows do.

#include "kelto-kit/layers.hpp"
#include "kelto-terminal/external_terminal.hpp"
#include "kelto-ui/explorer/context_menu_card.hpp"
#include "kelto-ui/explorer/reveal.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QPointer>

#include <fmt/format.h>

namespace kelto {
namespace {

// Rows are built afresh from the menu's state on each render, which lets render_context_menu()
// compare them with those of the card on screen.
std::vector<MenuRow> menu_rows(const ContextMenu& menu) {
    if (const auto* entry = std::get_if<EntryMenu>(&menu))
        return entry_menu_rows(entry->path, entry->is_dir, entry->is_root);
    // std::get throws if the menu is not a RepoMenu, so a further kind of menu needs its own
    // branch here and in height_estimate().
    return repo_menu_rows(std::get<RepoMenu>(menu).repo);
}

int height_estimate(const ContextMenu& menu) {
    const auto* entry = std::get_if<EntryMenu>(&menu);
    return entry ? entry_menu_height_estimate(entry->is_root) : kRepoMenuHeightEstimate;
}

MenuPoint menu_position(const ContextMenu& menu) {
    return std::visit([](const auto& m) { return m.position; }, menu);
}

// What item.path means was settled when the row was built: the base folder for the terminal and
// create rows of an entry, the entry itself for reveal, rename, delete and copy. is_dir is passed
// on just for rename and delete, the rows that fill it in.
void run_menu_item(KeltoAppView& view, const MenuItem& item) {
    switch (item.action) {
        case MenuAction::OpenTerminal: return view.open_terminal_at(item.path);
        case MenuAction::OpenExternalTerminal: return view.open_external_terminal_at(item.path);
        case MenuAction::Reveal: return view.reveal_path(item.path);
        case MenuAction::NewFile: return view.open_fs_prompt({FsPromptKind::NewFile, item.path});
        case MenuAction::NewFolder: return view.open_fs_prompt({FsPromptKind::NewFolder, item.path});
        case MenuAction::Rename: return view.open_fs_prompt({FsPromptKind::Rename, item.path, item.is_dir});
        case MenuAction::Delete: return view.open_fs_prompt({FsPromptKind::Delete, item.path, item.is_dir});
        case MenuAction::CopyPath: return view.copy_path(item.path);
        case MenuAction::CopyRelativePath: return view.copy_relative_path(item.path);
        case MenuAction::CopyRepoPath: return view.copy_repo_path(item.path);
    }
}

}  // namespace

void KeltoAppView::open_entry_context_menu(const std::filesystem::path& path, bool is_dir, bool is_root,
                                           QPointF position) {
    // Assigning replaces a menu that is already open, so there is one at most. The position is
    // kept with it because the card is placed again on later renders.
    context_menu = EntryMenu{.path = path, .is_dir = is_dir, .is_root = is_root, .position = menu_point(position)};
    notify();
}

void KeltoAppView::open_repo_context_menu(const std::filesystem::path& repo, QPointF position) {
    context_menu = RepoMenu{.repo = repo, .position = menu_point(position)};
    notify();
}

void KeltoAppView::close_context_menu() {
    context_menu.reset();
    notify();
}

// The menu is cleared before folder is used, so folder must not refer into context_menu. The
// card's callback meets this by passing the path of its own copy of the item. The same holds for
// the other actions below that take a path.
void KeltoAppView::open_terminal_at(const std::filesystem::path& folder) {
    context_menu.reset();
    new_terminal(folder);
    notify();
}

void KeltoAppView::open_external_terminal_at(const std::filesystem::path& folder) {
    context_menu.reset();
    // The menu closes whether or not the terminal starts; a failure is told in the status.
    if (const Status opened = open_external_terminal(folder); !opened)
        set_status(fmt::format("External terminal failed: {}", opened.error().outermost()), true);
    notify();
}

void KeltoAppView::reveal_path(const std::filesystem::path& path) {
    context_menu.reset();
    // A failure can come back as the return value or through this callback, and both end in the
    // same message. The weak pointer makes the callback do nothing once the view is gone.
    auto show_failure = [weak = QPointer<KeltoAppView>(this)](const Error& error) {
        if (weak) weak->set_status(fmt::format("Reveal failed: {}", error.outermost()), true);
    };
    if (auto revealed = reveal_in_explorer(path, show_failure); !revealed) show_failure(revealed.error());
    notify();
}

void KeltoAppView::copy_path(const std::filesystem::path& path) {
    context_menu.reset();
    services_.desktop->set_clipboard_text(QString::fromStdString(path_display(path)));
    set_status_text("Copied path", false);
}

void KeltoAppView::copy_relative_path(const std::filesystem::path& path) {
    context_menu.reset();
    services_.desktop->set_clipboard_text(QString::fromStdString(workspace_relative_path(path)));
    set_status_text("Copied relative path", false);
}

void KeltoAppView::copy_repo_path(const std::filesystem::path& repo) {
    context_menu.reset();
    services_.desktop->set_clipboard_text(QString::fromStdString(path_display(repo)));
    set_status_text("Copied repository path", false);
}

// Brings the layer in line with context_menu, which the functions above only set or clear. With no
// menu the layer is hidden but keeps its card, which can serve again if the next menu has equal
// rows.
void KeltoAppView::render_context_menu() {
    ContextMenuLayer& layer = layout_->layers->context_menu();
    if (!context_menu) {
        if (layer.isVisible()) layer.hide();
        return;
    }
    std::vector<MenuRow> rows = menu_rows(*context_menu);
    const auto* card = dynamic_cast<ContextMenuCard*>(layer.card());
    // A card's rows are fixed when it is built, so different rows need a new card. After a resize
    // the rows are equal and the card is just moved; a right click on another entry changes the
    // paths and so replaces it. A layer without a card also ends up here, as the cast then gives
    // null.
    if (!card || card->rows() != rows) {
        layer.set_card(new ContextMenuCard(std::move(rows), [weak = QPointer<KeltoAppView>(this)](const MenuItem& item) {
            if (weak) run_menu_item(*weak, item);
        }));
    }
    // The pointer and the placement are in window coordinates; mapFrom() turns the corner into
    // this view's coordinates for the layer.
    const QWidget& frame = *window();
    const MenuPoint pointer = menu_position(*context_menu);
    // Placement works with the estimated height, not the card's measured one, so a change to the
    // rows may call for a new estimate.
    const MenuPlacement at = place_context_menu(pointer.x, pointer.y, static_cast<float>(frame.width()),
                                                static_cast<float>(frame.height()), height_estimate(*context_menu));
    // Widgets sit on whole pixels: the card goes to the nearest one.
    layer.open_at(mapFrom(&frame, QPointF(at.left, at.top).toPoint()));
}

}  // namespace kelto

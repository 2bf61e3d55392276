#pragma once
// The explorer side panel: the start card (open buttons and recent workspaces) while no workspace
// is open, else the toolbar over the painted tree list. Each frame hands it what to show; it keeps
// the frame's rows so that a click acts on the row as it was drawn. Each of the two is built the
// first time it is shown, so the first frame builds only the one it shows, and kept.

#include "kelto-kit/list_row.hpp"
#include "kelto-ui/explorer/tree_rows.hpp"

#include <QPoint>
#include <QStackedWidget>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelto {

class Button;
class ElidedLabel;
class VirtualList;

using ChangeCounts = std::unordered_map<std::filesystem::path, std::size_t, PathHash, PathEqual>;

// What the tree paints over its rows: the entry whose context menu is open, and the pending change
// count of each repository that has some.
struct TreeMarks {
    std::optional<std::filesystem::path> menu_path;
    ChangeCounts change_counts;
    bool operator==(const TreeMarks&) const = default;
};

struct ExplorerToolbarState {
    QString workspace_name;
    std::size_t root_count = 0;
    bool show_ignored = false;
};

class ExplorerPanel : public QStackedWidget {
public:
    struct Listeners {
        std::function<void()> open_folder;
        std::function<void()> open_workspace_file;
        std::function<void()> toggle_ignored;
        std::function<void()> refresh;
        std::function<void(const std::filesystem::path&)> recent_clicked;
        std::function<void(const TreeRow&)> row_clicked;
        std::function<void(const TreeRow&, QPointF window_pos)> row_right_pressed;
    };
    ExplorerPanel(Listeners listeners, QWidget* parent);

    void show_start_card(const std::vector<std::filesystem::path>& recent_workspaces);
    // The list is handed new rows only when the rows or their marks differ from the last frame's,
    // so a frame that changes something else does not repaint the tree.
    void show_workspace(const ExplorerToolbarState& toolbar, std::vector<TreeRow> rows, TreeMarks marks);

private:
    QWidget* build_start_card();
    QWidget* build_workspace_form();

    Listeners listeners_;
    QWidget* start_card_ = nullptr;
    QWidget* workspace_form_ = nullptr;
    QVBoxLayout* recent_list_ = nullptr;
    std::vector<std::filesystem::path> recent_shown_;
    bool recent_built_ = false;
    ElidedLabel* workspace_name_ = nullptr;
    QLabel* root_count_ = nullptr;
    Button* toggle_ignored_ = nullptr;
    VirtualList* tree_ = nullptr;
    std::vector<TreeRow> rows_;
    TreeMarks marks_;
    bool rows_given_ = false;
};

// One tree row as the list paints it: indentation, chevron or file icon, folder icon, name, and
// the change badge of a workspace folder with pending changes. highlighted: the row's entry has
// the context menu open.
ListRow tree_row_description(const TreeRow& row, bool highlighted, std::optional<std::size_t> change_count);

}  // namespace kelto

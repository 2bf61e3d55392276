/*
 * Shows one of two pages in a stacked widget, building each on its first request and raising the
 * kept one after that. Every show call compares its data with what was handed over last and leaves
 * the recent rows or the tree alone when nothing differs, so it can be called each frame. The tree
 * is drawn through a callback: the list asks for a row by index, the callback reads the stored
 * rows and marks, and tree_row_description turns them into icons and text. Clicks travel back from
 * an index through the same stored rows to the listeners given at construction.
 */
#include "kelto-ui/explorer/explorer_panel.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/surface.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/virtual_list.hpp"
#include "kelto-platform/paths.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kRowHeight = 24;
constexpr int kRowPaddingLeft = 8;
constexpr int kIndentPerLevel = 14;
constexpr int kRecentRowRadius = 5;

// The name line of a recent workspace: its last component, or "workspace" when it has none that
// is text.
QString recent_name(const std::filesystem::path& path) {
    const auto name = last_name(path);
    // The test for text comes before the conversion to UTF-8, so a name that cannot be converted
    // still gets a label to click.
    if (name.empty() || !path_is_unicode(name)) return QStringLiteral("workspace");
    return to_qstring(path_to_utf8(name));
}

// The labels and the layout belong to the row through Qt's parent links, so deleting the row, as
// show_start_card does on a refill, takes them along.
QWidget* recent_row(int index, const std::filesystem::path& path, QWidget* parent) {
    auto* row = new ClickableRow("recent-ws", index, {.radius = kRecentRowRadius}, parent);
    row->set_hover_background(theme_color(ThemeColor::RowHover));
    row->setCursor(Qt::PointingHandCursor);
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(rem(0.5), rem(0.25), rem(0.5), rem(0.25));
    lines->setSpacing(0);
    lines->addWidget(text_label(recent_name(path), ThemeColor::TextPrimary, 400, row));
    // The path goes under the name because two workspaces such as /a/app and /b/app share the same
    // name line.
    lines->addWidget(new ElidedLabel(to_qstring(path_display(path)), theme_color(ThemeColor::TextMuted),
                                     ui_font(kTextXs), row));
    return row;
}

}  // namespace

// Neither page exists yet: the widget pointers stay null until show_start_card or show_workspace
// builds the page they belong to.
ExplorerPanel::ExplorerPanel(Listeners listeners, QWidget* parent)
    : QStackedWidget(parent), listeners_(std::move(listeners)) {
    setObjectName("explorer-panel");
}

QWidget* ExplorerPanel::build_start_card() {
    auto* card = new QWidget(this);
    card->setObjectName("exp-start-card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(rem(0.75), rem(0.75), rem(0.75), rem(0.75));
    column->setSpacing(rem(0.75));

    auto* hint = text_label("Open a project folder, .code-workspace, or .sublime-project.", ThemeColor::TextSecondary,
                            400, card);
    // Without wrapping, the label's minimum width would be the whole sentence, and the side panel
    // could not be made narrower than that.
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(rem(0.5));
    auto* open_folder = make_button("exp-open-folder", {.icon = "icons/folder-open.svg", .label = "Open Folder...",
                                    .style = ButtonStyle::Primary, .size = ButtonSize::Small,
                                    .on_click = listeners_.open_folder}, card);
    auto* open_ws = make_button("exp-open-ws", {.icon = "icons/folders.svg", .label = "Open Workspace File...",
                                .size = ButtonSize::Small, .on_click = listeners_.open_workspace_file}, card);
    buttons->addWidget(open_folder);
    buttons->addWidget(open_ws);
    column->addLayout(buttons);

    auto* recent = new Surface({.border = theme_color(ThemeColor::Divider), .border_edges = Qt::TopEdge}, card);
    recent_list_ = new QVBoxLayout(recent);
    recent_list_->setContentsMargins(0, rem(0.5) + 1, 0, 0);
    recent_list_->setSpacing(rem(0.375));
    // The heading must stay item 0 of this layout: show_start_card removes everything from item 1
    // on before it adds the rows.
    recent_list_->addWidget(text_label("RECENT WORKSPACES", ThemeColor::TextMuted, 600, recent));
    column->addWidget(recent);
    // Takes up the spare height, so the card's content stays together at the top.
    column->addStretch(1);
    return card;
}

QWidget* ExplorerPanel::build_workspace_form() {
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new Surface({.border = theme_color(ThemeColor::Divider), .border_edges = Qt::BottomEdge}, form);
    toolbar->setObjectName("exp-toolbar");
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(rem(0.75), rem(0.375), rem(0.75), rem(0.375) + 1);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    workspace_name_ = new ElidedLabel({}, theme_color(ThemeColor::TextPrimary), ui_font(kTextXs, 600), toolbar);
    workspace_name_->setObjectName("exp-workspace-name");
    root_count_ = text_label({}, ThemeColor::TextMuted, 400, toolbar);
    root_count_->setObjectName("exp-root-count");
    titles->addWidget(workspace_name_);
    titles->addWidget(root_count_);
    // The titles get all the spare width and the buttons keep their own, so in a narrow panel it
    // is the workspace name that is shortened.
    row->addLayout(titles, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(rem(0.25));
    // Made without an icon or tooltip because both depend on whether ignored folders are shown;
    // show_workspace sets them on each call.
    toggle_ignored_ = make_button("exp-toggle-ignored", {.style = ButtonStyle::Ghost, .size = ButtonSize::ExtraSmall,
                                  .on_click = listeners_.toggle_ignored}, toolbar);
    auto* refresh = make_button("exp-refresh", {.icon = "icons/refresh-cw.svg", .style = ButtonStyle::Ghost,
                                .size = ButtonSize::ExtraSmall, .tooltip = "Refresh Explorer",
                                .on_click = listeners_.refresh}, toolbar);
    auto* open = make_button("exp-open", {.icon = "icons/folder-open.svg", .style = ButtonStyle::Ghost,
                             .size = ButtonSize::ExtraSmall, .tooltip = "Open Workspace File...",
                             .on_click = listeners_.open_workspace_file}, toolbar);
    for (auto* button : {toggle_ignored_, refresh, open}) buttons->addWidget(button);
    row->addLayout(buttons);
    column->addWidget(toolbar);

    ListStyle style{.row_height = kRowHeight,
                    .padding = QMargins(0, rem(0.25), 0, rem(0.25)),
                    .geometry = {.padding_left = kRowPaddingLeft, .padding_right = rem(0.5), .gap = rem(0.375)},
                    .hover_background = theme_color(ThemeColor::RowHover)};
    tree_ = new VirtualList("explorer-tree-scroll", "tree-row", style, form);
    QObject::connect(tree_, &VirtualList::row_clicked, this, [this](int index) {
        // The index is checked against the rows kept from the last change. The listener gets a
        // reference into rows_, which holds only until show_workspace replaces them, so it must
        // copy what it needs for longer.
        if (index < static_cast<int>(rows_.size())) listeners_.row_clicked(rows_[std::size_t(index)]);
    });
    QObject::connect(tree_, &VirtualList::row_right_pressed, this, [this](int index, QPointF window_pos) {
        if (index < static_cast<int>(rows_.size())) listeners_.row_right_pressed(rows_[std::size_t(index)], window_pos);
    });
    column->addWidget(tree_, 1);
    return form;
}

void ExplorerPanel::show_start_card(const std::vector<std::filesystem::path>& recent_workspaces) {
    if (!start_card_) addWidget(start_card_ = build_start_card());
    setCurrentWidget(start_card_);
    // recent_built_ tells the first call apart: with no recent workspaces the list equals the
    // still empty recent_shown_, and the comparison alone would return before the line for an
    // empty list was added.
    if (recent_built_ && recent_workspaces == recent_shown_) return;
    while (recent_list_->count() > 1) {
        // Later items move down after each removal, so index 1 is taken until only the heading is
        // left. A layout gives up ownership of a taken item, and the item does not own its widget,
        // so both are deleted here.
        QLayoutItem* item = recent_list_->takeAt(1);
        delete item->widget();
        delete item;
    }
    auto* section = recent_list_->parentWidget();
    if (recent_workspaces.empty())
        recent_list_->addWidget(text_label("No recent workspaces yet.", ThemeColor::TextMuted, 400, section));
    for (std::size_t i = 0; i < recent_workspaces.size(); ++i) {
        auto* row = recent_row(static_cast<int>(i), recent_workspaces[i], section);
        // The path is captured by value because the caller's vector need not outlive this call,
        // while the row can be clicked much later.
        QObject::connect(static_cast<ClickableRow*>(row), &ClickableRow::clicked, this,
                         [this, path = recent_workspaces[i]] { listeners_.recent_clicked(path); });
        recent_list_->addWidget(row);
    }
    recent_shown_ = recent_workspaces;
    recent_built_ = true;
}

void ExplorerPanel::show_workspace(const ExplorerToolbarState& toolbar, std::vector<TreeRow> rows,
                                   TreeMarks marks) {
    if (!workspace_form_) addWidget(workspace_form_ = build_workspace_form());
    setCurrentWidget(workspace_form_);
    // The toolbar is updated ahead of the early return below, since its values take no part in
    // that comparison.
    workspace_name_->set_text(toolbar.workspace_name);
    root_count_->setText(QStringLiteral("%1 root(s)").arg(toolbar.root_count));
    toggle_ignored_->set_icon(toolbar.show_ignored ? "icons/eye.svg" : "icons/eye-off.svg");
    toggle_ignored_->set_icon_color(theme_color(toolbar.show_ignored ? ThemeColor::Accent : ThemeColor::TextMuted));
    toggle_ignored_->set_tooltip(toolbar.show_ignored ? "Hide node_modules / .next / target" : "Show ignored folders");
    // Without rows_given_, a first call with no rows and no marks would match the empty members
    // and return before the list had a row source.
    if (rows_given_ && rows == rows_ && marks == marks_) return;
    rows_ = std::move(rows);
    marks_ = std::move(marks);
    rows_given_ = true;
    // Compared in full only where the last component matches.
    const auto menu_name =
        marks_.menu_path ? last_name(*marks_.menu_path).native() : std::filesystem::path::string_type();
    // The callback runs after this function has returned, so it holds its own copy of the local
    // menu_name but reads rows and marks from the members. Those are therefore replaced before the
    // new count is handed over.
    tree_->set_row_source(static_cast<int>(rows_.size()), [this, menu_name](int index) {
        const TreeRow& row = rows_[std::size_t(index)];
        const auto& menu_path = marks_.menu_path;
        const bool highlighted =
            menu_path && row.path().native().ends_with(menu_name) && path_equal(row.path(), *menu_path);
        // Stays empty for a row that is not a root, even when change_counts has an entry for its
        // path.
        std::optional<std::size_t> count;
        if (row.is_root)
            if (const auto found = marks_.change_counts.find(row.path()); found != marks_.change_counts.end())
                count = found->second;
        return tree_row_description(row, highlighted, count);
    });
}

ListRow tree_row_description(const TreeRow& row, bool highlighted, std::optional<std::size_t> change_count) {
    // The icon names are static because this runs for each row the list asks for, and they would
    // otherwise be built again every time.
    static const QString chevron_down = QStringLiteral("icons/chevron-down.svg");
    static const QString chevron_right = QStringLiteral("icons/chevron-right.svg");
    static const QString file_text = QStringLiteral("icons/file-text.svg");
    static const QString folder_git = QStringLiteral("icons/folder-git-2.svg");
    static const QString folder_open = QStringLiteral("icons/folder-open.svg");
    static const QString folder = QStringLiteral("icons/folder.svg");
    const Theme& t = theme();
    const QColor muted = t.color(ThemeColor::TextMuted);

    std::vector<RowCell> cells;
    // Five is the longest row: chevron, folder icon, name, dot and count, for a root folder with
    // changes.
    cells.reserve(5);
    cells.emplace_back(RowIcon{row.is_dir ? (row.expanded ? chevron_down : chevron_right) : file_text, muted, 13});
    if (row.is_dir) {
        // A repository has the same icon open or closed, so there only the chevron shows whether
        // it is expanded.
        if (row.is_git)
            cells.emplace_back(RowIcon{folder_git, t.color(ThemeColor::TextSecondary), 14});
        else
            cells.emplace_back(RowIcon{row.expanded ? folder_open : folder, muted, 14});
    }
    cells.emplace_back(RowText{.text = to_qstring(row.name()),
                               .color = t.color(row.is_dir ? ThemeColor::TextPrimary : ThemeColor::TextSecondary),
                               .weight = row.is_root ? 500 : 400,
                               .grow = true});
    // Only the presence of a count is tested. A count of 0 would be drawn as a badge reading 0, so
    // a folder without changes must come without one.
    if (row.is_root && change_count) {
        cells.emplace_back(RowDot{t.color(ThemeColor::Amber), 6});
        cells.emplace_back(RowText{.text = QString::number(*change_count), .color = muted});
    }
    ListRow description;
    description.lines.push_back(std::move(cells));
    // A row at depth 3 is indented by 14 * 3 = 42.
    description.indent = kIndentPerLevel * static_cast<int>(row.depth);
    if (highlighted) description.background = t.color(ThemeColor::RowHover);
    return description;
}

}  // namespace kelto

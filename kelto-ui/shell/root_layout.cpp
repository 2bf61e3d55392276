/*
 * Builds the window's widget tree once and records in a RootLayout the widgets that later renders
 * update. build_root_layout places the rail beside a horizontal split of side panel and main
 * column, puts the status bar below, and then adds the layers and the search widgets, which need
 * the earlier parts. The builders share the view, which supplies the click handlers and the two
 * focus targets, and the RootLayout they fill in. Most texts start empty and get their content
 * from KeltoAppView::render, which relies on the order in which slots, pages and panels are added
 * here.
 */
#include "kelto-ui/shell/root_layout.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/layers.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/panel_group.hpp"
#include "kelto-kit/surface.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/explorer/explorer_layout.hpp"
#include "kelto-ui/explorer/explorer_panel.hpp"
#include "kelto-ui/tabs/editor_area.hpp"
#include "kelto-ui/search/search_widgets.hpp"
#include "kelto-ui/shell/rail_slot.hpp"
#include "kelto-ui/tabs/tab_strip.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>

namespace kelto {
namespace {

constexpr int kRailWidth = 48;
constexpr int kHeaderHeight = 36;
constexpr int kStatusBarHeight = 26;
constexpr int kStatusIconSize = 13;
// The side panel starts at 300 and stays between 210 and 540. The main and editor columns below
// name just a minimum and leave the other fields at PanelSpec's defaults.
constexpr PanelSpec kSidePanel{.initial = 300, .minimum = 210, .maximum = 540};
constexpr PanelSpec kMainColumn{.minimum = 320};
constexpr PanelSpec kEditorColumn{.minimum = 160};
constexpr PanelSpec kTerminalPanel{.initial = 260, .minimum = 120, .maximum = 650};

// Makes a box with divider lines on the given edges and an object name. The parent owns it.
// Callers leave a margin of 1 on the bordered edge so that their content does not cover the line.
Surface* surface(const char* name, QColor background, Qt::Edges borders, QWidget* parent) {
    auto* box = new Surface({.background = background, .border = theme_color(ThemeColor::Divider), .border_edges = borders},
                            parent);
    box->setObjectName(name);
    return box;
}


QWidget* build_rail(KeltoAppView& view, RootLayout& layout) {
    auto* rail = surface("kelto-rail", theme_color(ThemeColor::BarBackground), Qt::RightEdge, &view);
    rail->setFixedWidth(kRailWidth);
    auto* column = new QVBoxLayout(rail);
    // The 1 at the right leaves room for the rail's right border.
    column->setContentsMargins(0, rem(0.5), 1, rem(0.5));
    column->setSpacing(0);

    struct SlotSpec {
        const char* id;
        const char* icon;
        const char* tooltip;
        SidebarTab tab;
    };
    // The order is fixed by render(), which addresses the slots by index and gives the change
    // count to slot 2, so source control must stay third. The loop below runs over nav_slots, so
    // this table needs an entry for each of its 3 elements.
    const SlotSpec slot_specs[] = {
        {"nav-explorer", "icons/folder-open.svg", "Explorer", SidebarTab::Explorer},
        {"nav-search", "icons/search.svg", "Search (Ctrl+Shift+F)", SidebarTab::Search},
        {"nav-git", "icons/git-branch.svg", "Multi-Repo Source Control (Ctrl+Shift+G)", SidebarTab::SourceControl},
    };
    auto* upper = new QVBoxLayout;
    upper->setSpacing(rem(0.25));
    for (std::size_t i = 0; i < layout.nav_slots.size(); ++i) {
        const auto& spec = slot_specs[i];
        auto* slot = new RailSlot(spec.id, spec.icon, spec.tooltip, spec.tab, rail);
        // The tab is captured by value because the table is a local array that is gone by the time
        // a click arrives.
        on_click(slot->button(), view, [tab = spec.tab](KeltoAppView& v) { v.on_nav_tab(tab); });
        upper->addWidget(slot);
        layout.nav_slots[i] = slot;
    }
    column->addLayout(upper);
    // The stretch takes the spare height, which keeps the upper group at the top and the lower
    // group at the bottom.
    column->addStretch(1);

    auto* lower = new QVBoxLayout;
    lower->setSpacing(rem(0.25));
    const auto rail_look = [](const char* icon, const char* tooltip) {
        return ButtonLook{.icon = icon, .style = ButtonStyle::Ghost, .size = ButtonSize::Small, .tooltip = tooltip};
    };
    layout.nav_terminal = make_button("nav-terminal", rail_look("icons/terminal.svg", "Toggle Terminal (Ctrl+`)"), rail);
    layout.nav_palette = make_button("nav-palette", rail_look("icons/command.svg", "Command Palette (Ctrl+Shift+P)"), rail);
    layout.nav_settings = make_button("nav-settings", rail_look("icons/settings.svg", "Settings (Ctrl+,)"), rail);
    on_click(layout.nav_terminal, view, [](KeltoAppView& v) { v.on_toggle_terminal(); });
    on_click(layout.nav_palette, view, [](KeltoAppView& v) { v.on_command_palette(); });
    on_click(layout.nav_settings, view, [](KeltoAppView& v) { v.on_open_settings(); });
    // The muted colour is final for the palette and settings buttons as far as render() goes; the
    // terminal button is recoloured there on each frame, by whether the terminal is visible.
    for (auto* button : {layout.nav_terminal, layout.nav_palette, layout.nav_settings}) {
        button->set_icon_color(theme_color(ThemeColor::TextMuted));
        lower->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addLayout(lower);
    return rail;
}

QWidget* build_side_panel(KeltoAppView& view, RootLayout& layout) {
    auto* panel = surface("kelto-side-panel", theme_color(ThemeColor::SidePanelBackground), Qt::RightEdge, &view);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    auto* header = surface("kelto-side-header", Qt::transparent, Qt::BottomEdge, panel);
    header->setFixedHeight(kHeaderHeight);
    auto* header_row = new QHBoxLayout(header);
    // The bottom margin of 1 leaves room for the header's border.
    header_row->setContentsMargins(rem(0.75), 0, rem(0.75), 1);
    layout.side_title = new QLabel(header);
    layout.side_title->setObjectName("kelto-side-title");
    layout.side_title->setFont(ui_font(kTextXs, 600));
    set_text_color(*layout.side_title, theme_color(ThemeColor::TextMuted));
    header_row->addWidget(layout.side_title);
    header_row->addStretch(1);
    column->addWidget(header);

    // The explorer, search and source-control panels fill these pages.
    layout.side_body = new QStackedWidget(panel);
    // render() uses the SidebarTab value as the page index, so pages must be added in the order of
    // the enumerators. The explorer goes in first as page 0, and the loop adds empty pages 1 and
    // 2. The search page is filled at the end of build_root_layout.
    layout.explorer = build_explorer_panel(view, layout.side_body);
    layout.side_body->addWidget(layout.explorer);
    for (int i = 1; i < 3; ++i) layout.side_body->addWidget(new QWidget(layout.side_body));
    column->addWidget(layout.side_body, 1);
    return panel;
}

// Stacks the tab strip above the editor area. The view's focus_handle must exist already, since it
// is moved in here and not created; the view's constructor makes it before it calls
// build_root_layout.
QWidget* build_editor_column(KeltoAppView& view, RootLayout& layout) {
    auto* column_widget = new QWidget(&view);
    column_widget->setMinimumWidth(0);
    auto* column = new QVBoxLayout(column_widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The strip reports positions as int while the view's handlers take std::size_t, so both
    // callbacks convert. A negative index would turn into a huge one.
    layout.tab_strip = new TabStrip(
        {.clicked = weak_listener(view, [](KeltoAppView& v, int index) { v.on_tab_click(static_cast<std::size_t>(index)); }),
         .close_clicked =
             weak_listener(view, [](KeltoAppView& v, int index) { v.on_tab_close(static_cast<std::size_t>(index)); })},
        column_widget);
    column->addWidget(layout.tab_strip);
    // The editor area is drawn into the main focus target.
    view.focus_handle->setParent(column_widget);
    // The layout is installed on focus_handle itself, so the editor area becomes its child and
    // fills it, and the focus target covers the same space as the editor area.
    auto* area_layout = new QVBoxLayout(view.focus_handle);
    area_layout->setContentsMargins(0, 0, 0, 0);
    layout.editor_area = new EditorArea(
        {.open_folder = weak_listener(view, &KeltoAppView::open_folder_dialog),
         .open_workspace = weak_listener(view, &KeltoAppView::open_workspace_file_dialog),
         .toggle_diff_mode = weak_listener(view, &KeltoAppView::on_toggle_diff_mode),
         .hunk_action = weak_listener(view, &KeltoAppView::on_hunk_action),
         .copy_hash = weak_listener(view, &KeltoAppView::on_copy_commit_hash)},
        view.focus_handle);
    area_layout->addWidget(layout.editor_area);
    // The stretch of 1 gives the height left over by the tab strip to the editor area.
    column->addWidget(view.focus_handle, 1);
    return column_widget;
}

// The editor column must be added before the terminal, because render() shows and hides the
// terminal as panel 1. Like focus_handle, terminal_focus has to be created before this runs.
PanelGroup* build_main_column(KeltoAppView& view, RootLayout& layout) {
    auto* split = new PanelGroup("kelto-editor-terminal-split", Qt::Vertical, &view);
    split->add_panel(build_editor_column(view, layout), kEditorColumn);
    // The terminal panel is drawn into the terminal's focus target.
    split->add_panel(view.terminal_focus, kTerminalPanel);
    layout.editor_terminal_split = split;
    return split;
}

// Builds an icon followed by an initially empty text. With an id the row is a ClickableRow; with a
// null id it is a plain QWidget that reacts to no click. Callers get the row as QWidget*, so they
// must remember which kind they asked for.
StatusItem status_item(const char* id, const char* icon, QWidget* parent) {
    QWidget* row = nullptr;
    if (id) {
        auto* clickable = new ClickableRow(id, std::nullopt, {}, parent);
        // A transparent hover background leaves the hand cursor as the sign that the item can be
        // clicked.
        clickable->set_hover_background(Qt::transparent);
        clickable->setCursor(Qt::PointingHandCursor);
        row = clickable;
    } else {
        row = new QWidget(parent);
    }
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rem(0.375));
    layout->addWidget(new IconView(icon, kStatusIconSize, theme_color(ThemeColor::TextSecondary), row));
    auto* text = new ElidedLabel({}, theme_color(ThemeColor::TextSecondary), ui_font(kTextXs), row);
    layout->addWidget(text);
    return {row, text};
}

QWidget* build_status_bar(KeltoAppView& view, RootLayout& layout) {
    auto* bar = surface("kelto-status-bar", theme_color(ThemeColor::BarBackground), Qt::TopEdge, &view);
    bar->setFixedHeight(kStatusBarHeight);
    auto* row = new QHBoxLayout(bar);
    // The top margin of 1 leaves room for the bar's border.
    row->setContentsMargins(rem(0.75), 1, rem(0.75), 0);
    row->setSpacing(rem(1));

    auto* left = new QHBoxLayout;
    left->setSpacing(rem(1));
    layout.workspace = status_item(nullptr, "icons/folder.svg", bar);
    layout.workspace.text->setObjectName("status-workspace");
    layout.git = status_item("status-git-btn", "icons/git-branch.svg", bar);
    layout.terminal = status_item("status-terminal-btn", "icons/terminal.svg", bar);
    for (auto [item, handler] : {std::pair{layout.git, &KeltoAppView::on_status_git},
                                 std::pair{layout.terminal, &KeltoAppView::on_toggle_terminal}}) {
        // The downcast is valid because both items in this list were built with an id. The
        // workspace item has none, so adding it here would make the cast undefined behaviour.
        QObject::connect(static_cast<ClickableRow*>(item.row), &ClickableRow::clicked, weak_listener(view, handler));
    }
    for (const auto& item : {layout.workspace, layout.git, layout.terminal}) left->addWidget(item.row);
    // render() hides this label while there is no status and picks its colour with each message,
    // so the success colour is just a start value. The stretch of 1 lets a shown message use the
    // free width of the left group.
    layout.message = new ElidedLabel({}, theme_color(ThemeColor::Success), ui_font(kTextXs), bar);
    layout.message->setObjectName("status-message");
    left->addWidget(layout.message, 1);
    // Keeps the items packed at the left while no message is shown.
    left->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The left group takes the spare width, which pushes the right group against the right edge.
    row->addLayout(left, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(rem(1));
    // The names pair by index with the strings of right_status_texts: caret position or diff mode
    // first, then the language, then the last text. A change of order has to be made in both
    // places.
    const char* right_ids[] = {"status-position", "status-language", "status-encoding"};
    for (std::size_t i = 0; i < layout.right_texts.size(); ++i) {
        auto* text = new QLabel(bar);
        text->setObjectName(right_ids[i]);
        text->setFont(ui_font(kTextXs));
        set_text_color(*text, theme_color(ThemeColor::TextSecondary));
        right->addWidget(text);
        layout.right_texts[i] = text;
    }
    row->addLayout(right);
    return bar;
}

}  // namespace

// Must run once per view, after the focus targets exist: a widget accepts a single layout, and Qt
// refuses a second one. The returned object holds plain pointers to widgets that their Qt parents
// own; it owns just the layer stack and the search widgets.
std::unique_ptr<RootLayout> build_root_layout(KeltoAppView& view) {
    auto layout = std::make_unique<RootLayout>();
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, theme_color(ThemeColor::WindowBackground));
    palette.setColor(QPalette::WindowText, theme_color(ThemeColor::TextPrimary));
    view.setPalette(palette);
    // A plain QWidget does not paint its palette's Window colour unless this is set.
    view.setAutoFillBackground(true);

    auto* root = new QVBoxLayout(&view);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(build_rail(view, *layout));
    auto* main_split = new PanelGroup("kelto-main-split", Qt::Horizontal, &view);
    // The side panel goes in first because render() shows and hides it as panel 0.
    main_split->add_panel(build_side_panel(view, *layout), kSidePanel);
    main_split->add_panel(build_main_column(view, *layout), kMainColumn);
    layout->main_split = main_split;
    // The rail has a fixed width, so the split takes the rest of the row.
    body->addWidget(main_split, 1);
    root->addLayout(body, 1);
    root->addWidget(build_status_bar(view, *layout));
    // Created before the explorer layers and the search widgets, which are both handed parts of
    // it.
    layout->layers = std::make_unique<LayerStack>(view);
    // A card that closes with the focus of a widget that is gone hands it to the active tab.
    for (Layer* layer : {static_cast<Layer*>(&layout->layers->overlay()), static_cast<Layer*>(&layout->layers->file_prompt()),
                         static_cast<Layer*>(&layout->layers->context_menu())})
        layer->set_focus_fallback(weak_listener(view, &KeltoAppView::focus_active_tab));
    build_explorer_layers(view, *layout->layers);
    // Looks up the search page by its enum value, so build_side_panel must have added the pages by
    // now; widget() returns null for an index without a page, and the dereference would then be
    // invalid.
    layout->search = build_search_widgets(view, *layout->side_body->widget(static_cast<int>(SidebarTab::Search)),
                                          layout->layers->overlay());
    return layout;
}

// Defined here and not in the header, where SearchWidgets is just declared: destroying the
// unique_ptr needs the complete type.
RootLayout::~RootLayout() = default;

}  // namespace kelto

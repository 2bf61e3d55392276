/*
 * Builds the widget tree of the main view: a rail beside a horizontal split of side panel and main
 * column, with a status bar underneath. build_root_layout calls one builder per region, and each
 * stores the widgets that are updated later in the shared RootLayout. Clicks travel back to the
 * view's handlers through on_click. The view's focus_handle and terminal_focus are moved into the
 * tree, so they must exist before the call. Qt parents own the widgets, so the pointers in the
 * returned record are good only while the view lives.
 */
#include "kelto-ui/root_layout.hpp"

#include "kelto-ui/elided_label.hpp"
#include "kelto-ui/layout_palette.hpp"
#include "kelto-ui/rail_slot.hpp"
#include "kelto-ui/view.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

#include <utility>

namespace kelto {
namespace {

// Base unit for spacing. The fractions are written as kRem * 3 / 4, which is 12 in integer
// arithmetic; kRem * (3 / 4) would be 0.
constexpr int kRem = 16;
constexpr int kRailWidth = 48;
constexpr int kHeaderHeight = 36;
constexpr int kStatusBarHeight = 26;
constexpr int kStatusIconSize = 13;
// Starting width, then the limits between which the user can drag the panel.
constexpr int kSidePanelWidth = 300, kSidePanelMin = 210, kSidePanelMax = 540;
constexpr int kMainColumnMin = 320;
constexpr int kEditorColumnMin = 160;
constexpr int kTerminalHeight = 260, kTerminalMin = 120, kTerminalMax = 650;

// Style sheet for the whole tree. Its rules select by object name, so renaming a widget in a
// builder silently drops its styling unless the rule is renamed too.
QString style_sheet() {
    using namespace layout_palette;
    // The placeholders are filled by position, %1 with the window background up to %7 with the
    // status text. A new colour goes at the end, or the numbers in the rules have to shift with
    // it.
    return QStringLiteral(R"(
        #kelto-root { background: %1; color: %2; }
        #kelto-rail { background: %3; border-right: 1px solid %4; }
        #kelto-side-panel { background: %5; }
        #kelto-side-header { border-bottom: 1px solid %4; }
        #kelto-side-title { font-size: 12px; font-weight: 600; color: %6; }
        #kelto-tab-strip { background: %3; border-bottom: 1px solid %4; }
        #kelto-status-bar { background: %3; border-top: 1px solid %4; }
        #kelto-status-bar QLabel, #kelto-status-bar QToolButton { font-size: 12px; color: %7; }
        #kelto-status-bar QToolButton { border: none; background: transparent; padding: 0px; }
        QSplitter::handle { background: %4; }
        #kelto-rail QToolButton { border: none; background: transparent; border-radius: 4px; }
        #kelto-rail QToolButton:hover { background: rgba(255, 255, 255, 0.06); }
    )")
        .arg(window_background.name(), main_text.name(), bar_background.name(), divider.name(),
             side_panel_background.name(), muted_text.name(), status_text.name());
}

QFrame* styled_frame(const char* name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    return frame;
}

// Wires a click to a handler through a weak reference, so a click after the view is gone does nothing.
template <class Button, class Handler>
void on_click(Button* button, KeltoAppView& view, Handler handler) {
    QObject::connect(button, &QAbstractButton::clicked, [weak = QPointer<KeltoAppView>(&view), handler] {
        if (weak) handler(*weak);
    });
}

QToolButton* rail_button(const char* id, const char* tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(id);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* build_rail(KeltoAppView& view, RootLayout& layout) {
    auto* rail = styled_frame("kelto-rail", &view);
    rail->setFixedWidth(kRailWidth);
    auto* column = new QVBoxLayout(rail);
    // The right margin of 1 leaves room for the rail's 1 px border, so the slots do not cover it.
    column->setContentsMargins(0, kRem / 2, 1, kRem / 2);
    column->setSpacing(0);

    auto* upper = new QVBoxLayout;
    upper->setSpacing(kRem / 4);
    // Matched by index with the tabs below and with layout.nav_slots. The loop runs to the size of
    // nav_slots, so both arrays need an entry for each slot there, in the same order.
    const std::pair<const char*, const char*> rail_slots[] = {
        {"nav-explorer", "Explorer"},
        {"nav-search", "Search (Ctrl+Shift+F)"},
        {"nav-git", "Multi-Repo Source Control (Ctrl+Shift+G)"},
    };
    const SidebarTab tabs[] = {SidebarTab::Explorer, SidebarTab::Search, SidebarTab::SourceControl};
    for (std::size_t i = 0; i < layout.nav_slots.size(); ++i) {
        auto* slot = new RailSlot(rail_slots[i].first, rail_slots[i].second, tabs[i], rail);
        // The tab is captured by value: the tabs array is gone once this function returns, long
        // before a click.
        on_click(slot->button(), view, [tab = tabs[i]](KeltoAppView& v) { v.on_nav_tab(tab); });
        upper->addWidget(slot);
        layout.nav_slots[i] = slot;
    }
    column->addLayout(upper);
    // The stretch takes the spare height and pushes the lower group to the bottom of the rail.
    column->addStretch(1);

    auto* lower = new QVBoxLayout;
    lower->setSpacing(kRem / 4);
    layout.nav_terminal = rail_button("nav-terminal", "Toggle Terminal (Ctrl+`)", rail);
    layout.nav_palette = rail_button("nav-palette", "Command Palette (Ctrl+Shift+P)", rail);
    layout.nav_settings = rail_button("nav-settings", "Settings (Ctrl+,)", rail);
    on_click(layout.nav_terminal, view, [](KeltoAppView& v) { v.on_toggle_terminal(); });
    on_click(layout.nav_palette, view, [](KeltoAppView& v) { v.on_command_palette(); });
    on_click(layout.nav_settings, view, [](KeltoAppView& v) { v.on_open_settings(); });
    for (auto* button : {layout.nav_terminal, layout.nav_palette, layout.nav_settings})
        lower->addWidget(button, 0, Qt::AlignHCenter);
    column->addLayout(lower);
    return rail;
}

QWidget* build_side_panel(KeltoAppView& view, RootLayout& layout) {
    auto* panel = styled_frame("kelto-side-panel", &view);
    panel->setMinimumWidth(kSidePanelMin);
    panel->setMaximumWidth(kSidePanelMax);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = styled_frame("kelto-side-header", panel);
    header->setFixedHeight(kHeaderHeight);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(kRem * 3 / 4, 0, kRem * 3 / 4, 0);
    layout.side_title = new QLabel(header);
    layout.side_title->setObjectName("kelto-side-title");
    header_row->addWidget(layout.side_title);
    header_row->addStretch(1);
    column->addWidget(header);

    // The explorer, search and source-control panels fill these pages.
    layout.side_body = new QStackedWidget(panel);
    // Pages are addressed by the order in which they are added, so index 0 is the first one here.
    // They exist from the start and can be filled or switched to in any order.
    for (int i = 0; i < 3; ++i) layout.side_body->addWidget(new QWidget(layout.side_body));
    column->addWidget(layout.side_body, 1);
    layout.side_panel = panel;
    return panel;
}

QWidget* build_editor_column(KeltoAppView& view, RootLayout& layout) {
    auto* column_widget = new QWidget(&view);
    // Sets no minimum width, as the splitter around it carries that. The minimum height stops the
    // terminal from squeezing the editor away.
    column_widget->setMinimumSize(0, kEditorColumnMin);
    auto* column = new QVBoxLayout(column_widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout.tab_strip = styled_frame("kelto-tab-strip", column_widget);
    layout.tab_strip->setFixedHeight(kHeaderHeight);
    // The strip owns this layout through the parent argument and gives it back from layout(), so
    // no pointer is kept.
    new QHBoxLayout(layout.tab_strip);
    column->addWidget(layout.tab_strip);
    // The editor area is drawn into the main focus target.
    view.focus_handle->setParent(column_widget);
    // The stretch gives the editor area the height left under the tab strip.
    column->addWidget(view.focus_handle, 1);
    return column_widget;
}

QWidget* build_main_column(KeltoAppView& view, RootLayout& layout) {
    auto* split = new QSplitter(Qt::Vertical, &view);
    split->setObjectName("kelto-editor-terminal-split");
    split->setHandleWidth(1);
    // Without this a handle dragged far enough would fold a pane to nothing; now it stops at the
    // pane's minimum size.
    split->setChildrenCollapsible(false);
    split->addWidget(build_editor_column(view, layout));
    // The terminal area is an existing widget of the view. After this the split is its Qt parent
    // and deletes it along with itself.
    view.terminal_focus->setParent(split);
    view.terminal_focus->setMinimumHeight(kTerminalMin);
    view.terminal_focus->setMaximumHeight(kTerminalMax);
    split->addWidget(view.terminal_focus);
    // Extra height from a growing window goes to the editor, while the terminal keeps the height
    // the user gave it. The indexes follow the addWidget order above.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setMinimumWidth(kMainColumnMin);
    // Another name for the same widget as view.terminal_focus, so showing, hiding or resizing one
    // is doing it to the other.
    layout.terminal_panel = view.terminal_focus;
    layout.editor_terminal_split = split;
    return split;
}

QToolButton* status_item(const char* id, QWidget* parent) {
    auto* item = new QToolButton(parent);
    item->setObjectName(id);
    item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    item->setIconSize({kStatusIconSize, kStatusIconSize});
    item->setCursor(Qt::PointingHandCursor);
    return item;
}

QWidget* build_status_bar(KeltoAppView& view, RootLayout& layout) {
    auto* bar = styled_frame("kelto-status-bar", &view);
    bar->setFixedHeight(kStatusBarHeight);
    auto* row = new QHBoxLayout(bar);
    // The top margin of 1 keeps the items off the bar's 1 px top border.
    row->setContentsMargins(kRem * 3 / 4, 1, kRem * 3 / 4, 0);
    row->setSpacing(kRem);

    auto* left = new QHBoxLayout;
    left->setSpacing(kRem);
    auto* workspace_item = new QHBoxLayout;
    workspace_item->setSpacing(kRem * 3 / 8);
    layout.workspace_text = new QLabel(bar);
    layout.workspace_text->setObjectName("status-workspace");
    workspace_item->addWidget(layout.workspace_text);
    left->addLayout(workspace_item);
    layout.status_git = status_item("status-git-btn", bar);
    layout.status_terminal = status_item("status-terminal-btn", bar);
    on_click(layout.status_git, view, [](KeltoAppView& v) { v.on_status_git(); });
    // Runs the same handler as the terminal button on the rail, so both toggle one state.
    on_click(layout.status_terminal, view, [](KeltoAppView& v) { v.on_toggle_terminal(); });
    left->addWidget(layout.status_git);
    left->addWidget(layout.status_terminal);
    layout.message = new ElidedLabel(bar);
    layout.message->setObjectName("status-message");
    // The message takes the width left over in the left group, which itself stretches in the row.
    // This holds the right-hand texts at the edge, and a long message is what gives way.
    left->addWidget(layout.message, 1);
    row->addLayout(left, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(kRem);
    // Bound by reference so that the new label is stored in the layout's array; a plain copy of
    // the pointer would leave the array unset. The names below need at least three elements.
    for (auto*& text : layout.right_texts) {
        text = new QLabel(bar);
        right->addWidget(text);
    }
    layout.right_texts[0]->setObjectName("status-position");
    layout.right_texts[1]->setObjectName("status-language");
    layout.right_texts[2]->setObjectName("status-encoding");
    row->addLayout(right);
    return bar;
}

}  // namespace

// Meant to run once per view: Qt refuses a second top-level layout on a widget that already has
// one.
std::unique_ptr<RootLayout> build_root_layout(KeltoAppView& view) {
    auto layout = std::make_unique<RootLayout>();
    // A QWidget subclass does not paint a style sheet background without this attribute.
    view.setAttribute(Qt::WA_StyledBackground);
    // Set on the view, the sheet reaches its descendants, so the builders above set object names
    // and no colours.
    view.setStyleSheet(style_sheet());

    auto* root = new QVBoxLayout(&view);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(build_rail(view, *layout));
    auto* main_split = new QSplitter(Qt::Horizontal, &view);
    main_split->setObjectName("kelto-main-split");
    main_split->setHandleWidth(1);
    main_split->setChildrenCollapsible(false);
    // Added first, the side panel is index 0 in the stretch factors and sizes below, and the main
    // column is index 1.
    main_split->addWidget(build_side_panel(view, *layout));
    main_split->addWidget(build_main_column(view, *layout));
    // On a window resize the side panel keeps its width and the main column takes the change.
    main_split->setStretchFactor(0, 0);
    main_split->setStretchFactor(1, 1);
    // The side panel starts at 300. The 1 is nominal: the main column cannot go below its minimum
    // of 320, and its stretch factor hands it the remaining width.
    main_split->setSizes({kSidePanelWidth, 1});
    layout->main_split = main_split;
    body->addWidget(main_split, 1);
    root->addLayout(body, 1);
    root->addWidget(build_status_bar(view, *layout));

    // Has to follow build_main_column, which sets this pointer. As above, the 1 is nominal, and
    // the terminal starts at 260, within its limits of 120 and 650.
    layout->editor_terminal_split->setSizes({1, kTerminalHeight});
    return layout;
}

}  // namespace kelto

/*
 * Builds a window of sample widgets from fixed data. Each *_section function makes a titled box
 * through section(), fills its body and returns the box, and build_gallery stacks the boxes in
 * three columns. Widgets are mostly created without a parent and are adopted once their layout
 * belongs to a widget. Colours are read from the theme while building, so a finished gallery keeps
 * the ones it was built with. The root's LayerStack is shared: lists_section gives its context
 * menu a card, which has to happen before build_gallery opens that menu.
 */
#include "gallery.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/flow_layout.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/layers.hpp"
#include "kelto-kit/panel_group.hpp"
#include "kelto-kit/pill_badge.hpp"
#include "kelto-kit/section_header.hpp"
#include "kelto-kit/surface.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/virtual_list.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

// Returns the theme's colour as it is at the time of the call; callers store the value, not a link
// to the theme.
QColor c(ThemeColor id) { return theme().color(id); }

// Changes only WindowText, the role a QLabel draws plain text with, in a copy of the label's
// palette, so the other roles stay as they were. The label has no parent until a layout adopts it.
QLabel* text(const QString& value, ThemeColor color = ThemeColor::TextSecondary, int px = kTextXs, int weight = 400) {
    auto* label = new QLabel(value);
    label->setFont(ui_font(px, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, c(color));
    label->setPalette(palette);
    return label;
}

// A titled box of the gallery.
struct Section {
    // The caller places box in a column and adds content to body. body belongs to the layout of
    // box, so deleting box deletes both.
    Surface* box;
    QVBoxLayout* body;
};

Section section(const QString& title) {
    auto* box = new Surface({.background = c(ThemeColor::SidePanelBackground), .border = c(ThemeColor::Divider),
                             .border_edges = Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge,
                             .radius = 8});
    auto* outer = new QVBoxLayout(box);
    // The one pixel margin keeps the header and body off the outermost pixels of the box, so the
    // header's own surface does not paint over its edge.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* header = new SectionHeader(title);
    header->set_padding(rem(0.75), 32);
    outer->addWidget(header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(rem(0.75), rem(0.5), rem(0.75), rem(0.75));
    body->setSpacing(rem(0.5));
    outer->addLayout(body);
    return {box, body};
}

// An empty label or icon is passed on as it is; the samples use that for icon-only and text-only
// buttons.
Button* button(const QString& id, const QString& label, const QString& icon, ButtonStyle style, ButtonSize size) {
    auto* b = new Button(id);
    b->set_label(label);
    b->set_icon(icon);
    b->set_style(style);
    b->set_size(size);
    return b;
}

// The closing stretch takes the leftover width, so the widgets stay packed at the left. The row
// and its widgets have no parent yet: the caller must add the row to a layout, or nothing will own
// them.
QHBoxLayout* row_of(std::initializer_list<QWidget*> widgets, int gap = rem(0.375)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(gap);
    for (QWidget* w : widgets) row->addWidget(w);
    row->addStretch(1);
    return row;
}

QWidget* buttons_section() {
    Section s = section("BUTTONS");
    const std::pair<ButtonStyle, const char*> styles[] = {{ButtonStyle::Primary, "Primary"},
                                                          {ButtonStyle::Secondary, "Secondary"},
                                                          {ButtonStyle::Danger, "Danger"},
                                                          {ButtonStyle::Ghost, "Ghost"}};
    // Each style gets one row of four buttons: default size with an icon, small with an icon,
    // extra small with text only and extra small with an icon only. Four styles make 16 buttons.
    for (const auto& [style, name] : styles)
        s.body->addLayout(row_of({button("b", name, "icons/check.svg", style, ButtonSize::Default),
                                  button("b", name, "icons/plus.svg", style, ButtonSize::Small),
                                  button("b", name, "", style, ButtonSize::ExtraSmall),
                                  button("b", "", "icons/refresh-cw.svg", style, ButtonSize::ExtraSmall)}));
    // The states are set after creation because button() covers only the looks. The caption below
    // names them in the order of the row, so the two must change together.
    auto* disabled = button("git-commit-btn", "Commit", "icons/check.svg", ButtonStyle::Primary, ButtonSize::Small);
    disabled->set_disabled(true);
    auto* loading = button("search-go", "Find", "icons/search.svg", ButtonStyle::Primary, ButtonSize::Small);
    loading->set_loading(true);
    auto* selected = button("search-case", "Match Case", "icons/case-sensitive.svg", ButtonStyle::Secondary,
                            ButtonSize::Small);
    selected->set_selected(true);
    auto* ghost_icon = button("nav-terminal", "", "icons/terminal.svg", ButtonStyle::Ghost, ButtonSize::Small);
    ghost_icon->set_icon_color(c(ThemeColor::TextMuted));
    ghost_icon->set_tooltip("Toggle Terminal (Ctrl+`)");
    s.body->addLayout(row_of({disabled, loading, selected, ghost_icon}));
    s.body->addLayout(row_of({text("disabled · loading · selected · icon-only ghost with tooltip",
                                   ThemeColor::TextMuted)}));
    return s.box;
}

QWidget* inputs_section() {
    Section s = section("TEXT INPUTS");
    auto* search = new TextInput("Search in workspace (Enter)...");
    search->set_input_size(InputSize::Small);
    auto* filled = new TextInput("Enter name...");
    filled->set_value("new-component.cpp");
    auto* branch = new TextInput("New branch name");
    branch->set_input_size(InputSize::ExtraSmall);
    s.body->addWidget(search);
    s.body->addWidget(filled);
    s.body->addLayout(row_of({branch, button("git-new-branch", "Create", "icons/git-branch-plus.svg",
                                             ButtonStyle::Secondary, ButtonSize::ExtraSmall)}));
    auto* commit = new TextArea(3, 7, "Commit message (Ctrl+Enter to commit)");
    // Adjacent literals join into one string, so this message has four lines: a subject, a blank
    // line and two bullets.
    commit->set_value("feat(kit): add the component gallery\n\n- buttons, inputs, lists and layers\n- themed "
                      "scrollbars and tooltips");
    s.body->addWidget(commit);
    return s.box;
}

// Builds one row of the tree from left to right: icons, name, then an optional change mark. A
// directory gets a chevron and a folder icon, a file a single icon, and expanded has no effect on
// files. Depth 0 is the root, with its own folder icon and a weight of 500. For example, (0, true,
// true, "kelto", 6) gives a down chevron, the root icon, the name, a dot and "6".
ListRow tree_row(int depth, bool dir, bool expanded, const QString& name, int changes = 0) {
    ListRow row;
    // Each level moves the row 14 px to the right, so depth 2 starts at 28.
    row.indent = 14 * depth;
    std::vector<RowCell> line;
    line.push_back(RowIcon{dir ? (expanded ? "icons/chevron-down.svg" : "icons/chevron-right.svg")
                               : "icons/file-text.svg",
                           c(ThemeColor::TextMuted), 13});
    if (dir)
        line.push_back(RowIcon{depth == 0 ? "icons/folder-git-2.svg"
                                          : (expanded ? "icons/folder-open.svg" : "icons/folder.svg"),
                               depth == 0 ? c(ThemeColor::TextSecondary) : c(ThemeColor::TextMuted), 14});
    line.push_back(RowText{name, dir ? c(ThemeColor::TextPrimary) : c(ThemeColor::TextSecondary), kTextXs,
                           depth == 0 ? 500 : 400, true});
    // A count of zero, the default, leaves out both the dot and the number.
    if (changes) {
        line.push_back(RowDot{c(ThemeColor::Amber), 6});
        line.push_back(RowText{QString::number(changes), c(ThemeColor::TextMuted)});
    }
    row.lines = {line};
    return row;
}

// Fills three lists and also builds the card of the shared context menu. layers is captured by
// reference in the right-click handler, so it must stay alive for as long as that handler can run.
QWidget* lists_section(QWidget* host, LayerStack& layers) {
    Section s = section("LISTS  ·  50,000 ROWS PAINTED ON DEMAND");
    auto* tree = new VirtualList("explorer-tree-scroll", "tree-row", {.row_height = 24, .padding = {0, 4, 0, 4}});
    std::vector<ListRow> rows = {tree_row(0, true, true, "kelto", 6), tree_row(1, true, true, "kelto-kit"),
                                 tree_row(2, false, false, "button.cpp"), tree_row(2, false, false, "layers.cpp"),
                                 tree_row(2, false, false, "virtual_list.cpp"),
                                 tree_row(1, true, false, "kelto-platform"), tree_row(1, true, false, "third_party")};
    // Index 3 is "layers.cpp" in the list above. Adding or removing an entry before it moves the
    // highlight to another row.
    rows[3].background = c(ThemeColor::RowHover);  // the entry whose menu is open
    // Together with the seven rows above this makes 50,007 rows.
    for (int i = 0; i < 50'000; ++i)
        rows.push_back(tree_row(2, false, false, QStringLiteral("generated_source_file_%1.cpp").arg(i)));
    // The rows are moved to spare a copy of the large vector; rows must not be read after this.
    tree->set_rows(std::move(rows));
    // At 24 px a row, 190 px holds fewer than eight rows, while all of them would need 50,007 × 24
    // = 1,200,168 px. The fixed height keeps the list a small window onto its content.
    tree->setFixedHeight(190);
    s.body->addWidget(tree);

    auto* hits = new VirtualList("search-results-scroll", "search-hit",
                                 {.row_height = 40, .row_spacing = 4, .radius = 5,
                                  .geometry = {.padding_left = 8, .padding_right = 8}});
    std::vector<ListRow> hit_rows;
    const std::pair<const char*, const char*> found[] = {
        {"kelto/kelto-kit/button.cpp :42", "void Button::set_loading(bool loading) {"},
        {"kelto/kelto-kit/layers.cpp :118", "if (!inside_card || press->button() == Qt::RightButton) dismiss();"},
    };
    // Each hit is one row with two lines: the location in the accent colour above the matching
    // source text. Both lines share the 40 px row height.
    for (const auto& [label, preview] : found)
        hit_rows.push_back({.lines = {{RowText{label, c(ThemeColor::Accent), kTextXs, 600, true}},
                                      {RowText{preview, c(ThemeColor::TextSecondary), kTextXs, 400, true}}}});
    hits->set_rows(std::move(hit_rows));
    // Two rows of 40 px and one gap of 4 px take 84 px, which leaves 8 px spare.
    hits->setFixedHeight(92);
    s.body->addWidget(hits);

    auto* palette = new VirtualList("palette-list", "pal-cmd", {.row_height = 30, .radius = 5});
    // Gives both shortcut badges the same colours, so only the key text differs between them.
    auto key_cap = [](const QString& keys) {
        return RowBadge{keys, c(ThemeColor::TextSecondary), c(ThemeColor::RowHover), c(ThemeColor::CardBorder), 4};
    };
    palette->set_rows({{.lines = {{RowText{"File: Quick Open", c(ThemeColor::TextPrimary), kTextXs, 400, true},
                                   key_cap("Ctrl+P")}}},
                       {.lines = {{RowText{"Search: Find in Workspace", c(ThemeColor::TextPrimary), kTextXs, 400, true},
                                   key_cap("Ctrl+Shift+F")}}},
                       {.lines = {{RowIcon{"icons/file-code.svg", c(ThemeColor::Accent), 14},
                                   RowText{"kelto-kit/virtual_list.cpp", c(ThemeColor::TextPrimary), kTextXs, 400, true}}}}});
    // Three rows of 30 px take 90 px, so 6 px are left over. A further row would need a greater
    // height to show in full.
    palette->setFixedHeight(96);
    s.body->addWidget(palette);

    // The context menu, open over the tree beside the highlighted entry.
    auto* menu = new Surface({.background = c(ThemeColor::CardBackground), .border = c(ThemeColor::CardBorder),
                              .border_edges = Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge,
                              .radius = 7, .shadow = true});
    auto* items = new QVBoxLayout(menu);
    items->setContentsMargins(4, 4, 4, 4);
    items->setSpacing(1);
    // Each entry holds an id, an icon path, a label and a flag that marks a destructive action.
    const std::tuple<const char*, const char*, const char*, bool> entries[] = {
        {"ctx-open-int-term", "icons/terminal.svg", "Open in Integrated Terminal", false},
        {"ctx-reveal", "icons/folder-open.svg", "Reveal in File Explorer", false},
        {"ctx-rename", "icons/pencil.svg", "Rename...", false},
        {"ctx-delete", "icons/trash.svg", "Delete...", true},
        {"ctx-copy-path", "icons/copy.svg", "Copy Path", false},
    };
    for (const auto& [id, icon, label, danger] : entries) {
        // These ids differ from entry to entry, so no index key is needed, unlike the file rows in
        // change_row.
        auto* item = new ClickableRow(id, std::nullopt, {.radius = 4});
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(rem(0.625), rem(0.375), rem(0.625), rem(0.375));
        line->setSpacing(rem(0.5));
        // A destructive entry has its icon and label in the same danger colour; in the others the
        // icon is muted and the label uses the primary text colour.
        const QColor tone = danger ? c(ThemeColor::Danger) : c(ThemeColor::TextMuted);
        line->addWidget(new IconView(icon, 13, tone));
        // The stretch gives the label all spare width, which keeps the icons aligned at the left
        // edge.
        line->addWidget(text(label, danger ? ThemeColor::Danger : ThemeColor::TextPrimary), 1);
        items->addWidget(item);
    }
    menu->setFixedWidth(240);
    // build_gallery opens this menu later, so the card has to be in place by the time this
    // function returns.
    layers.context_menu().set_card(menu);
    // The row index is ignored: the same menu opens for whichever row was pressed. Passing host as
    // the context ends the connection when host is destroyed.
    QObject::connect(tree, &VirtualList::row_right_pressed, host, [&layers](int, QPointF at) {
        layers.context_menu().open_at(at.toPoint());
    });
    return s.box;
}

QWidget* icons_section() {
    Section s = section("ICONS  ·  TINTED FROM THE THEME");
    auto* grid = new QGridLayout;
    grid->setSpacing(rem(0.5));
    const char* names[] = {"arrow-down", "arrow-up", "case-sensitive", "check", "chevron-down", "chevron-right",
                           "cloud-download", "command", "copy", "external-link", "eye-off", "eye",
                           "file-code", "file-diff", "file-plus", "file-text", "folder-git-2", "folder-open",
                           "folder-plus", "folder", "folders", "git-branch-plus", "git-branch", "minus",
                           "pencil", "plus", "refresh-cw", "rotate-ccw", "search", "settings",
                           "sparkles", "terminal", "trash", "upload", "x"};
    // The modulo in the loop below is written as 6, the length of this array; change both
    // together.
    const ThemeColor tints[] = {ThemeColor::TextPrimary, ThemeColor::TextMuted, ThemeColor::Accent, ThemeColor::Amber,
                                ThemeColor::Danger, ThemeColor::Success};
    int i = 0;
    for (const char* name : names) {
        auto* icon = new IconView(QStringLiteral("icons/%1.svg").arg(name), 16, c(tints[i % 6]));
        icon->setToolTip(name);
        // Twelve icons fill a grid row, so the 35 names take rows of 12, 12 and 11. Since 12 is a
        // multiple of 6, each column has a single tint: "file-diff" at index 13 lands in row 1,
        // column 1 with tint 1, TextMuted.
        grid->addWidget(icon, i / 12, i % 12);
        ++i;
    }
    s.body->addLayout(grid);
    return s.box;
}

// Shows a swatch and the key for each entry of the theme's colour table that passes the prefix
// filter, so a new table entry appears here without a change to this function.
QWidget* colours_section() {
    Section s = section("THEME COLOURS");
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(rem(0.5));
    grid->setVerticalSpacing(3);
    int i = 0;
    for (const auto& spec : theme_color_table()) {
        // Button, primary and popover colours show on the buttons and the menu.
        if (spec.key.starts_with("button.") || spec.key.starts_with("secondary.") ||
            spec.key.starts_with("primary.") || spec.key.starts_with("popover."))
            continue;
        auto* swatch = new Surface({.background = c(spec.id), .border = c(ThemeColor::CardBorder),
                                    .border_edges = Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge,
                                    .radius = 3});
        swatch->setFixedSize(14, 14);
        auto* cell = new QHBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(swatch);
        // The key is passed with its length, so it needs no terminating null. An elided label can
        // shrink below its text, so a long key does not widen its grid column's minimum.
        auto* name = new ElidedLabel(QString::fromUtf8(spec.key.data(), qsizetype(spec.key.size())),
                                     c(ThemeColor::TextMuted), ui_font(10));
        cell->addWidget(name, 1);
        grid->addLayout(cell, i / 3, i % 3);
        // Counts only the colours shown, as skipped entries leave the loop body before this line.
        // The grid therefore has no holes: the eighth swatch, index 7, goes to row 2, column 1.
        ++i;
    }
    s.body->addLayout(grid);
    return s.box;
}

// Builds one changed-file row: status letter, file name, folder and three action buttons. Rows
// share the id "unstaged-file", so index must differ between them to tell them apart.
QWidget* change_row(int index, QChar kind, ThemeColor kind_color, const QString& file, const QString& folder) {
    auto* row = new ClickableRow("unstaged-file", index, {.radius = 4});
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(rem(0.375), rem(0.25), rem(0.375), rem(0.25));
    line->setSpacing(rem(0.375));
    auto* letter = text(kind, kind_color, kTextXs, 700);
    // A fixed width makes the file names start at the same place whatever the letter, as "M" and
    // "?" differ in width.
    letter->setFixedWidth(13);
    line->addWidget(letter);
    line->addWidget(text(file, ThemeColor::TextPrimary));
    // The folder takes the spare width and is the part that gives way: it elides in a narrow row,
    // which keeps the buttons in view at the right.
    line->addWidget(new ElidedLabel(folder, c(ThemeColor::TextMuted), ui_font(kTextXs)), 1);
    // The entries must all deduce to the same tuple type, or the braced list does not compile.
    for (auto [id, icon, tip] : {std::tuple{"unstaged-open", "icons/file-code.svg", "Open File"},
                                 std::tuple{"discard-btn", "icons/rotate-ccw.svg", "Discard Changes"},
                                 std::tuple{"stage-btn", "icons/plus.svg", "Stage File"}}) {
        auto* b = button(id, "", icon, ButtonStyle::Ghost, ButtonSize::ExtraSmall);
        b->set_tooltip(tip);
        line->addWidget(b);
    }
    return row;
}

QWidget* blocks_section() {
    Section s = section("BUILDING BLOCKS");
    auto* header = new SectionHeader("CHANGES (3)");
    header->set_padding(0, 26);
    header->set_surface_style({});
    header->add_trailing(button("git-stage-all", "Stage All", "icons/plus.svg", ButtonStyle::Ghost, ButtonSize::ExtraSmall));
    s.body->addWidget(header);
    s.body->addWidget(change_row(0, 'M', ThemeColor::Amber, "button.cpp", "kelto-kit"));
    // The long folder shows the elision that the short one above does not need.
    s.body->addWidget(change_row(1, '?', ThemeColor::Cyan, "gallery.cpp", "kelto-kit/gallery/with/a/rather/long/folder"));

    auto* chips_box = new QWidget;
    // The flow layout gets a widget of its own, so the chips wrap to the width of that box and its
    // height follows from the number of lines.
    auto* chips = new FlowLayout(rem(0.25), chips_box);
    for (const char* name : {"main", "kit", "editor", "git-panel", "search", "terminal", "release/0.1", "fix/scroll"}) {
        // The string_view makes this compare the characters; two plain char pointers would compare
        // addresses. Only "kit" gets the primary style.
        auto* chip = button("br-chip", name, "", name == std::string_view("kit") ? ButtonStyle::Primary
                                                                                 : ButtonStyle::Secondary,
                            ButtonSize::ExtraSmall);
        chips->addWidget(chip);
    }
    s.body->addWidget(chips_box);

    const PillStyle pill{.background = c(ThemeColor::Accent), .foreground = c(ThemeColor::WindowBackground)};
    // Sets its own font, weight, padding and height, which pill above leaves at the defaults of
    // PillStyle.
    const PillStyle count{.background = c(ThemeColor::CardBackground), .foreground = c(ThemeColor::Amber),
                          .font_px = kTextXs, .weight = 600, .padding_x = 6, .height = 18};
    auto* elided = new ElidedLabel("a-workspace-name-far-too-long-for-its-toolbar-slot", c(ThemeColor::TextPrimary),
                                   ui_font(kTextXs, 600));
    // The label's minimum width is zero, so the fixed width decides how much of the text is drawn
    // before the ellipsis.
    elided->setFixedWidth(170);
    s.body->addLayout(row_of({new PillBadge("6", pill), new PillBadge("12345", pill), new PillBadge("3", count),
                              elided}));
    return s.box;
}

// Shows a split panel with a modal card over it. The preview has a fixed height and a LayerStack
// of its own, so the card is tied to the preview and not to the whole gallery window.
QWidget* groups_section() {
    Section s = section("PANEL GROUP  ·  MODAL LAYER");
    auto* preview = new QWidget;
    preview->setFixedHeight(290);
    auto* fill = new QVBoxLayout(preview);
    fill->setContentsMargins(0, 0, 0, 0);
    auto* group = new PanelGroup("kelto-main-split", Qt::Horizontal);
    auto pane = [](ThemeColor background, const QString& label) {
        auto* box = new Surface({.background = c(background)});
        auto* l = new QVBoxLayout(box);
        // Top alignment keeps the label at the upper edge; without it the label would fill the
        // pane and centre its text vertically.
        l->addWidget(text(label, ThemeColor::TextMuted), 0, Qt::AlignTop);
        return box;
    };
    // The side panel starts at 140, between its limits of 100 and 220; its label repeats these
    // numbers and must be changed with them. The main panel sets only a minimum.
    group->add_panel(pane(ThemeColor::SidePanelBackground, "side 140 px (100..220)"), {.initial = 140, .minimum = 100, .maximum = 220});
    group->add_panel(pane(ThemeColor::WindowBackground, "main column"), {.minimum = 120});
    fill->addWidget(group);

    // A modal card over the preview, as the file prompt draws it.
    auto* layers = new LayerStack(*preview);
    auto* card = new Surface({.background = c(ThemeColor::CardBackground), .border = c(ThemeColor::CardBorder),
                              .border_edges = Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge,
                              .radius = 8, .shadow = true});
    card->setFixedWidth(300);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(rem(1), rem(1), rem(1), rem(1));
    column->setSpacing(rem(0.75));
    column->addWidget(text("NEW FILE", ThemeColor::Accent, kTextXs, 600));
    column->addWidget(text("In: kelto/kelto-kit", ThemeColor::TextMuted));
    auto* name = new TextInput("Enter name...");
    name->set_value("gallery.cpp");
    column->addWidget(name);
    auto* actions = new QHBoxLayout;
    // The stretch comes first here, so both buttons sit at the right, the opposite of row_of.
    actions->addStretch(1);
    actions->addWidget(button("fs-prompt-cancel", "Cancel", "", ButtonStyle::Secondary, ButtonSize::Small));
    actions->addWidget(button("fs-prompt-submit", "Create File", "", ButtonStyle::Primary, ButtonSize::Small));
    column->addLayout(actions);
    // The card is set before the layer opens, so there is something to show.
    layers->file_prompt().set_card(card);
    layers->file_prompt().open();
    s.body->addWidget(preview);
    return s.box;
}

}  // namespace

// Returns a window without a parent, so the caller owns it and has to delete it. The caller also
// sets its size and shows it.
QWidget* build_gallery() {
    auto* root = new Surface({.background = c(ThemeColor::WindowBackground)});
    root->setObjectName("kelto-kit-gallery");
    root->setWindowTitle("Kelto kit gallery");
    auto* layers = new LayerStack(*root);
    auto* columns = new QHBoxLayout(root);
    columns->setContentsMargins(rem(1), rem(1), rem(1), rem(1));
    columns->setSpacing(rem(1));

    // Stacks the sections at the top of a new column, with the spare height below them. Spare
    // width is shared by the stretch values 10, 11 and 11, so the first column gets 10 of 32
    // parts, about 31 percent, as far as minimum widths allow.
    auto column = [&](std::initializer_list<QWidget*> sections, int stretch) {
        auto* col = new QVBoxLayout;
        col->setSpacing(rem(1));
        for (QWidget* w : sections) col->addWidget(w);
        col->addStretch(1);
        columns->addLayout(col, stretch);
    };
    column({buttons_section(), inputs_section()}, 10);
    column({lists_section(root, *layers), blocks_section()}, 11);
    column({icons_section(), colours_section(), groups_section()}, 11);
    // A fixed point that does not follow the highlighted tree row. A change to the window size,
    // the margins or the sections can move the row away from the menu.
    layers->context_menu().open_at(QPoint(590, 150));
    return root;
}

}  // namespace kelto

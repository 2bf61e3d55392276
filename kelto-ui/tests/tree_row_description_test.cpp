// How one tree row is painted: indentation, icons and their colours, the name's weight and colour,
// the change badge of a workspace folder, the highlight of the row whose menu is open.

#include "kelto-kit/kit.hpp"
#include "kelto-ui/explorer/explorer_panel.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace kelto {
namespace {

// "icon(path,#colour)", "text(name,#colour,weight)", "dot(#colour)" per cell.
std::vector<std::string> cells(const ListRow& row) {
    std::vector<std::string> out;
    // Only the row's first line is described, and at() throws if there is none. A cell of any
    // other kind than the three below adds nothing to the result.
    for (const RowCell& cell : row.lines.at(0)) {
        if (const auto* icon = std::get_if<RowIcon>(&cell))
            out.push_back("icon(" + icon->path.toStdString() + "," + icon->color.name().toStdString() + ")");
        else if (const auto* text = std::get_if<RowText>(&cell))
            out.push_back("text(" + text->text.toStdString() + "," + text->color.name().toStdString() + "," +
                          std::to_string(text->weight) + ")");
        else if (const auto* dot = std::get_if<RowDot>(&cell))
            out.push_back("dot(" + dot->color.name().toStdString() + ")");
    }
    return out;
}

TreeRow entry_row(const char* name, std::size_t depth, bool is_dir, bool expanded) {
    // The listing holds just this one entry, and the row shares ownership of it, so the entry
    // lives on after this function returns.
    auto listing = std::make_shared<const std::vector<DirEntry>>(
        std::vector<DirEntry>{{.name = name, .path = std::string("/w/") + name, .is_dir = is_dir}});
    return {.listing = listing, .depth = depth, .is_dir = is_dir, .expanded = expanded};
}

TreeRow root_row(bool is_git, bool expanded) {
    // A root has no listing behind it: its path and name are carried in the row itself.
    return {.root_path = "/w", .root_name = "w", .is_dir = true, .is_root = true, .is_git = is_git, .expanded = expanded};
}

TEST(TreeRowDescription, IconsColoursAndBadgeByKindOfRow) {
    struct Case {
        const char* what;
        ListRow row;
        int indent;
        std::vector<std::string> expected;
    };
    // Each level of depth indents by 14 px: depth 3 gives 42 and depth 14 gives 196, so deep rows
    // are not capped. A file has no chevron, which leaves it one icon where folders have two.
    // Roots are told apart by weight 500 against 400. The last argument is the change count:
    // without one there is no badge, and 1234 gives a dot and the number without a thousands
    // separator.
    const Case cases[] = {
        {"file at depth 3", tree_row_description(entry_row("a.rs", 3, false, false), false, std::nullopt), 42,
         {"icon(icons/file-text.svg,#7d8590)", "text(a.rs,#9ba3b0,400)"}},
        {"collapsed repository root", tree_row_description(root_row(true, false), false, std::nullopt), 0,
         {"icon(icons/chevron-right.svg,#7d8590)", "icon(icons/folder-git-2.svg,#9ba3b0)", "text(w,#e6edf3,500)"}},
        {"root with 1234 changes", tree_row_description(root_row(true, true), false, 1234), 0,
         {"icon(icons/chevron-down.svg,#7d8590)", "icon(icons/folder-git-2.svg,#9ba3b0)", "text(w,#e6edf3,500)",
          "dot(#d29922)", "text(1234,#7d8590,400)"}},
        {"expanded folder at depth 14", tree_row_description(entry_row("deep", 14, true, true), false, std::nullopt),
         196, {"icon(icons/chevron-down.svg,#7d8590)", "icon(icons/folder-open.svg,#7d8590)", "text(deep,#e6edf3,400)"}},
        {"collapsed folder", tree_row_description(entry_row("src", 1, true, false), false, std::nullopt), 14,
         {"icon(icons/chevron-right.svg,#7d8590)", "icon(icons/folder.svg,#7d8590)", "text(src,#e6edf3,400)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cells(c.row), c.expected);
        EXPECT_EQ(c.row.indent, c.indent);  // after the list's own 8 px
        // The second argument was false for each of these rows, so no row may carry a highlight,
        // whatever its kind.
        EXPECT_FALSE(c.row.background);
    }
    // The same kind of row with the second argument true, which stands for an open menu, is the
    // one that gets a background.
    const ListRow open_menu = tree_row_description(entry_row("a.rs", 1, false, false), true, std::nullopt);
    ASSERT_TRUE(open_menu.background);
    EXPECT_EQ(open_menu.background->name(), "#19202d");
}

}  // namespace
}  // namespace kelto

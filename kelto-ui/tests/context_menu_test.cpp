// The right-click menu's rows for each kind of entry and for a repository, the one path each row
// acts on, and where the card goes in the window.

#include "kelto-ui/explorer/context_menu_rows.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelto {
namespace {

namespace fs = std::filesystem;

// "id -> path" per row, "--" per separator.
std::vector<std::string> layout(const std::vector<MenuRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        // get_if gives null when the row holds something other than a MenuItem, and that is how a
        // separator is told from an item.
        const auto* item = std::get_if<MenuItem>(&row);
        out.push_back(item ? std::string(item->id) + " -> " + item->path.string() : "--");
    }
    return out;
}

TEST(ContextMenuRows, EachKindGetsItsRowsAndEachRowItsPath) {
    struct Case {
        const char* what;
        std::vector<MenuRow> rows;
        std::vector<std::string> expected;
    };
    // For a file, the terminal and "new" rows act on its parent folder, while reveal, rename,
    // delete and copy act on the file itself. For a folder they all take the folder's own path. A
    // workspace folder has no rename or delete row, so its second separator moves up to follow
    // ctx-new-folder directly.
    const Case cases[] = {
        {"file",
         entry_menu_rows("/w/app/src/main.rs", false, false),
         {"ctx-open-int-term -> /w/app/src", "ctx-open-ext-term -> /w/app/src", "ctx-reveal -> /w/app/src/main.rs", "--",
          "ctx-new-file -> /w/app/src", "ctx-new-folder -> /w/app/src", "ctx-rename -> /w/app/src/main.rs",
          "ctx-delete -> /w/app/src/main.rs", "--", "ctx-copy-path -> /w/app/src/main.rs",
          "ctx-copy-rel -> /w/app/src/main.rs"}},
        {"folder",
         entry_menu_rows("/w/app/src", true, false),
         {"ctx-open-int-term -> /w/app/src", "ctx-open-ext-term -> /w/app/src", "ctx-reveal -> /w/app/src", "--",
          "ctx-new-file -> /w/app/src", "ctx-new-folder -> /w/app/src", "ctx-rename -> /w/app/src",
          "ctx-delete -> /w/app/src", "--", "ctx-copy-path -> /w/app/src", "ctx-copy-rel -> /w/app/src"}},
        {"workspace folder",
         entry_menu_rows("/w/app", true, true),
         {"ctx-open-int-term -> /w/app", "ctx-open-ext-term -> /w/app", "ctx-reveal -> /w/app", "--",
          "ctx-new-file -> /w/app", "ctx-new-folder -> /w/app", "--", "ctx-copy-path -> /w/app",
          "ctx-copy-rel -> /w/app"}},
        {"repository",
         repo_menu_rows("/w/app"),
         {"ctx-git-term -> /w/app", "ctx-git-ext -> /w/app", "ctx-git-reveal -> /w/app", "--",
          "ctx-git-copy -> /w/app"}},
    };
    for (const auto& c : cases) EXPECT_EQ(layout(c.rows), c.expected) << c.what;

    // Separators count as rows: index 3 is the first one, which puts rename at 6 and delete at 7.
    // If the layout shifts, std::get throws when it meets a separator there.
    const auto file_rows = entry_menu_rows("/w/a.txt", false, false);
    const auto& rename = std::get<MenuItem>(file_rows[6]);
    const auto& remove = std::get<MenuItem>(file_rows[7]);
    EXPECT_EQ(rename.label, "Rename...");
    EXPECT_FALSE(rename.danger);
    EXPECT_EQ(remove.label, "Delete...");
    EXPECT_EQ(remove.icon, "icons/trash.svg");
    EXPECT_TRUE(remove.danger);
    // Delete is at index 7 for a folder as well, and the row carries whether its target is a
    // folder.
    EXPECT_TRUE(std::get<MenuItem>(entry_menu_rows("/w/d", true, false)[7]).is_dir);
    EXPECT_EQ(menu_base_folder("a.txt", false), fs::path("a.txt"));  // no parent: the path itself
}

TEST(ContextMenuRows, TheCardStaysInsideTheWindow) {
    struct Case {
        float x, y, width, height;
        int estimate;
        MenuPlacement expected;
    };
    // The card's left edge stops 248 short of the window's right edge: 900 - 248 = 652. Its top
    // stops short of the bottom by an amount that follows the estimate: 700 - 323 = 377, 700 - 253
    // = 447 and 700 - 163 = 537. Neither coordinate goes below 8, and that lower limit wins when
    // the window is too small: 200 - 248 is negative, so x becomes 8.
    const Case cases[] = {
        {800, 600, 900, 700, entry_menu_height_estimate(false), {652, 377}},
        {800, 600, 900, 700, entry_menu_height_estimate(true), {652, 447}},
        {800, 600, 900, 700, kRepoMenuHeightEstimate, {652, 537}},
        {100, 120, 900, 700, entry_menu_height_estimate(false), {100, 120}},
        {3, 2, 900, 700, entry_menu_height_estimate(false), {8, 8}},
        {150, 50, 200, 700, kRepoMenuHeightEstimate, {8, 50}},
        {150, 500, 200, 100, kRepoMenuHeightEstimate, {8, 8}},
        // Fractions of a pixel are kept, at the pointer and at the limits.
        {100.25f, 120.75f, 900, 700, entry_menu_height_estimate(false), {100.25f, 120.75f}},
        {800.5f, 600.5f, 900.5f, 700.25f, kRepoMenuHeightEstimate, {652.5f, 537.25f}},
        {7.5f, 7.75f, 900, 700, entry_menu_height_estimate(false), {8, 8}},
    };
    for (const auto& c : cases) {
        // Several cases share a pointer position or a window size, so both are printed to help
        // find the one that failed.
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " in " << c.width << "x" << c.height);
        EXPECT_EQ(place_context_menu(c.x, c.y, c.width, c.height, c.estimate), c.expected);
    }
}

}  // namespace
}  // namespace kelto

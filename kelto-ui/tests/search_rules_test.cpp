// The pure rules behind the palette, the settings card and the search panel's texts.

#include "kelto-ui/search/palette_filter.hpp"
#include "kelto-ui/search/search_texts.hpp"
#include "kelto-ui/search/settings_rules.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelto {
namespace {

// Checks rules that need no window: each test passes plain values to a function and compares what
// comes back, with no view or fixture. The palette tests go through this helper, which runs a
// typed query through preparation and then filtering, as both steps are needed for a match, and
// reduces the rows to their titles. The settings and search text tests call their functions
// directly, so the strings expected here are the exact wording and must change together with it.
std::vector<std::string_view> palette_titles(std::string_view query) {
    std::vector<std::string_view> titles;
    for (const CommandSpec* row : filter_palette_commands(prepare_palette_query(query))) titles.push_back(row->title);
    return titles;
}

TEST(PaletteFilter, KeepsRowsByTitleOrCategoryInTableOrder) {
    using Titles = std::vector<std::string_view>;
    // Shared by three queries that differ only in case and outer spaces, so they must all give the
    // same rows.
    const Titles git = {"Git: Refresh All Repositories", "Git: Stage All Changes in Active Repo",
                        "Git: Toggle Diff View (Unified / Split)"};
    struct Case {
        std::string_view query;
        Titles titles;
    };
    // Whole lists are compared, so a missing row, an extra row or a changed order fails. Rewording
    // a title in the command table means editing it here too.
    const Case cases[] = {
        {"GIT", git},
        {"git", git},
        {"  git  ", git},
        {"preferences", {"Preferences: Open Kelto Settings"}},
        {"ai", {"AI: Generate Commit Message (GPU / CPU)", "AI: Free GPU VRAM / Unload Model Now"}},
        {"repo",
         {"Terminal: New Terminal in Active Repo", "Terminal: Open Terminal in Folder / Repo...",
          "Git: Refresh All Repositories", "Git: Stage All Changes in Active Repo"}},
        {"quick open", {"File: Quick Open"}},
        {"quick_open", {}},  // ids are not searched
        {"ctrl+p", {}},      // nor shortcuts
        {"terminal",
         {"Terminal: Toggle Integrated Terminal", "Terminal: New Terminal in Active Repo",
          "Terminal: Open Terminal in Folder / Repo..."}},
        {"workspace",
         {"Workspace: Open Folder...", "Workspace: Open .code-workspace / .sublime-project...",
          "Search: Find in Workspace"}},
        {"\u00a0Soft\t", {"Editor: Toggle Soft Wrap"}},  // Unicode white space trimmed
        {"soft  wrap", {}},                             // inner white space counts as typed
    };
    for (const auto& c : cases) EXPECT_EQ(palette_titles(c.query), c.titles) << "query: " << c.query;
}

TEST(PaletteFilter, BlankQueryKeepsAllEighteenInOrder) {
    for (std::string_view blank : {"", "   ", "\t"}) {
        // The assertion on the size stops the test before front() and back() could touch an empty
        // list.
        const auto rows = filter_palette_commands(prepare_palette_query(blank));
        ASSERT_EQ(rows.size(), COMMANDS.size());
        EXPECT_EQ(rows.front()->id, "open_folder");
        EXPECT_EQ(rows.back()->id, "open_settings");
    }
}

TEST(SettingsRules, FontSizeStepsAreBoundedOnlyInTheirOwnDirection) {
    struct Case {
        float from, dec, inc;
    };
    // Going down stops at 11 and going up stops at 24, but neither checks the other end: 30 steps
    // down to 29 yet up to 24, and 8 steps up to 9 yet down to 11.
    const Case cases[] = {{14, 13, 15}, {12, 11, 13}, {11, 11, 12}, {23, 22, 24}, {24, 23, 24},
                          {30, 29, 24}, {8, 11, 9},   {13.6f, 12.6f, 14.6f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(font_size_decreased(c.from), c.dec) << c.from;
        EXPECT_FLOAT_EQ(font_size_increased(c.from), c.inc) << c.from;
    }
}

TEST(SettingsRules, RowTexts) {
    EXPECT_EQ(font_size_text(14.0f), "Editor Font Size: 14 px");
    // Only the text is rounded; the steps above keep the fraction, 13.6 to 14.6.
    EXPECT_EQ(font_size_text(13.6f), "Editor Font Size: 14 px");
    EXPECT_EQ(font_size_text(30.0f), "Editor Font Size: 30 px");
    EXPECT_EQ(keep_alive_text(30), "AI VRAM Idle Keep-Alive: 30s");
    EXPECT_EQ(keep_alive_text(45), "AI VRAM Idle Keep-Alive: 45s");
}

TEST(SearchTexts, StatusCountsAndHitLabels) {
    EXPECT_EQ(search_status_text(false, 0), "0 result(s) (capped at 250)");
    EXPECT_EQ(search_status_text(false, 250), "250 result(s) (capped at 250)");
    // A running search hides the count, here 12.
    EXPECT_EQ(search_status_text(true, 12), "Searching workspace...");
    EXPECT_EQ(indexed_files_text(0), "0 indexed files");

    SearchHit hit{.root_name = "app", .relative_path = std::filesystem::path("src") / "main.rs", .line = 7};
    EXPECT_EQ(search_hit_label(hit), "app/src/main.rs :7");
    // Outside Windows a backslash is an ordinary character in a path, so the label has to replace
    // it itself.
    hit.relative_path = "src\\win\\main.rs";  // a Windows separator shows as "/"
    EXPECT_EQ(search_hit_label(hit), "app/src/win/main.rs :7");
}

}  // namespace
}  // namespace kelto

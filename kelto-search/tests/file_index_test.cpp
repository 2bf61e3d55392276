/*
 * Checks which files the workspace index lists, in what order and under which display text. The
 * name filter is tested alone with made-up entries; the FileIndex fixture then writes a real
 * repository with ignore files, links and generated folders and compares list_workspace_files with
 * hidden and shown ignored files. Later tests add folders beside it for display texts and limits,
 * taking an unlimited listing as the reference. The last test builds an index from an extreme
 * ignore line on a thread with a chosen stack size.
 */
#include "kelto-search/file_index.hpp"
#include "kelto-platform/tests/system_support.hpp"

#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kelto {
namespace {

using testing::TempDir;

// Reduces files to their display texts without sorting, so comparisons also check the walk order.
std::vector<std::string> displays(const std::vector<WorkspaceFile>& files) {
    std::vector<std::string> out;
    for (const auto& file : files) out.push_back(file.display);
    return out;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A name is pruned only if the entry is a directory, ignored files are hidden and the whole name
// matches in any ASCII case. Each row changes one of these: "build" as a file or link stays, and
// so does the folder "builds".
TEST(WalkerEntryFilter, PrunesIgnoredFolderNamesOnly) {
    struct Case {
        const char* name;
        EntryType type;
        bool show_ignored;
        bool kept;
    };
    const Case cases[] = {
        {"node_modules", EntryType::Directory, false, false},
        {"Node_Modules", EntryType::Directory, false, false},
        {".GIT", EntryType::Directory, false, false},
        {"__pycache__", EntryType::Directory, false, false},
        {"node_modules", EntryType::Directory, true, true},
        {"build", EntryType::File, false, true},
        {"build", EntryType::Symlink, false, true},
        {"builds", EntryType::Directory, false, true},
        {"src", EntryType::Directory, false, true},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("/w/") + c.name;
        EXPECT_EQ(walker_entry_filter(c.show_ignored, {path, c.name, c.type}), c.kept) << c.name;
    }
}

// One repository with an example for each rule: a pattern in .gitignore, another in .ignore,
// folders with pruned names, and links to a file, to a folder and to nothing.
class FileIndex : public ::testing::Test {
protected:
    void SetUp() override {
        KELTO_SKIP_WITHOUT_GIT();
        KELTO_SKIP_WITHOUT_SYMLINKS();
        testing::git(tmp.mkdir("app"), "init -q");
        tmp.write("app/.gitignore", "*.log\n");
        tmp.write("app/.ignore", "*.tmp\n");
        // "build" is written as a plain file here, to show that the pruned names do not apply to
        // files.
        for (const char* file : {"src/main.rs", "debug.log", "cache.tmp", ".env", "build", "Node_Modules/pkg.js",
                                 "node_modules/x.js", "dist/out.js"})
            tmp.write(std::filesystem::path("app") / file, "x");
        std::filesystem::create_symlink(tmp / "app/src/main.rs", tmp / "app/main_link.rs");
        std::filesystem::create_directory_symlink(tmp / "app/src", tmp / "app/src_link");
        // The target "app/gone" is never created, so this link has no file behind it.
        std::filesystem::create_symlink(tmp / "app/gone", tmp / "app/broken_link");
    }
    TempDir tmp;
};

TEST_F(FileIndex, ShowIgnoredSwitchesGitRulesAndPruning) {
    const std::vector<WorkspaceFolder> folders = {{"app", tmp / "app"}};
    struct Case {
        const char* display;
        bool hidden_ignored;
        bool shown_ignored;
    };
    // The two flags say whether the path is listed with ignored files hidden and with them shown.
    // Equal flags mark paths the switch must not affect, such as cache.tmp, which .ignore excludes
    // both times; .git/HEAD comes from "git init".
    const Case cases[] = {
        {"src/main.rs", true, true},
        {".env", true, true},
        {"build", true, true},             // a file named like a pruned folder
        {"main_link.rs", true, true},      // a link to a file, under its own path
        {"debug.log", false, true},        // .gitignore
        {"cache.tmp", false, false},       // .ignore applies either way
        {"Node_Modules/pkg.js", false, true},
        {"node_modules/x.js", false, true},
        {"dist/out.js", false, true},
        {".git/HEAD", false, true},
        {"src_link/main.rs", false, false},  // a link to a folder is not descended
        {"src_link", false, false},
        {"broken_link", false, false},
    };
    // The limit is far above the number of files in the fixture, so a path that is absent was
    // filtered out and not cut off.
    const auto hidden = displays(list_workspace_files(folders, false, 25000));
    const auto shown = displays(list_workspace_files(folders, true, 25000));
    for (const Case& c : cases) {
        EXPECT_EQ(contains(hidden, c.display), c.hidden_ignored) << c.display;
        EXPECT_EQ(contains(shown, c.display), c.shown_ignored) << c.display;
    }
}

// Pruning applies below a root, not to the root itself: "build" is walked because the workspace
// names it, while "out" inside it is dropped, which leaves src/a.c alone.
TEST_F(FileIndex, RootNamedLikeAPrunedFolderIsWalked) {
    tmp.write("build/src/a.c", "x");
    tmp.write("build/out/b.o", "x");
    const std::vector<WorkspaceFolder> folders = {{"build", tmp / "build"}};
    EXPECT_EQ(displays(list_workspace_files(folders, false, 100)), std::vector<std::string>{"src/a.c"});
}

// With one folder the display text is the relative path; with several it begins with the root's
// name. The same text "src/main.rs" therefore means different things in the two halves of this
// test.
TEST_F(FileIndex, DisplayTextsForOneAndTwoFolders) {
    tmp.write("lib/src/main.rs", "x");
    const std::vector<WorkspaceFolder> one = {{"app", tmp / "app"}};
    const auto single = list_workspace_files(one, false, 100);
    const auto main = std::find_if(single.begin(), single.end(), [](const auto& f) { return f.display == "src/main.rs"; });
    ASSERT_NE(main, single.end());
    EXPECT_EQ(main->root_name, "app");
    EXPECT_EQ(main->path, tmp / "app/src/main.rs");
    EXPECT_EQ(main->relative_path, std::filesystem::path("src/main.rs"));

    // A missing folder is skipped; nested folders each index what they reach.
    const std::vector<WorkspaceFolder> several = {
        {"app", tmp / "app"}, {"gone", tmp / "gone"}, {"lib", tmp / "lib"}, {"src", tmp / "app/src"}};
    const auto files = list_workspace_files(several, false, 100);
    const auto texts = displays(files);
    EXPECT_TRUE(contains(texts, "app/src/main.rs"));
    EXPECT_TRUE(contains(texts, "lib/src/main.rs"));
    EXPECT_TRUE(contains(texts, "src/main.rs"));
    const auto nested = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.display == "src/main.rs"; });
    // Here "src/" comes from the root's name, so the relative path is just "main.rs"; with the
    // single folder above it was "src/main.rs".
    EXPECT_EQ(nested->relative_path, std::filesystem::path("main.rs"));
    EXPECT_EQ(nested->root_name, "src");
}

// A limited listing must equal the first entries of the unlimited one, not some other choice of
// the same size.
TEST_F(FileIndex, LimitKeepsTheFirstEntriesInWalkOrder) {
    for (int i = 0; i < 5; ++i) tmp.write("more/f" + std::to_string(i), "x");
    const std::vector<WorkspaceFolder> folders = {{"app", tmp / "app"}, {"more", tmp / "more"}};
    const auto all = displays(list_workspace_files(folders, false, 1000));
    // Needed before the loop, which builds ranges of up to five entries from the start of this
    // list.
    ASSERT_GT(all.size(), 5u);
    for (std::size_t limit : {0u, 3u, 5u}) {
        const auto limited = displays(list_workspace_files(folders, false, limit));
        EXPECT_EQ(limited, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(limit)));
    }
    // Once the first folder fills the limit, later folders add nothing.
    const auto app_only = list_workspace_files(std::vector<WorkspaceFolder>{folders[0]}, false, 1000);
    // The limit is exactly the size of the first folder's listing, the point where one entry too
    // many would show up as a file of "more".
    for (const auto& file : list_workspace_files(folders, false, app_only.size())) EXPECT_EQ(file.root_name, "app");
}

// An ignore file that anyone's repository can hold, one line of 150,000 "**/": the index is
// built on a thread with the program's stack as if the line were short.
TEST(ListWorkspaceFiles, AnIgnoreLineOfAHundredAndFiftyThousandWildcardsIsHonoured) {
    TempDir tmp;
    std::string line;
    for (int i = 0; i < 150'000; ++i) line += "**/";
    tmp.write("w/.ignore", line + "out.txt\n");
    for (const char* file : {"w/out.txt", "w/a/b/out.txt", "w/a/kept.txt"}) tmp.write(file, "x");
    const std::vector<WorkspaceFolder> folders = {{"w", tmp / "w"}};
    std::vector<std::string> listed;
    // A matcher that called itself once per wildcard would need some 150,000 nested calls, more
    // than an ordinary thread stack can be expected to hold.
    testing::run_with_stack(testing::program_thread_stack, [&] { listed = displays(list_workspace_files(folders, false, 100)); });
    // Only the set of files matters here, so the walk order is removed. The ignore file itself is
    // listed, as names with a leading dot are not hidden.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{".ignore", "a/kept.txt"}));
}

}  // namespace
}  // namespace kelto

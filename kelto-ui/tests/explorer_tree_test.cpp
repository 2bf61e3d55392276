// The explorer's flat tree on real folders: order, depth and expansion, the listing cache, folders
// that cannot be read, the depth limit, one folder under two roots, and relative path texts.

#include "kelto-platform/tests/system_support.hpp"
#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-ui/explorer/tree_rows.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace kelto::testing {
namespace {

namespace fs = std::filesystem;

Workspace workspace_of(std::vector<std::pair<std::string, fs::path>> folders) {
    Workspace ws{.name = "ws"};
    // Folders keep the order given, which is also the order of the root rows. They start as
    // non-git, and a test that needs the flag sets it afterwards.
    for (auto& [name, path] : folders) ws.folders.push_back({.name = name, .path = path, .is_git = false});
    return ws;
}

// "name@depth" with "+" for an expanded folder and "/" for a collapsed one.
std::vector<std::string> shape(const std::vector<TreeRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(fmt::format("{}{}@{}", row.name(), row.is_dir ? (row.expanded ? "+" : "/") : "", row.depth));
    return out;
}

// Holds the inputs of visible_tree_rows together. The cache lives on between calls to rows(), so a
// change on disk or to show_ignored calls for an explicit cache.clear() in the test.
struct Tree {
    Workspace workspace;
    ExpandedDirs expanded;
    DirCache cache;
    bool show_ignored = false;

    std::vector<TreeRow> rows() { return visible_tree_rows(&workspace, expanded, cache, show_ignored); }
};

TEST(ExplorerTree, RowsComeDepthFirstWithFoldersBeforeFilesAndOnlyExpandedFoldersListed) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir dir;
    dir.write("src/main.rs", "");
    dir.mkdir("src/util/more");
    // "B.txt" and "a.txt" tell the sort order apart: comparing bytes would put the capital first,
    // while the expected rows have a.txt before B.txt.
    dir.write("B.txt", "");
    dir.write("a.txt", "");
    dir.mkdir("node_modules/pkg");
    dir.mkdir("docs");
    fs::create_directory_symlink(dir / "src", dir / "linked");
    Tree tree{.workspace = workspace_of({{"app", dir.path()}})};
    // Set by hand to check that the git mark reaches the root row and is not passed down to the
    // src row.
    tree.workspace.folders[0].is_git = true;
    // util/more is expanded below the collapsed util: neither listed nor shown.
    tree.expanded = {dir.path(), dir / "src", dir / "src/util/more"};

    const auto rows = tree.rows();
    EXPECT_EQ(shape(rows), (std::vector<std::string>{"app+@0", "docs/@1", "src+@1", "util/@2", "main.rs@2", "a.txt@1",
                                                     "B.txt@1", "linked@1"}));
    EXPECT_TRUE(rows[0].is_root && rows[0].is_git);
    EXPECT_FALSE(rows[2].is_root || rows[2].is_git);
    EXPECT_EQ(rows[4].path(), dir / "src" / "main.rs");
    // Collapsed folders are never read; a link to a folder is a file and cannot expand.
    EXPECT_EQ(tree.cache.size(), 2u);
    EXPECT_FALSE(tree.cache.contains(dir / "src/util"));

    // A missing workspace and one without folders both give an empty list, even though the
    // expanded set and the cache still hold entries.
    EXPECT_TRUE(visible_tree_rows(nullptr, tree.expanded, tree.cache, false).empty());
    Workspace empty{.name = "none"};
    EXPECT_TRUE(visible_tree_rows(&empty, tree.expanded, tree.cache, false).empty());
}

TEST(ExplorerTree, ListingsComeFromTheCacheUntilItIsEmptied) {
    TempDir dir;
    dir.write("sub/inner/x.txt", "");
    Tree tree{.workspace = workspace_of({{"app", dir.path()}})};
    tree.expanded = {dir.path(), dir / "sub", dir / "sub/inner"};
    const auto first = tree.rows();
    ASSERT_EQ(shape(first), (std::vector<std::string>{"app+@0", "sub+@1", "inner+@2", "x.txt@3"}));

    // Written after sub was listed, so it must stay out of sight until the cache is emptied, even
    // when the root is collapsed and expanded again.
    dir.write("sub/new.txt", "");
    tree.expanded.erase(dir.path());  // collapse the root, then expand it again
    EXPECT_EQ(shape(tree.rows()), (std::vector<std::string>{"app/@0"}));
    tree.expanded.insert(dir.path());
    EXPECT_EQ(shape(tree.rows()), shape(first));  // sub-folders stay expanded, and nothing was read again

    tree.cache.clear();
    // new.txt comes after x.txt because the whole subtree of inner is listed before the files of
    // sub.
    EXPECT_EQ(shape(tree.rows()), (std::vector<std::string>{"app+@0", "sub+@1", "inner+@2", "x.txt@3", "new.txt@2"}));
}

TEST(ExplorerTree, IgnoredFoldersShowAtTheirPlaceOnceTheCacheIsReadAgain) {
    TempDir dir;
    dir.write("node_modules/pkg/index.js", "");
    dir.write("a.txt", "");
    Tree tree{.workspace = workspace_of({{"app", dir.path()}})};
    // node_modules is marked as expanded while it is still hidden; that has no effect until the
    // folder itself appears, and then it opens at once.
    tree.expanded = {dir.path(), dir / "node_modules"};
    EXPECT_EQ(shape(tree.rows()), (std::vector<std::string>{"app+@0", "a.txt@1"}));
    tree.show_ignored = true;
    // The root's listing was read under the old setting, so it is dropped along with the change of
    // flag.
    tree.cache.clear();
    EXPECT_EQ(shape(tree.rows()), (std::vector<std::string>{"app+@0", "node_modules+@1", "pkg/@2", "a.txt@1"}));
}

TEST(ExplorerTree, AFolderThatCannotBeReadShowsNoChildrenAndStaysCachedEmpty) {
    TempDir dir;
    const auto file = dir.write("file.txt", "");
    // One root does not exist and the other is a plain file. Both keep their row and its expanded
    // state, and simply have no children.
    Tree tree{.workspace = workspace_of({{"gone", dir / "gone"}, {"file", file}})};
    tree.expanded = {dir / "gone", file};
    EXPECT_EQ(shape(tree.rows()), (std::vector<std::string>{"gone+@0", "file+@0"}));
    // at() throws for a missing key, so the test stops here if the failed read was not stored.
    ASSERT_TRUE(tree.cache.contains(dir / "gone"));
    EXPECT_TRUE(tree.cache.at(dir / "gone")->empty());

    dir.write("gone/now.txt", "");  // appears only after the cache is emptied
    // The folder exists by now, but its failed read was cached as an empty listing and is not
    // tried again.
    EXPECT_EQ(tree.rows().size(), 2u);
    tree.cache.clear();
    EXPECT_EQ(shape(tree.rows()), (std::vector<std::string>{"gone+@0", "now.txt@1", "file+@0"}));
}

TEST(ExplorerTree, RowsStopAtDepthFourteen) {
    TempDir dir;
    Tree tree{.workspace = workspace_of({{"app", dir.path()}})};
    tree.expanded = {dir.path()};
    fs::path chain = dir.path();
    // Sixteen folders are nested and all marked as expanded, two more than the tree shows, so the
    // limit is what ends the list and not a collapsed folder.
    for (int level = 1; level <= 16; ++level) {
        chain /= fmt::format("d{}", level);
        tree.expanded.insert(chain);
    }
    fs::create_directories(chain);

    const auto rows = tree.rows();
    // The root at depth 0 plus d1 to d14 make 15 rows; d15 and d16 are left out.
    ASSERT_EQ(rows.size(), 15u);
    const TreeRow& last = rows.back();
    EXPECT_EQ(last.name(), "d14");
    EXPECT_EQ(last.depth, kMaxTreeDepth);
    EXPECT_TRUE(last.expanded);
    EXPECT_FALSE(tree.cache.contains(last.path()));  // shown expanded, never listed
}

TEST(ExplorerTree, OneFolderUnderTwoRootsSharesItsListingAndExpansion) {
    TempDir dir;
    dir.write("shared/x.txt", "");
    // The third root is the second with a trailing slash. As paths the two compare unequal, yet
    // they must share one listing and one expanded state.
    Tree tree{.workspace = workspace_of({{"outer", dir.path()}, {"inner", dir / "shared"}, {"again", dir / "shared/"}})};
    tree.expanded = {dir.path(), dir / "shared"};
    EXPECT_EQ(shape(tree.rows()), (std::vector<std::string>{"outer+@0", "shared+@1", "x.txt@2", "inner+@0", "x.txt@1",
                                                            "again+@0", "x.txt@1"}));
    // Three roots and a sub-folder need just two listings: the outer folder and shared.
    EXPECT_EQ(tree.cache.size(), 2u);

    tree.expanded.erase(dir / "shared");  // collapses in all three places
    EXPECT_EQ(shape(tree.rows()), (std::vector<std::string>{"outer+@0", "shared/@1", "inner/@0", "again/@0"}));
}

TEST(ExplorerTree, WorkspaceRelativePaths) {
    const Workspace app = workspace_of({{"app", "/projects/app"}});
    const Workspace both = workspace_of({{"app", "/projects/app"}, {"lib", "/projects/lib"}});
    const Workspace nested = workspace_of({{"outer", "/projects"}, {"app", "/projects/app"}});
    struct Case {
        const char* path;
        const Workspace* workspace;
        const char* expected;
    };
    // A root itself gives its name. Below a root the result is the relative part, with the
    // folder's name in front when the workspace has several folders: "src/main.rs" becomes
    // "app/src/main.rs". A path outside all folders, or one without a workspace, comes back in
    // full. "/projects/apple" shows that a shared text prefix is not enough to count as inside
    // "/projects/app".
    const Case cases[] = {
        {"/projects/app", &app, "app"},
        {"/projects/app", &both, "app"},
        {"/projects/app/src/main.rs", &app, "src/main.rs"},
        {"/projects/app/src/main.rs", &both, "app/src/main.rs"},
        {"/projects/lib/x.txt", &app, "/projects/lib/x.txt"},
        {"/projects/lib/x.txt", &both, "lib/x.txt"},
        {"/projects/app//src/./main.rs", &app, "src/main.rs"},  // component by component
        {"/projects/apple/x.txt", &app, "/projects/apple/x.txt"},
        {"/projects/app/src/main.rs", &nested, "outer/app/src/main.rs"},  // the first folder wins
        {"/projects/app/a\\b.txt", &app, "a\\b.txt"},  // a backslash is part of a Linux file name
        {"/elsewhere/a\\b.txt", &app, "/elsewhere/a\\b.txt"},
        {"/projects/app/x.txt", nullptr, "/projects/app/x.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(workspace_relative_path(c.workspace, c.path), c.expected);
    }
    // The byte 0xff is not valid UTF-8, so the result holds the replacement character U+FFFD in
    // its place, whose UTF-8 bytes are EF BF BD.
    EXPECT_EQ(workspace_relative_path(&app, fs::path("/projects/app/bad\xff.txt")), "bad\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace kelto::testing

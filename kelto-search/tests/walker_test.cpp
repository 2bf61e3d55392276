/*
 * Builds small folder trees on disk, walks them with DirectoryWalker and checks which relative
 * paths come out and, in some tests, in what order. Most tests go through walk(), which drains one
 * walker into a list that contains() then searches. The tests on repositories run git init before
 * the walk, since .gitignore and info/exclude rules count only inside a repository, while .ignore
 * rules count everywhere. Tests that need git or symbolic links begin with a skip macro for
 * systems without them.
 */
#include "kelto-search/walker.hpp"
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

// The relative paths the walker yields, in order.
std::vector<std::string> walk(const std::filesystem::path& root, WalkOptions options = {}) {
    // Options are moved in, so each call needs its own WalkOptions; a caller that passes an lvalue
    // keeps its copy because the parameter is taken by value.
    DirectoryWalker walker(root, std::move(options));
    std::vector<std::string> paths;
    while (const WalkEntry* entry = walker.next()) paths.emplace_back(entry->path.substr(walker.relative_offset()));
    // Cutting relative_offset() bytes off the front leaves the path below the root, so
    // expectations don't depend on where the temporary folder lies.
    return paths;
}

bool contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// One tree holds .gitignore, .ignore and info/exclude rules at two depths, with rules that
// contradict each other. It is walked twice, with and without git rules, and each path has an
// expected result for both walks, so a wrong ranking shows up as one named path.
TEST(DirectoryWalker, IgnoreFilePrecedence) {
    KELTO_SKIP_WITHOUT_GIT();
    TempDir tmp;
    const auto repo = tmp.mkdir("repo");
    testing::git(repo, "init -q");
    tmp.write("repo/.gitignore", "*.log\n!keep.log\nsecret/\n");
    tmp.write("repo/.ignore", "*.tmp\n!important.log\n!child.log\n");
    tmp.write("repo/.git/info/exclude", "excluded.txt\n");
    // This conflicts with the root .ignore on purpose: child.log is ignored by the deeper
    // .gitignore but re-included by the shallower .ignore. It must be walked, which shows that the
    // kind of file is weighed before its depth.
    tmp.write("repo/sub/.gitignore", "!deep.log\nchild.log\n");
    tmp.write("repo/sub/.ignore", "!wanted.tmp\n");
    for (const char* file : {"a.log", "keep.log", "important.log", "x.tmp", "excluded.txt", "secret/s.txt",
                             "sub/deep.log", "sub/other.log", "sub/child.log", "sub/wanted.tmp", "sub/other.tmp", ".env"})
        tmp.write(std::filesystem::path("repo") / file, "x");

    struct Case {
        const char* path;
        bool with_git_rules;
        bool without_git_rules;
    };
    const Case cases[] = {
        {"a.log", false, true},           // .gitignore
        {"keep.log", true, true},         // re-included by a later line
        {"important.log", true, true},    // .ignore re-includes over .gitignore
        {"x.tmp", false, false},          // .ignore rules always apply
        {"excluded.txt", false, true},    // info/exclude
        {"secret", false, true},          // a folder-only rule
        {"secret/s.txt", false, true},
        {"sub/deep.log", true, true},     // the deeper .gitignore wins
        {"sub/other.log", false, true},
        {"sub/child.log", true, true},    // any .ignore rule outranks any .gitignore rule
        {"sub/wanted.tmp", true, true},   // the deeper .ignore wins
        {"sub/other.tmp", false, false},
        {".env", true, true},             // hidden entries are walked
        {".gitignore", true, true},
    };
    WalkOptions no_git;
    // Turns off .gitignore and info/exclude together; the .ignore rules stay, so x.tmp is still
    // missing from this walk while a.log and excluded.txt appear.
    no_git.git_ignore = false;
    const auto with_git = walk(repo);
    const auto without_git = walk(repo, no_git);
    for (const Case& c : cases) {
        EXPECT_EQ(contains(with_git, c.path), c.with_git_rules) << c.path;
        EXPECT_EQ(contains(without_git, c.path), c.without_git_rules) << c.path;
    }
}

// The same kinds of rule in a folder without .git: *.log from .gitignore has no effect, *.tmp from
// .ignore still does.
TEST(DirectoryWalker, GitRulesOnlyInsideARepository) {
    TempDir tmp;
    tmp.write("plain/.gitignore", "*.log\n");
    tmp.write("plain/.ignore", "*.tmp\n");
    tmp.write("plain/a.log", "x");
    tmp.write("plain/a.tmp", "x");
    const auto paths = walk(tmp / "plain");
    EXPECT_TRUE(contains(paths, "a.log"));
    EXPECT_FALSE(contains(paths, "a.tmp"));
}

// The walk starts at repo/sub, yet rules from the repository root, its exclude file and the folder
// above the repository must all apply.
TEST(DirectoryWalker, RulesOfFoldersAboveTheRoot) {
    KELTO_SKIP_WITHOUT_GIT();
    TempDir tmp;
    const auto repo = tmp.mkdir("repo");
    testing::git(repo, "init -q");
    // The anchored rule is relative to repo, not to the walk's root: the file has to be matched as
    // sub/anchored.txt, because the bare name anchored.txt would not match and the file would be
    // yielded.
    tmp.write("repo/.gitignore", "*.log\n/sub/anchored.txt\n");
    tmp.write("repo/.git/info/exclude", "/sub/excluded.txt\n");
    tmp.write(".ignore", "*.tmp\n");
    for (const char* file : {"a.log", "anchored.txt", "excluded.txt", "a.tmp", "kept.txt"})
        tmp.write(std::filesystem::path("repo/sub") / file, "x");
    const auto paths = walk(repo / "sub");
    EXPECT_EQ(paths, std::vector<std::string>{"kept.txt"});
}

// In a linked worktree .git is a file that points into the main repository, and info/exclude lives
// in the main repository's .git folder. The walker has to follow that pointer to find the rule for
// excluded.txt.
TEST(DirectoryWalker, LinkedWorktreeUsesTheRepositoryExcludeFile) {
    KELTO_SKIP_WITHOUT_GIT();
    TempDir tmp;
    const auto repo = tmp.mkdir("repo");
    testing::git(repo, "init -q");
    // A worktree is checked out from a commit, so the new repository gets an empty one first.
    testing::git(repo, "commit -q --allow-empty -m init");
    testing::git(repo, "worktree add -q ../linked");
    tmp.write("repo/.git/info/exclude", "excluded.txt\n");
    tmp.write("linked/.gitignore", "*.o\n");
    for (const char* file : {"a.o", "excluded.txt", "kept.c"}) tmp.write(std::filesystem::path("linked") / file, "x");
    const auto paths = walk(tmp / "linked");
    EXPECT_TRUE(contains(paths, "kept.c"));
    EXPECT_FALSE(contains(paths, "a.o"));
    EXPECT_FALSE(contains(paths, "excluded.txt"));
}

// The outer *.gen rule hides top.gen but must stop at inner, which has a .git of its own;
// otherwise inner/code.gen would vanish as well.
TEST(DirectoryWalker, NestedRepositoryStartsItsOwnRules) {
    KELTO_SKIP_WITHOUT_GIT();
    TempDir tmp;
    const auto outer = tmp.mkdir("outer");
    testing::git(outer, "init -q");
    tmp.write("outer/.gitignore", "*.gen\n");
    const auto inner = tmp.mkdir("outer/inner");
    testing::git(inner, "init -q");
    tmp.write("outer/inner/code.gen", "x");
    tmp.write("outer/top.gen", "x");
    const auto paths = walk(outer);
    EXPECT_TRUE(contains(paths, "inner/code.gen"));
    EXPECT_FALSE(contains(paths, "top.gen"));
}

TEST(DirectoryWalker, DepthFirstLinksNotFollowedAndFilterPrunes) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir tmp;
    for (const char* file : {"a/1", "a/b/2", "a/b/c/3", "d/4", "skip/5", "top"}) tmp.write(file, "x");
    std::filesystem::create_directory_symlink(tmp / "a", tmp / "dir_link");
    std::filesystem::create_symlink(tmp / "top", tmp / "file_link");

    WalkOptions options;
    // Rejecting a folder also drops what lies below it: neither skip nor skip/5 is in the expected
    // set.
    options.entry_filter = [](const WalkEntry& entry) { return entry.name != "skip"; };
    DirectoryWalker walker(tmp.path(), std::move(options));
    std::vector<std::string> paths;
    std::vector<EntryType> types;
    while (const WalkEntry* entry = walker.next()) {
        paths.emplace_back(entry->path.substr(walker.relative_offset()));
        types.push_back(entry->type);
        EXPECT_EQ(std::string(entry->path), (tmp.path() / paths.back()).string());
    }
    const std::set<std::string> expected = {"a", "a/1", "a/b", "a/b/2", "a/b/c", "a/b/c/3", "d", "d/4",
                                            "top", "dir_link", "file_link"};
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);
    // The set comparison hides duplicates, so equal sizes prove that no path was yielded twice.
    EXPECT_EQ(paths.size(), expected.size());
    // Everything below a folder comes right after the folder.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (types[i] != EntryType::Directory) continue;
        // Moves end past the run of entries below folder i; a descendant found after that run
        // fails. For a, a/1, a/b, a/b/2, d the run of a ends at index 4. The added slash keeps a
        // sibling such as ab from counting as inside a.
        std::size_t end = i + 1;
        while (end < paths.size() && paths[end].starts_with(paths[i] + "/")) ++end;
        for (std::size_t j = end; j < paths.size(); ++j) EXPECT_FALSE(paths[j].starts_with(paths[i] + "/"));
    }
    // The link to a folder is reported as a link, and the expected set has no dir_link/1, so it
    // was not entered.
    const auto link = std::find(paths.begin(), paths.end(), "dir_link") - paths.begin();
    EXPECT_EQ(types[static_cast<std::size_t>(link)], EntryType::Symlink);
}

// Folders listed ahead on other threads change nothing: the same entries in the same order, the
// ignore rules and the filter applied as in a walk that lists each folder as it enters it.
TEST(DirectoryWalker, ListingAheadGivesTheSequentialWalk) {
    KELTO_SKIP_WITHOUT_GIT();
    TempDir tmp;
    testing::git(tmp.mkdir("repo"), "init -q");
    tmp.write("repo/.gitignore", "*.log\nignored/\n");
    // Re-includes keep.log over the .gitignore rule *.log, so the threaded walks also have to get
    // the precedence right.
    tmp.write("repo/.ignore", "!keep.log\n");
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 6; ++b)
            for (const char* name : {"x.txt", "y.log", "keep.log", "ignored/z.txt", "skip/w.txt", "deep/er/v.txt"})
                tmp.write("repo/d" + std::to_string(a) + "/e" + std::to_string(b) + "/" + name, "x");
    const auto options = [](std::size_t threads) {
        WalkOptions options;
        options.entry_filter = [](const WalkEntry& entry) { return entry.name != "skip"; };
        options.listing_threads = threads;
        return options;
    };
    const auto sequential = walk(tmp / "repo", options(0));
    // Checks the reference walk itself first, since equal lists would prove little if all walks
    // were wrong in the same way.
    EXPECT_TRUE(contains(sequential, "d11/e5/keep.log") && contains(sequential, "d11/e5/deep/er/v.txt"));
    EXPECT_FALSE(contains(sequential, "d0/e0/y.log") || contains(sequential, "d0/e0/ignored") || contains(sequential, "d0/e0/skip"));
    for (std::size_t threads : {1u, 4u}) EXPECT_EQ(walk(tmp / "repo", options(threads)), sequential) << threads;
}

// A root that doesn't exist ends the walk at once with no entries, rather than with an exception.
TEST(DirectoryWalker, MissingRootYieldsNothing) {
    TempDir tmp;
    EXPECT_TRUE(walk(tmp / "missing").empty());
}

}  // namespace
}  // namespace kelto

/*
 * Checks how repositories are found under given folders and how their states are gathered.
 * Discovery keeps a folder that is itself a repository, or else looks one level down, and returns
 * resolved paths without repeats. Inspection returns one status per path in input order, with a
 * placeholder for a repository that git cannot read.
 */
#include "kelto-git/discovery.hpp"

#include "kelto-git/tests/git_fixture.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::TempDir;

using Paths = std::vector<fs::path>;

// The entries of a folder in the order the file system lists them.
Paths listing_order(const fs::path& folder, const Paths& wanted) {
    // Directory order differs between file systems, so the expected list is built by walking the
    // folder. Names pick the entries, and canonical paths match the form discovery returns.
    Paths ordered;
    for (const auto& entry : fs::directory_iterator(folder)) {
        for (const auto& w : wanted) {
            if (entry.path().filename() == w.filename()) ordered.push_back(fs::canonical(w));
        }
    }
    return ordered;
}

class Discovery : public ::testing::Test {
protected:
    void SetUp() override { KELTO_SKIP_WITHOUT_GIT(); }
    TempDir dir;
    fs::path root() const { return fs::canonical(dir.path()); }
};

TEST_F(Discovery, AFolderThatIsARepositoryHidesTheRepositoriesInside) {
    GitRepo outer(dir / "ws");
    GitRepo inner(dir / "ws" / "sub");
    EXPECT_EQ(discover_repos({dir / "ws"}), (Paths{root() / "ws"}));
}

TEST_F(Discovery, DirectSubfoldersWithAGitFolderOrFileInListingOrder) {
    GitRepo a(dir / "ws" / "a");
    dir.mkdir("ws/b");
    // The target of this gitdir line is never created: a .git entry of either kind is enough to be
    // found.
    dir.write("ws/c/.git", "gitdir: ../../elsewhere\n");
    dir.write("ws/file.txt", "x");
    GitRepo deep(dir / "ws" / "b" / "deep");  // two levels down: not found
    EXPECT_EQ(discover_repos({dir / "ws"}), listing_order(dir / "ws", {dir / "ws" / "a", dir / "ws" / "c"}));
}

TEST_F(Discovery, EachRepositoryOnceAtItsFirstPositionUnderItsResolvedPath) {
    GitRepo a(dir / "ws" / "a");
    GitRepo b(dir / "other" / "b");
    fs::create_directory_symlink(dir / "other" / "b", dir / "ws" / "link-to-b");
    // The link inside ws resolves to b, which is already in the list, and the last two inputs
    // repeat earlier finds, so four inputs give two results.
    const Paths found = discover_repos({dir / "other" / "b", dir / "ws", dir / "ws" / "a", dir / "other" / "b"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], root() / "other" / "b");
    EXPECT_EQ(found[1], root() / "ws" / "a");
}

TEST_F(Discovery, MissingFoldersFilesAndNothingGiveNothing) {
    dir.write("file.txt", "x");
    fs::create_directory_symlink(dir / "gone", dir / "dangling");
    EXPECT_TRUE(discover_repos({dir / "missing", dir / "file.txt", dir / "dangling"}).empty());
    EXPECT_TRUE(discover_repos({}).empty());
    EXPECT_TRUE(inspect_repos({}).empty());
}

TEST_F(Discovery, ParallelInspectionKeepsOrderAndIsolatesABrokenRepository) {
    GitRepo first(dir / "first");
    first.write("f", "1");
    first.commit_all("one");
    dir.mkdir("broken");
    GitRepo last(dir / "last");
    last.write("new", "x");

    ::testing::internal::CaptureStderr();
    // The middle folder exists but is no repository, so its failure must not disturb the result on
    // either side.
    const auto statuses = inspect_repos({dir / "first", dir / "broken", dir / "last"});
    const std::string logged = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].branch, "main");
    EXPECT_EQ(statuses[0].commits.size(), 1u);
    EXPECT_EQ(statuses[1].name, "broken");
    // The path comes back as it was passed in, not resolved.
    EXPECT_EQ(statuses[1].path, dir / "broken");
    EXPECT_EQ(statuses[1].branch, "error");
    EXPECT_TRUE(statuses[1].unstaged.empty() && statuses[1].commits.empty() && statuses[1].unstaged_count == 0);
    EXPECT_EQ(statuses[2].name, "last");
    // This repository has no commit yet, and its one untracked file counts as unstaged.
    EXPECT_EQ(statuses[2].unstaged_count, 1u);
    const std::string prefix = "[kelto-git] failed to inspect " + (dir / "broken").string() + ": git [";
    EXPECT_TRUE(logged.starts_with(prefix)) << logged;
    EXPECT_TRUE(logged.ends_with("\n"));
    // One failure logs exactly one line.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
}

TEST_F(Discovery, PlaceholderNameFallsBackToRepo) {
    // A name that is not UTF-8 and a root path with no last part both fall back to "repo". A
    // trailing slash or "/." is ignored, so the folder's own name is still found.
    EXPECT_EQ(unreadable_repo_status(dir / "caf\xFF").name, "repo");
    EXPECT_EQ(unreadable_repo_status("/").name, "repo");
    EXPECT_EQ(unreadable_repo_status(dir / "ok").name, "ok");
    EXPECT_EQ(unreadable_repo_status(dir / "ok/").name, "ok");
    EXPECT_EQ(unreadable_repo_status(dir / "ok/.").name, "ok");
}

}  // namespace
}  // namespace kelto

#include "kelto-search/walk_order_search.hpp"

#include "kelto-search/file_index.hpp"
#include "kelto-platform/files.hpp"
#include "kelto-platform/tests/system_support.hpp"
#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stop_token>
#include <string>
#include <vector>

namespace kelto {
namespace {

using testing::TempDir;

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// "folder index:relative path:line" for each line found.
std::vector<std::string> found(const std::vector<WalkedLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(std::to_string(line.folder) + ":" + line.path.substr(line.relative_offset) + ":" +
                      std::to_string(line.hit.line));
    return out;
}

// A tree of many small folders, with ignore rules at several depths and inside a repository, so
// that any thread may list any folder and the walk order is easy to get wrong.
class WalkOrderSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        KELTO_SKIP_WITHOUT_GIT();
        testing::git(tmp.mkdir("work/repo"), "init -q");
        tmp.write("work/.ignore", "*.skip\n");
        tmp.write("work/repo/.gitignore", "*.log\nout/\n");
        tmp.write("work/repo/a/.gitignore", "!keep.log\n");
        tmp.write("work/repo/a/.ignore", "!wanted.skip\n");
        for (const char* file : {"repo/a/keep.log", "repo/a/x.log", "repo/a/wanted.skip", "repo/b.skip",
                                 "repo/out/o.txt", "repo/node_modules/m.js", "repo/.git/hooks/h.txt"})
            tmp.write(std::string("work/") + file, "hit\n");
        for (int i = 0; i < 240; ++i)
            tmp.write("work/repo/d" + std::to_string(i % 5) + "/e" + std::to_string(i % 3) + "/f" + std::to_string(i),
                      "hit one\nmiss\nhit two\n");
        tmp.write("other/z.txt", "hit\n");
        folders = {{"work", tmp / "work"}, {"gone", tmp / "gone"}, {"other", tmp / "other"}};
        // What one sequential walk finds: each file in walk order, every line with "hit".
        for (const auto& file : list_workspace_files(folders, false, unlimited)) {
            const std::string folder = file.root_name == "work" ? "0:" : "2:";
            const std::string lines = *read_file(file.path, 1 << 20);
            for (std::size_t at = 0, line = 1; at < lines.size(); at = lines.find('\n', at) + 1, ++line)
                if (lines.compare(at, 3, "hit") == 0) expected.push_back(folder + file.relative_path.generic_string() + ":" + std::to_string(line));
        }
    }

    TempDir tmp;
    std::vector<WorkspaceFolder> folders;
    std::vector<std::string> expected;
};

// The threads may take any task in any order; the lines are those of one sequential walk, for any
// number of threads, the caller's alone included.
TEST_F(WalkOrderSearchTest, LinesOfOneSequentialWalkForAnyNumberOfThreads) {
    ASSERT_EQ(expected.size(), 483u);  // 240 files of two lines, keep.log, wanted.skip and z.txt
    EXPECT_NE(std::find(expected.begin(), expected.end(), "0:repo/a/keep.log:1"), expected.end());
    for (std::size_t workers : {0u, 1u, 3u, 11u}) {
        EXPECT_EQ(found(search_in_walk_order(folders, "hit", true, false, unlimited, workers)), expected) << workers;
        for (std::size_t cap : {1u, 7u, 250u}) {
            EXPECT_EQ(found(search_in_walk_order(folders, "hit", true, false, cap, workers)),
                      std::vector<std::string>(expected.begin(), expected.begin() + static_cast<long>(cap)))
                << workers << " threads, " << cap << " lines";
        }
    }
}

// A stop requested before the walk leaves it with no lines, whoever is there to help.
TEST_F(WalkOrderSearchTest, AStopRequestEndsTheWalk) {
    std::stop_source stop;
    stop.request_stop();
    for (std::size_t workers : {0u, 3u})
        EXPECT_TRUE(search_in_walk_order(folders, "hit", true, false, unlimited, workers, stop.get_token()).empty()) << workers;
}

// Many searches one after another, the threads starting, running dry, sleeping, being woken and
// stopped in every order the scheduler makes: each one ends, with the same lines. (The search
// this replaced once slept for good when a wake-up was lost.)
TEST_F(WalkOrderSearchTest, RepeatedSearchesAllEndWithTheSameLines) {
    for (int run = 0; run < 60; ++run) {
        const std::size_t cap = run % 3 == 0 ? unlimited : static_cast<std::size_t>(run * 7 % 480 + 1);
        const auto lines = found(search_in_walk_order(folders, "hit", true, false, cap, 1 + run % 12));
        ASSERT_EQ(lines, std::vector<std::string>(expected.begin(), expected.begin() + static_cast<long>(std::min(cap, expected.size()))))
            << "run " << run;
    }
}

// Folders whose sub-folders hold nothing the walk keeps: each sub-folder is done as soon as it is
// listed, and its parent, then it, can go right after. The threads that listed them must be done
// with them by then: a thread sanitizer sees a folder freed while the thread that listed it still
// reads it, which many searches make happen on almost every run.
TEST(WalkOrderSearch, FoldersWithNothingKeptBelowAreFreedOnlyOnceTheirThreadIsDone) {
    TempDir tmp;
    tmp.write("tree/.ignore", "*.skip\n");
    tmp.write("tree/hit.txt", "hit\n");
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 10; ++b) {
            const std::string sub = "tree/a" + std::to_string(a) + "/b" + std::to_string(b);
            if (b % 2 == 0) tmp.mkdir(sub);
            else tmp.write(sub + "/x.skip", "hit\n");
        }
    }
    const std::vector<WorkspaceFolder> folders = {{"tree", tmp / "tree"}};
    for (int run = 0; run < 50; ++run)
        ASSERT_EQ(found(search_in_walk_order(folders, "hit", true, false, unlimited, 1 + run % 8)), std::vector<std::string>{"0:hit.txt:1"})
            << "run " << run;
}

}  // namespace
}  // namespace kelto

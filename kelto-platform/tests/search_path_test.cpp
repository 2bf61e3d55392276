/*
 * Checks how a search path is split into folders and how a file is found along them. Splitting has
 * a table for each platform: Windows separates with semicolons and takes quotes away, while POSIX
 * separates with colons and keeps quotes as part of the name. The lookup changes PATH for the
 * whole process, so it runs in a fixture.
 */
#include "kelto-platform/search_path.hpp"

#include "kelto-platform/paths.hpp"
#include "kelto-platform/tests/env.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {
namespace fs = std::filesystem;

struct SplitCase {
    const char* search_path;
    std::vector<fs::path> folders;
};

TEST(SearchPath, SplitsIntoFoldersInOrder) {
#ifdef _WIN32
    // Quotes shield a semicolon and may stand in the middle of a folder's name. Between two
    // semicolons lies an empty folder, which is kept.
    const SplitCase cases[] = {
        {R"("C:\Program Files\PowerShell\7";C:\windows\system32)", {R"(C:\Program Files\PowerShell\7)", R"(C:\windows\system32)"}},
        {R"(a;"b;c";;d)", {"a", "b;c", "", "d"}},
        {R"(C:\x" y"\z)", {R"(C:\x y\z)"}},
        {"", {""}},
    };
#else
    const SplitCase cases[] = {
        {"/a:/b::/c", {"/a", "/b", "", "/c"}},
        {"/with \"quotes\":/b", {"/with \"quotes\"", "/b"}},
        {"", {""}},
    };
#endif
    for (const SplitCase& c : cases) EXPECT_EQ(split_search_path(c.search_path), c.folders) << c.search_path;
}

// Saves "PATH" and puts it back when the test ends.
class SearchPathLookup : public ::testing::Test {
protected:
    void TearDown() override {
        if (saved_.empty()) testing::unset_env("PATH");
        else testing::set_env("PATH", saved_.c_str());
    }
    testing::TempDir dir_;

private:
    // Read while the fixture is constructed, before the test body changes PATH.
    std::string saved_ = search_path_variable();
};

TEST_F(SearchPathLookup, FindsTheFirstFileAndSkipsFoldersOfThatName) {
    const fs::path spaced = dir_.mkdir("Power Shell 7");
    const fs::path later = dir_.mkdir("later");
    // A folder with the name of the wanted file, in the place searched first: a lookup that only
    // asked whether the path exists would stop here.
    dir_.mkdir("Power Shell 7/tool.exe/");
    dir_.write("later/tool.exe", "x");
#ifdef _WIN32
    // Quoted as Windows' installers write it.
    const std::string search_path = "\"" + path_to_utf8(spaced) + "\";" + path_to_utf8(later);
#else
    const std::string search_path = path_to_utf8(spaced) + ":" + path_to_utf8(later);
#endif
    testing::set_env("PATH", search_path.c_str());
    EXPECT_EQ(find_on_search_path("tool.exe"), later / "tool.exe");
    dir_.write("Power Shell 7/other.exe", "x");
    EXPECT_EQ(find_on_search_path("other.exe"), spaced / "other.exe");
    EXPECT_EQ(find_on_search_path("missing.exe"), std::nullopt);
    testing::unset_env("PATH");
    EXPECT_EQ(find_on_search_path("tool.exe"), std::nullopt);
}

}  // namespace
}  // namespace kelto

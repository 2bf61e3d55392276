/*
 * Runs read_dir_entries on real temporary folders and is_ignored_dir_name on plain names. Most
 * listings are compared as whole lists, so a wrong order fails as surely as a wrong entry. The
 * flag passed to read_dir_entries says whether ignored folders are listed too. Each test that
 * touches the disk makes its own TempDir, so no state passes between them.
 */
#include "kelto-config/dir_listing.hpp"

#include "kelto-platform/paths.hpp"
#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-platform/tests/system_support.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::string> names_of(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

TEST(ReadDirEntries, PutsFoldersFirstAndOrdersNamesIgnoringAsciiCase) {
    TempDir dir;
    for (const char* folder : {"src", "Docs", "_build", "assets"}) dir.mkdir(folder);
    for (const char* file : {"README.md", "a.txt", "Main.c", "file", "file.txt", "file_2", "File10", "file9", "-x",
                             "9", "\xC3\xA9t\xC3\xA9", ".hidden"})
        dir.write(path_from_utf8(file), "");
    const auto entries = read_dir_entries(dir.path(), false).value();
    // The order is by byte after folding to lower case: `_` (0x5F) comes before `a` (0x61) but
    // after `9` (0x39), so `file9` precedes `file_2`. Digits are not read as numbers, which puts
    // `File10` before `file9`, and the lead byte 0xC3 sorts after ASCII.
    const std::vector<std::string> expected{
        "_build", "assets", "Docs", "src",                                      // folders
        "-x", ".hidden", "9", "a.txt", "file", "file.txt", "File10", "file9", "file_2", "Main.c", "README.md",
        "\xC3\xA9t\xC3\xA9"};
    EXPECT_EQ(names_of(entries), expected);
    EXPECT_EQ(entries[0].path, dir / "_build");
    EXPECT_TRUE(entries[0].is_dir);
    EXPECT_FALSE(entries[0].is_ignored);
}

// The ignore rule is for folders alone: a file named `out` is listed either way and never marked.
TEST(ReadDirEntries, HidesIgnoredFoldersOnlyWhenAsked) {
    TempDir dir;
    dir.mkdir("node_modules");
    dir.mkdir("Build");
    dir.write("NODE_MODULES.txt", "");
    dir.write("out", "");
    EXPECT_EQ(names_of(read_dir_entries(dir.path(), false).value()), (std::vector<std::string>{"NODE_MODULES.txt", "out"}));

    const auto all = read_dir_entries(dir.path(), true).value();
    const std::vector<DirEntry> expected{
        {"Build", dir / "Build", true, true},
        {"node_modules", dir / "node_modules", true, true},
        {"NODE_MODULES.txt", dir / "NODE_MODULES.txt", false, false},
        {"out", dir / "out", false, false},
    };
    EXPECT_EQ(all, expected);
}

// Links sort among the files even when they point to a folder, and `.git` and `dist` are therefore
// not hidden as ignored folders. A link with no target is listed as well, not reported as an
// error.
TEST(ReadDirEntries, ALinkIsNeverADirectory) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir dir;
    const auto target = dir.mkdir("real");
    fs::create_directory_symlink(target, dir / ".git");
    fs::create_directory_symlink(target, dir / "dist");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    const auto entries = read_dir_entries(dir.path(), false).value();
    const std::vector<DirEntry> expected{
        {"real", target, true, false},
        {".git", dir / ".git", false, false},
        {"dangling", dir / "dangling", false, false},
        {"dist", dir / "dist", false, false},
    };
    EXPECT_EQ(entries, expected);
}

#ifndef _WIN32  // names of any bytes are POSIX; Windows names are UTF-16 (dir_listing_windows_test.cpp)
// The byte 0xFF cannot occur in UTF-8, so the shown name holds U+FFFD (EF BF BD) in its place.
// Opening the file needs the untouched path, since the shown name no longer matches the one on
// disk.
TEST(ReadDirEntries, ShowsInvalidNamesWithReplacementButKeepsTheRealPath) {
    TempDir dir;
    const auto odd = dir.write("odd\xFF.txt", "x");
    const auto entries = read_dir_entries(dir.path(), false).value();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "odd\xEF\xBF\xBD.txt");
    EXPECT_EQ(entries[0].path, odd);
    EXPECT_EQ(testing::read_all(entries[0].path), "x");
}
#endif

TEST(ReadDirEntries, FailsForAFileOrAMissingFolder) {
    TempDir dir;
    // An empty folder succeeds with no entries, which keeps it distinct from the failures below.
    EXPECT_TRUE(read_dir_entries(dir.path(), false).value().empty());
    for (const auto& path : {dir.write("file", ""), dir / "missing"}) {
        const auto entries = read_dir_entries(path, false);
        ASSERT_FALSE(entries);
        EXPECT_EQ(entries.error().outermost(), "failed to read directory " + path.string());
    }
}

TEST(IgnoredDirNames, MatchWholeNamesIgnoringAsciiCase) {
    EXPECT_TRUE(is_ignored_dir_name("NODE_MODULES"));
    EXPECT_TRUE(is_ignored_dir_name(".Git"));
    EXPECT_FALSE(is_ignored_dir_name("_build"));
    EXPECT_FALSE(is_ignored_dir_name("builds"));
    // The name has U+00DC where `build` has its `u`; only ASCII letters are folded, and other
    // characters must match exactly.
    EXPECT_FALSE(is_ignored_dir_name("b\xC3\x9Cild"));
    for (const auto name : IGNORED_DIR_NAMES) EXPECT_TRUE(is_ignored_dir_name(name));
}

}  // namespace
}  // namespace kelto

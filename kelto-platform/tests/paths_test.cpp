/*
 * Pins down how paths are compared, hashed, displayed and resolved. Tables of cases drive the
 * comparison and last-name tests, and a failure prints the path it came from. Equal pairs are
 * hashed as well, because an unordered set finds a key only if equal keys hash alike. The link
 * test works on real folders and a link in a temporary folder.
 */
#include "kelto-platform/paths.hpp"

#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-platform/tests/system_support.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <utility>

namespace kelto {
namespace {

struct EqualityCase {
    const char* a;
    const char* b;
    bool equal;
};

TEST(PathEquality, ComparesComponentByComponent) {
    const EqualityCase cases[] = {
        {"C:\\src\\app", "C:/src/app", true},           // both separators
        {"C:\\src\\app", "c:\\src\\app", true},          // drive letter ignores case
        {"C:\\src\\app", "C:\\Src\\app", false},         // other letters do not
        {"C:\\src\\app\\", "C:\\src\\app", true},        // trailing separator
        {"C:\\src\\\\app", "C:\\src\\app", true},        // repeated separators
        {"/home/u/./app", "/home/u/app", true},          // inner "." ignored
        {"./app", "app", false},                         // a leading "." of a relative path counts
        {"/home/u/../app", "/home/app", false},          // ".." is a plain name
        {"/home/u/app", "home/u/app", false},            // rooted against relative
        {"/a/b", "/a/b/c", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        // Only equal pairs have their hashes compared: unequal paths are free to collide.
        if (c.equal) {
            EXPECT_EQ(PathHash{}(c.a), PathHash{}(c.b)) << c.a << " vs " << c.b;
        }
    }
}

TEST(PathEquality, ServesUnorderedSets) {
    // The first three spellings have the same components and collapse into one element; "/a/B"
    // differs in the case of a name, so two remain.
    std::unordered_set<std::filesystem::path, PathHash, PathEqual> set{"/a/b", "/a/b/", "/a//b", "/a/B"};
    EXPECT_EQ(set.size(), 2u);
}

#ifndef _WIN32  // names of any bytes are POSIX; on Windows an unpaired surrogate (windows_test.cpp)
TEST(PathDisplay, ReplacesInvalidBytes) {
    EXPECT_EQ(path_display("/tmp/caf\xC3\xA9"), "/tmp/caf\xC3\xA9");
    // The literals are split before "b" because a hex escape takes in every hex digit that follows
    // it. The lone byte FF is displayed as EF BF BD, which is U+FFFD in UTF-8.
    EXPECT_EQ(path_display("/tmp/a\xFF" "b"), "/tmp/a\xEF\xBF\xBD" "b");
    EXPECT_FALSE(path_is_unicode("/tmp/a\xFF"));
    EXPECT_EQ(file_name_display("/tmp/x/name.txt"), "name.txt");
}
#endif

TEST(LastName, SkipsTrailingSeparatorsAndDots) {
    const std::pair<const char*, const char*> cases[] = {
        {"/src/main.rs", "main.rs"}, {"src/main.rs/", "main.rs"}, {"src/main.rs/.", "main.rs"},
        {"main.rs", "main.rs"},      {"src/..", ""},              {"/", ""},
        {"", ""},                    {".", ""},                   {"a/../b", "b"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(last_name(path), name) << path;
}

TEST(CanonicalPath, ResolvesLinksOrLeavesThePathAlone) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    testing::TempDir dir;
    // Made canonical first, since the temporary folder may itself lie behind a link and the result
    // below is compared with this path.
    const auto real = std::filesystem::canonical(dir.mkdir("real"));
    std::filesystem::create_directory_symlink(real, dir / "link");
    EXPECT_EQ(canonical_or_unchanged(dir / "link" / "." / ".." / "link"), real);
    // "missing" does not exist, so nothing can be resolved and the path keeps its ".." instead of
    // being shortened to the folder.
    EXPECT_EQ(canonical_or_unchanged(dir / "missing" / ".."), dir / "missing" / "..");
}

}  // namespace
}  // namespace kelto

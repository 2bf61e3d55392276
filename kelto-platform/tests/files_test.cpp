#include "kelto-platform/files.hpp"

#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-platform/tests/system_support.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

TEST(WriteFileAtomically, ReplacesContentAndLeavesNoTemporary) {
    TempDir dir;
    const auto file = dir.write("a.txt", "old content");
    ASSERT_TRUE(write_file_atomically(file, "new"));
    EXPECT_EQ(testing::read_all(file), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteFileAtomically, ReplacesTheTargetOfALink) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir dir;
    const auto real = dir.write("real.toml", "old");
    fs::create_symlink("real.toml", dir / "link.toml");
    ASSERT_TRUE(write_file_atomically(dir / "link.toml", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.toml"));
    EXPECT_EQ(testing::read_all(real), "new");
}

TEST(WriteFileAtomically, FailureLeavesNothingBehind) {
    TempDir dir;
    EXPECT_FALSE(write_file_atomically(dir / "missing" / "a.txt", "new"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ReadFile, ReportsMissingFile) {
    TempDir dir;
    EXPECT_FALSE(read_file(dir / "missing"));
    EXPECT_EQ(read_file(dir.write("x", std::string("a\0b", 3))).value(), std::string("a\0b", 3));
}

}  // namespace
}  // namespace kelto

#include "kelto-platform/files.hpp"

#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-platform/tests/system_support.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "kelto-platform/tests/special_files.hpp"

#include <sys/stat.h>
#endif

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

TEST(ReadFile, ReportsMissingFileAndKeepsEveryByte) {
    TempDir dir;
    EXPECT_FALSE(read_file(dir / "missing", 100));
    EXPECT_EQ(read_file(dir.write("x", std::string("a\0b", 3)), 100).value(), std::string("a\0b", 3));
}

TEST(ReadFile, StopsOneBytePastTheLimit) {
    TempDir dir;
    const auto file = dir.write("f", "0123456789A");
    const auto over = read_regular_file(file, 10).value();
    EXPECT_TRUE(over.too_large);
    EXPECT_EQ(over.bytes, "0123456789");
    const auto exact = read_regular_file(file, 11).value();
    EXPECT_FALSE(exact.too_large);
    EXPECT_EQ(exact.bytes, "0123456789A");
    EXPECT_EQ(read_file(file, 10).error().outermost(), "file is larger than 10 bytes");
}

#ifndef _WIN32  // FIFOs and device files are POSIX
// A folder, a FIFO without a writer and an endless device: refused or cut off, never a throw,
// a hang or unbounded memory.
TEST(ReadFile, RefusesWhatIsNotARegularFileAndBoundsEndlessOnes) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    for (const char* name : {"folder", "fifo", "zero"}) {
        if (std::string_view(name) == "folder") dir.mkdir(name);
        const auto read = read_file(dir / name, 1024);
        ASSERT_FALSE(read) << name;
        EXPECT_EQ(read.error().outermost(), "not a regular file") << name;
    }
}
#endif

#ifndef _WIN32  // FIFOs and device files are POSIX
// Written directly or through a link, a node that is not a regular file is refused: it stays
// what it was, the link stays a link, and no temporary file is left.
void expect_write_refused(const TempDir& dir, const std::string& name) {
    const auto node = dir / name;
    const auto link = dir / (name + ".link");
    fs::create_symlink(name, link);
    const mode_t type = testing::node_type(node);
    for (const auto& written : {node, link}) {
        const Status status = write_file_atomically(written, "new");
        ASSERT_FALSE(status) << written;
        EXPECT_EQ(status.error().outermost(), "not a regular file") << written;
        EXPECT_EQ(testing::node_type(node), type) << written;
        EXPECT_TRUE(fs::is_symlink(link)) << written;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << name;
}

TEST(WriteFileAtomically, RefusesAFifoAndAFolder) {
    for (const char* name : {"fifo", "folder"}) {
        TempDir dir;
        if (std::string_view(name) == "fifo") ASSERT_TRUE(testing::make_fifo(dir / name));
        else dir.mkdir(name);
        expect_write_refused(dir, name);
    }
}

TEST(WriteFileAtomically, RefusesADeviceNode) {
    TempDir dir;
    if (!testing::make_null_device(dir / "device")) GTEST_SKIP() << "this test may not make a device node (not root)";
    expect_write_refused(dir, "device");
}
#endif

#ifndef _WIN32  // permission bits, links and in-place saves as POSIX has them
TEST(WriteFileAtomically, KeepsThePermissionBits) {
    TempDir dir;
    const auto file = dir.write("run.sh", "old");
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_all, fs::perm_options::replace);
    ASSERT_TRUE(write_file_atomically(file, "new"));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_all | fs::perms::group_all);
    EXPECT_EQ(testing::read_all(file), "new");
}
#endif

#ifndef _WIN32  // permission bits, links and in-place saves as POSIX has them
TEST(WriteFileAtomically, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    const auto file = dir.write("locked.txt", "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    const Status written = write_file_atomically(file, "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().outermost(), "Permission denied");
    EXPECT_EQ(testing::read_all(file), "old");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#endif

#ifndef _WIN32  // permission bits, links and in-place saves as POSIX has them
TEST(WriteFileAtomically, AFileWithSeveralLinksIsWrittenInPlace) {
    TempDir dir;
    const auto file = dir.write("a.txt", "old content");
    fs::create_hard_link(file, dir / "b.txt");
    ASSERT_TRUE(write_file_atomically(file, "new"));
    EXPECT_EQ(testing::read_all(dir / "b.txt"), "new");
    EXPECT_EQ(fs::hard_link_count(file), 2u);
}
#endif

#ifndef _WIN32  // permission bits, links and in-place saves as POSIX has them
// A name so long that no temporary name fits beside it stands for any folder that takes no new
// file while the file itself can be written.
TEST(WriteFileAtomically, WithoutRoomForATemporaryFileTheFileIsWrittenInPlace) {
    TempDir dir;
    const auto file = dir.write(std::string(250, 'n'), "old content");
    ASSERT_TRUE(write_file_atomically(file, "new"));
    EXPECT_EQ(testing::read_all(file), "new");
    EXPECT_FALSE(write_file_atomically(dir / std::string(252, 'm'), "new"));  // nothing to write in place
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#endif

}  // namespace
}  // namespace kelto

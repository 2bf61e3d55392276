// The folder listing with Windows' own names and links: UTF-16 names holding unpaired surrogates,
// and junctions.

#include "kelto-config/dir_listing.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace kelto {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// A name with an unpaired high surrogate between "a" and "b", which no UTF-8 can hold.
const std::wstring kLoneSurrogate = std::wstring(L"a") + wchar_t(0xD800) + L"b";

// Makes `link` a junction to the folder `target`, as "mklink /J" does; false where the system
// cannot (Wine has no reparse points).
bool make_junction(const fs::path& link, const fs::path& target) {
    fs::create_directory(link);
    const HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The mount-point form of REPARSE_DATA_BUFFER: the substitute name, then an empty print name.
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).native();
    const auto name_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    std::vector<char> buffer(16 + name_bytes + 2 * sizeof(wchar_t));
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const WORD fields[6] = {static_cast<WORD>(buffer.size() - 8), 0, 0, name_bytes, static_cast<WORD>(name_bytes + 2), 0};
    std::memcpy(buffer.data(), &tag, sizeof tag);
    std::memcpy(buffer.data() + 4, fields, sizeof fields);
    std::memcpy(buffer.data() + 16, substitute.c_str(), name_bytes);
    DWORD returned = 0;
    const BOOL made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    return made;
}

TEST(WindowsDirListing, ANameWithAnUnpairedSurrogateIsShownWithAReplacementAndStillOpens) {
    TempDir dir;
    const fs::path folder = dir / (L"odd " + kLoneSurrogate);
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec) GTEST_SKIP() << "this file system cannot hold unpaired surrogates (Wine keeps names as UTF-8)";
    std::ofstream(folder / kLoneSurrogate) << "x";

    const auto listed = read_dir_entries(dir.path(), false);
    ASSERT_TRUE(listed) << listed.error().full_text();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->at(0).name, "odd a\xEF\xBF\xBD" "b");
    EXPECT_EQ(listed->at(0).path, folder);
    EXPECT_TRUE(listed->at(0).is_dir);

    const auto inside = read_dir_entries(folder, false);
    ASSERT_TRUE(inside) << inside.error().full_text();
    ASSERT_EQ(inside->size(), 1u);
    EXPECT_EQ(inside->at(0).name, "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(testing::read_all(inside->at(0).path), "x");

    const auto missing = read_dir_entries(folder / L"gone", false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().outermost(), "failed to read directory " + path_display(folder / L"gone"));
}

TEST(WindowsDirListing, AJunctionIsNeverAFolder) {
    TempDir dir;
    const fs::path target = dir.mkdir("target");
    if (!make_junction(dir / "dist", target) || !make_junction(dir / "linked", target))
        GTEST_SKIP() << "this system cannot make junctions (Wine has no reparse points)";
    const std::vector<DirEntry> expected{
        {"target", target, true, false},
        {"dist", dir / "dist", false, false},  // never hidden as an ignored folder
        {"linked", dir / "linked", false, false},
    };
    EXPECT_EQ(read_dir_entries(dir.path(), false).value(), expected);
}

}  // namespace
}  // namespace kelto

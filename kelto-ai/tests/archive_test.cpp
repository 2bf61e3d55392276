/*
 * Builds real zip files on disk, runs extract_runtime_zip over them and checks which files reach
 * the runtime folder, the returned path, the error text and what becomes of the archive. The
 * fixture's extract() writes the archive and extracts it in one step, and written() then lists the
 * folder. File names differ by platform, so the tests put them together from kServer and
 * library(). The rule behind the archive checks is that an archive read to its end is deleted,
 * even when it held no server, while a refused or unreadable one is kept.
 */
#include "kelto-ai/archive.hpp"

#include "kelto-ai/tests/test_support.hpp"
#include "kelto-ai/tests/zip_maker.hpp"
#include "kelto-platform/utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace kelto {
namespace {

namespace fs = std::filesystem;
using namespace kelto::testing;

// The base of each test here: gtest makes a new object per test, so no test sees another's archive
// or runtime folder.
class Extraction : public ::testing::Test {
protected:
    // Writes the entries to the same archive path on each call, so an archive kept by an earlier
    // refusal is replaced. The result is passed on unchecked, which lets one helper serve the
    // success and the failure tests.
    Result<fs::path> extract(const std::vector<ZipEntry>& entries) {
        make_zip(archive, entries);
        return extract_runtime_zip(archive, dest);
    }
    // Lists the top level of the runtime folder, subfolders included, so an entry written with its
    // "build/bin" path would show up as an extra name "build". Sorted because directory iteration
    // has no fixed order.
    std::vector<std::string> written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dest)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay the first member: archive and dest are built from it, and members are initialised
    // in the order of declaration.
    TempDir dir;
    fs::path archive = dir / "llama-runtime.zip.part";
    fs::path dest = dir.mkdir("runtime");
};

#ifdef _WIN32
const std::string kServer = "llama-server.exe";
std::string library(std::string_view stem) { return std::string(stem) + ".dll"; }
#else
const std::string kServer = "llama-server";
// library("ggml") is "libggml.so" here and "ggml.dll" on Windows, so one test body covers both
// naming schemes.
std::string library(std::string_view stem) { return "lib" + std::string(stem) + ".so"; }
#endif

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char can hold. "libggml.so" becomes "LIBGGML.SO".
std::string uppercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(Extraction, FileNamesSelection) {
#ifdef _WIN32
    const std::vector<std::string_view> runtime = {"llama-server.exe", "LLAMA-SERVER.EXE", "ggml.dll", "ggml-vulkan.DLL"};
    // Near misses: the server without its extension, a suffix after the extension, the other
    // platform's library, and "dll" without a dot.
    const std::vector<std::string_view> other = {"llama-server", "llama-cli.exe", "readme.md", "llama-server.exe.sig",
                                                 "libggml.so", "ggml.dll.bak", "dll"};
#else
    // A version after ".so" still counts as a library, with one number (libllama.so.0) or several
    // (libmtmd.so.0.1.2).
    const std::vector<std::string_view> runtime = {"llama-server", "LLAMA-SERVER", "libggml.so", "libggml-vulkan.SO",
                                                   "libllama.so.0", "libmtmd.so.0.1.2"};
    // "x.so." has the dot of a version but no number after it, and "libx.so.bak" has a word there,
    // so neither is taken for a versioned library.
    const std::vector<std::string_view> other = {"llama-cli", "readme.md", "license", "llama-server.sig", "llama-server.exe",
                                                 "libx.so.bak", "x.so.", "ggml.dll", "so"};
#endif
    // Names are lowercased before the call, as the test leaves ignoring case to the caller; the
    // names of the second list are in lower case already.
    for (std::string_view name : runtime) EXPECT_TRUE(is_runtime_file(ascii_lowercase(name))) << name;
    for (std::string_view name : other) EXPECT_FALSE(is_runtime_file(name)) << name;
}

// Mixes wanted files, unwanted files and folders, compressed and stored, in one archive. The entry
// library("x") + "/" has a library's name but is a folder, so it must not appear in the output.
TEST_F(Extraction, ServerAndLibrariesAreWrittenFlat) {
    const std::string upper_library = uppercase(library("ggml-vulkan"));
    const auto server = extract({
        {.name = "build/bin/" + kServer, .content = "SERVER"},
        {.name = "build/bin/" + upper_library, .content = "VK", .deflate = false},
        {.name = "build/bin/" + library("llama"), .content = "LL"},
        {.name = "build/bin/llama-cli", .content = "cli"},
        {.name = "README.md", .content = "readme"},
        {.name = "LICENSE", .content = "license"},
        {.name = "build/bin/" + kServer + ".sig", .content = "sig"},
        {.name = "bin/"},
        {.name = library("x") + "/"},
    });
    ASSERT_TRUE(server) << server.error().outermost();
    // The "build/bin/" part of the entry name is gone: the server lies directly in the runtime
    // folder.
    EXPECT_EQ(*server, dest / kServer);
    // The upper-case library is expected in the archive's own spelling: case is ignored for
    // choosing a file, not changed when writing it.
    std::vector<std::string> expected = {upper_library, library("llama"), kServer};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(read_all(dest / kServer), "SERVER");
    EXPECT_EQ(read_all(dest / upper_library), "VK");
#ifndef _WIN32
    // Without the owner's execute bit the extracted server could not be started on a POSIX system.
    EXPECT_TRUE((fs::status(dest / kServer).permissions() & fs::perms::owner_exec) != fs::perms::none);
#endif
    EXPECT_FALSE(fs::exists(archive));
}

// Entries from different folders can end up under one flat name: a/ and b/ both hold the ggml
// library, and the later entry overwrites the earlier.
TEST_F(Extraction, UpperCaseServerCountsAndTheLastOneWins) {
    const std::string upper_server = uppercase(kServer);
    const auto server = extract({{.name = "a/" + upper_server, .content = "upper"},
                                 {.name = "a/" + library("ggml"), .content = "first"},
                                 {.name = "b/" + library("ggml"), .content = "second"}});
    ASSERT_TRUE(server);
    // The returned path carries the name as written, so a caller can start the server on a file
    // system that tells upper from lower case.
    EXPECT_EQ(server->filename(), upper_server);
    EXPECT_EQ(read_all(dest / library("ggml")), "second");
}

// An update extracts over an earlier installation, so a server already in the folder must not
// block the new one.
TEST_F(Extraction, AnExistingServerIsReplaced) {
    dir.write("runtime/" + kServer, "old");
    ASSERT_TRUE(extract({{.name = kServer, .content = "new"}}));
    EXPECT_EQ(read_all(dest / kServer), "new");
}

// A missing server is noticed only after the last entry. By then the library is written and stays,
// and the archive is deleted as after a success.
TEST_F(Extraction, LibrariesButNoServer) {
    const auto server = extract({{.name = library("ggml"), .content = "x"}});
    ASSERT_FALSE(server);
    EXPECT_EQ(server.error().outermost(), kServer + " was not found inside archive");
    EXPECT_EQ(written(), std::vector<std::string>{library("ggml")});
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(Extraction, EmptyArchive) {
    const auto server = extract({});
    // libzip writes no file for an archive without entries; an empty zip is its end record alone.
    if (!fs::exists(archive)) {
        // Four signature bytes and 18 zero bytes make the 22 bytes of an end record that counts no
        // entries and has no comment.
        dir.write("llama-runtime.zip.part", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        const auto again = extract_runtime_zip(archive, dest);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().outermost(), kServer + " was not found inside archive");
    } else {
        EXPECT_EQ(server.error().outermost(), kServer + " was not found inside archive");
    }
    EXPECT_FALSE(fs::exists(archive));
}

// One bad entry ends the extraction, even if its file would not have been written:
// "a/../../README" and "notes.txt" are no runtime files, yet both are refused.
TEST_F(Extraction, UnsafeEntriesRefuseTheWholeArchive) {
    struct Case {
        ZipEntry entry;
        std::string error;
    };
    // The same names are refused on each platform. A backslash separates components like a slash,
    // trailing dots and spaces do not hide a name ("... " counts as ".."), and a device name is
    // recognised in either case, as a folder, or with an extension ("bin/Com1 .so"). A drive
    // prefix at the very start is reported as an absolute name, further on as a ":" in a name.
    const Case cases[] = {
        {{.name = "../evil.so", .content = "x"}, "refused archive entry ../evil.so: a \"..\" component"},
        {{.name = "..\\..\\evil.so", .content = "x"}, "refused archive entry ..\\..\\evil.so: a \"..\" component"},
        {{.name = "a/../../README", .content = "x"}, "refused archive entry a/../../README: a \"..\" component"},
        {{.name = "/etc/libevil.so", .content = "x"}, "refused archive entry /etc/libevil.so: an absolute name"},
        {{.name = "C:\\evil.so", .content = "x"}, "refused archive entry C:\\evil.so: an absolute name"},
        {{.name = "C:evil.so", .content = "x"}, "refused archive entry C:evil.so: an absolute name"},
        {{.name = "\\\\server\\share\\evil.so", .content = "x"}, "refused archive entry \\\\server\\share\\evil.so: an absolute name"},
        // Joined to the runtime folder on Windows, "C:evil.so" would replace it by drive C's current folder.
        {{.name = "bin/C:evil.so", .content = "x"}, "refused archive entry bin/C:evil.so: a \":\" in a name"},
        {{.name = "libggml.so:stream", .content = "x"}, "refused archive entry libggml.so:stream: a \":\" in a name"},
        {{.name = "bin/... /evil.so", .content = "x"}, "refused archive entry bin/... /evil.so: a \"..\" component"},
        {{.name = "bin/nul.so", .content = "x"}, "refused archive entry bin/nul.so: a reserved device name"},
        {{.name = "CON/libggml.so", .content = "x"}, "refused archive entry CON/libggml.so: a reserved device name"},
        {{.name = "bin/Com1 .so", .content = "x"}, "refused archive entry bin/Com1 .so: a reserved device name"},
        {{.name = "lpt9", .content = "x"}, "refused archive entry lpt9: a reserved device name"},
        {{.name = "COM0.so", .content = "x"}, "refused archive entry COM0.so: a reserved device name"},
        {{.name = "bin/lpt\xC2\xB3.so", .content = "x"}, "refused archive entry bin/lpt\xC2\xB3.so: a reserved device name"},
        {{.name = "bin/libggml.so", .content = "/etc/passwd", .symlink = true}, "refused archive entry bin/libggml.so: a link"},
        {{.name = "notes.txt", .content = "secret", .deflate = false, .encrypted_flag = true}, "refused archive entry notes.txt: encrypted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.name);
        // The server written by the previous case would otherwise still be there and satisfy the
        // check of written().
        fs::remove_all(dest);
        fs::create_directories(dest);
        // The bad entry stands between two good ones. The server before it is written and the
        // library after it is not, which shows that extraction stops at the refusal.
        const auto server = extract({{.name = kServer, .content = "S"}, c.entry, {.name = library("z"), .content = "z"}});
        ASSERT_FALSE(server);
        EXPECT_EQ(server.error().outermost(), c.error);
        EXPECT_TRUE(fs::exists(archive));  // kept for the next attempt to overwrite
        EXPECT_EQ(written(), std::vector<std::string>{kServer});  // what came before stays
        // The parent of the runtime folder is where "../evil.so" would land if its name were
        // followed.
        EXPECT_FALSE(fs::exists(dir / "evil.so"));
    }
}

// README.md would not be written anyway, but an entry that cannot be read still fails the run, and
// the archive is kept.
TEST_F(Extraction, AnUnsupportedMethodFailsAtThatEntryWhateverItsName) {
    const auto server = extract({{.name = kServer, .content = "S"},
                                 {.name = "README.md", .content = "readme", .deflate = false, .unsupported_method = true}});
    ASSERT_FALSE(server);
    // The first letter is left out of the search so that the check holds for either capitalisation
    // of the message.
    EXPECT_NE(server.error().outermost().find("ompression method not supported"), std::string::npos) << server.error().outermost();
    EXPECT_TRUE(fs::exists(archive));
}

// Both failures come from opening the archive. A file that is no zip stays on disk, and a missing
// one gives the system's own message as the outermost error.
TEST_F(Extraction, ACorruptOrMissingArchive) {
    dir.write("llama-runtime.zip.part", "this is not a zip archive at all, not even close to one");
    const auto corrupt = extract_runtime_zip(archive, dest);
    ASSERT_FALSE(corrupt);
    EXPECT_TRUE(fs::exists(archive));
    const auto missing = extract_runtime_zip(dir / "none.zip", dest);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().outermost(), "No such file or directory");
}

TEST_F(Extraction, DamagedEntryDataFails) {
    make_zip(archive, {{.name = kServer, .content = std::string(5000, 'a') + "tail"}});
    auto bytes = read_all(archive);
    // The first match of the name is in the entry's local header, which stands directly before its
    // data, so ten bytes past the name lies in the compressed stream.
    const auto at = bytes.find(kServer) + kServer.size() + 10;  // inside the compressed data
    // XOR with a non-zero value always changes the byte, so the damage cannot be a no-op whatever
    // the compressor wrote there.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    bytes[at + 1] = static_cast<char>(bytes[at + 1] ^ 0x55);
    // The temporary stream is closed at the end of this statement, so the damaged bytes are on
    // disk before the extraction opens the file.
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(extract_runtime_zip(archive, dest));
    EXPECT_TRUE(fs::exists(archive));
}

}  // namespace
}  // namespace kelto

#include "kelto-ai/archive.hpp"

#include "kelto-ai/tests/test_support.hpp"
#include "kelto-ai/tests/zip_maker.hpp"
#include "kelto-platform/utf8.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

namespace fs = std::filesystem;
using namespace kelto::testing;

class Extraction : public ::testing::Test {
protected:
    Result<fs::path> extract(const std::vector<ZipEntry>& entries) {
        make_zip(archive, entries);
        return extract_runtime_zip(archive, dest);
    }
    std::vector<std::string> written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dest)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    fs::path archive = dir / "llama-runtime.zip.part";
    fs::path dest = dir.mkdir("runtime");
};

TEST_F(Extraction, FileNamesSelection) {
    for (std::string_view name : {"llama-server", "LLAMA-SERVER", "libggml.so", "libggml-vulkan.SO", "libllama.so.0", "libmtmd.so.0.1.2"})
        EXPECT_TRUE(is_runtime_file(ascii_lowercase(name))) << name;
    for (std::string_view name : {"llama-cli", "readme.md", "license", "llama-server.sig", "llama-server.exe", "libx.so.bak", "x.so.",
                                  "ggml.dll", "so"})
        EXPECT_FALSE(is_runtime_file(name)) << name;
}

TEST_F(Extraction, ServerAndLibrariesAreWrittenFlat) {
    const auto server = extract({
        {.name = "build/bin/llama-server", .content = "SERVER"},
        {.name = "build/bin/libggml-vulkan.SO", .content = "VK", .deflate = false},
        {.name = "build/bin/libllama.so.0", .content = "LL"},
        {.name = "build/bin/llama-cli", .content = "cli"},
        {.name = "README.md", .content = "readme"},
        {.name = "LICENSE", .content = "license"},
        {.name = "build/bin/llama-server.sig", .content = "sig"},
        {.name = "bin/"},
        {.name = "x.so/"},
    });
    ASSERT_TRUE(server) << server.error().outermost();
    EXPECT_EQ(*server, dest / "llama-server");
    EXPECT_EQ(written(), (std::vector<std::string>{"libggml-vulkan.SO", "libllama.so.0", "llama-server"}));
    EXPECT_EQ(read_all(dest / "llama-server"), "SERVER");
    EXPECT_EQ(read_all(dest / "libggml-vulkan.SO"), "VK");
    EXPECT_TRUE((fs::status(dest / "llama-server").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(Extraction, UpperCaseServerCountsAndTheLastOneWins) {
    const auto server = extract({{.name = "a/LLAMA-SERVER", .content = "upper"},
                                 {.name = "a/libggml.so", .content = "first"},
                                 {.name = "b/libggml.so", .content = "second"}});
    ASSERT_TRUE(server);
    EXPECT_EQ(*server, dest / "LLAMA-SERVER");
    EXPECT_EQ(read_all(dest / "libggml.so"), "second");
}

TEST_F(Extraction, AnExistingServerIsReplaced) {
    dir.write("runtime/llama-server", "old");
    ASSERT_TRUE(extract({{.name = "llama-server", .content = "new"}}));
    EXPECT_EQ(read_all(dest / "llama-server"), "new");
}

TEST_F(Extraction, LibrariesButNoServer) {
    const auto server = extract({{.name = "libggml.so", .content = "x"}});
    ASSERT_FALSE(server);
    EXPECT_EQ(server.error().outermost(), "llama-server was not found inside archive");
    EXPECT_EQ(written(), std::vector<std::string>{"libggml.so"});
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(Extraction, EmptyArchive) {
    const auto server = extract({});
    // libzip writes no file for an archive without entries; an empty zip is its end record alone.
    if (!fs::exists(archive)) {
        dir.write("llama-runtime.zip.part", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        const auto again = extract_runtime_zip(archive, dest);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().outermost(), "llama-server was not found inside archive");
    } else {
        EXPECT_EQ(server.error().outermost(), "llama-server was not found inside archive");
    }
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(Extraction, UnsafeEntriesRefuseTheWholeArchive) {
    struct Case {
        ZipEntry entry;
        std::string error;
    };
    const Case cases[] = {
        {{.name = "../evil.so", .content = "x"}, "refused archive entry ../evil.so: a \"..\" component"},
        {{.name = "..\\..\\evil.so", .content = "x"}, "refused archive entry ..\\..\\evil.so: a \"..\" component"},
        {{.name = "a/../../README", .content = "x"}, "refused archive entry a/../../README: a \"..\" component"},
        {{.name = "/etc/libevil.so", .content = "x"}, "refused archive entry /etc/libevil.so: an absolute name"},
        {{.name = "C:\\evil.so", .content = "x"}, "refused archive entry C:\\evil.so: an absolute name"},
        {{.name = "bin/libggml.so", .content = "/etc/passwd", .symlink = true}, "refused archive entry bin/libggml.so: a link"},
        {{.name = "notes.txt", .content = "secret", .deflate = false, .encrypted_flag = true}, "refused archive entry notes.txt: encrypted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.name);
        fs::remove_all(dest);
        fs::create_directories(dest);
        const auto server = extract({{.name = "llama-server", .content = "S"}, c.entry, {.name = "libz.so", .content = "z"}});
        ASSERT_FALSE(server);
        EXPECT_EQ(server.error().outermost(), c.error);
        EXPECT_TRUE(fs::exists(archive));  // kept for the next attempt to overwrite
        EXPECT_EQ(written(), std::vector<std::string>{"llama-server"});  // what came before stays
        EXPECT_FALSE(fs::exists(dir / "evil.so"));
    }
}

TEST_F(Extraction, AnUnsupportedMethodFailsAtThatEntryWhateverItsName) {
    const auto server = extract({{.name = "llama-server", .content = "S"},
                                 {.name = "README.md", .content = "readme", .deflate = false, .unsupported_method = true}});
    ASSERT_FALSE(server);
    EXPECT_NE(server.error().outermost().find("ompression method not supported"), std::string::npos) << server.error().outermost();
    EXPECT_TRUE(fs::exists(archive));
}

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
    make_zip(archive, {{.name = "llama-server", .content = std::string(5000, 'a') + "tail"}});
    auto bytes = read_all(archive);
    const auto at = bytes.find("llama-server") + 12 + 10;  // inside the compressed data
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    bytes[at + 1] = static_cast<char>(bytes[at + 1] ^ 0x55);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(extract_runtime_zip(archive, dest));
    EXPECT_TRUE(fs::exists(archive));
}

}  // namespace
}  // namespace kelto

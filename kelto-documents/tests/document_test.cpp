/*
 * Checks loading and saving through real files in a temporary folder. Tables of cases give the
 * bytes on disk, the text expected in memory and the bytes expected after a save; refusals are
 * compared by their outermost message, with the path filled in at run time. Later tests cover what
 * a save must leave alone: links, permission bits and read-only files. Those that need FIFOs,
 * permission bits or hard links are built only outside Windows.
 */
#include "kelto-documents/document.hpp"

#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-platform/tests/system_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelto {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// The byte lands at index `offset`: 8191 is the last place the binary check looks at, 8192 the
// first it does not.
std::string with_byte_at(std::size_t offset, char byte) { return std::string(offset, 'a') + byte + "z"; }

TEST(Document, LoadsAndSavesByteFixtures) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        bool crlf;
        std::string saved;  // what saving the loaded text unchanged writes
    };
    // A byte-order mark is ordinary text here: it stays in the loaded text and is written back.
    const std::string bom = "\xEF\xBB\xBF";
    // mixed.rs is the one case whose saved bytes differ from its input: the flag covers the whole
    // file, so its lone "\n" is saved as "\r\n". In cr-crlf.rs the first "\r" survives loading,
    // and the "\n" gets its own "\r" back on saving.
    const Case cases[] = {
        {"lf.rs", "a\nb\n", "a\nb\n", false, "a\nb\n"},
        {"crlf.rs", "a\r\nb\r\n", "a\nb\n", true, "a\r\nb\r\n"},
        {"mixed.rs", "a\r\nb\nc", "a\nb\nc", true, "a\r\nb\r\nc"},
        {"lone-cr.rs", "a\rb", "a\rb", false, "a\rb"},
        {"cr-crlf.rs", "x\r\r\ny", "x\r\ny", true, "x\r\r\ny"},
        {"bom.rs", bom + "hi\r\n", bom + "hi\n", true, bom + "hi\r\n"},
        {"empty.rs", "", "", false, ""},
        {"nul-late.rs", with_byte_at(8192, '\0'), with_byte_at(8192, '\0'), false, with_byte_at(8192, '\0')},
        {"limit.rs", std::string(kDocumentSizeLimit, 'a'), std::string(kDocumentSizeLimit, 'a'), false,
         std::string(kDocumentSizeLimit, 'a')},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto file = dir.write(c.name, c.bytes);
        const auto doc = load_document(file);
        ASSERT_TRUE(doc) << c.name << ": " << doc.error().full_text();
        EXPECT_EQ(doc->text, c.text) << c.name;
        EXPECT_EQ(doc->crlf, c.crlf) << c.name;
        EXPECT_EQ(doc->language, "rust") << c.name;
        ASSERT_TRUE(save_document(file, doc->text, doc->crlf)) << c.name;
        EXPECT_EQ(testing::read_all(file), c.saved) << c.name;
    }
}

TEST(Document, RefusesWhatIsNotAnEditableTextFile) {
    TempDir dir;
#ifndef _WIN32  // FIFOs and device files are POSIX
    const auto fifo = dir / "pipe.txt";
    // Mode 0600 lets the test's own user open the FIFO, so the refusal comes from its type and not
    // from its permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    struct Case {
        fs::path path;
        std::string outermost;
    };
    // The rows fail at different stages. A missing file fails when its size is asked and big.txt
    // by that size, before any read; a folder, a FIFO and a device pass that stage as size 0 and
    // are refused by read_regular_file.
    const Case cases[] = {
        {dir / "missing.txt", "failed to stat {}"},
        {dir.write("big.txt", std::string(kDocumentSizeLimit + 1, 'a')), "file {} exceeds 10 MB editor limit"},
        {dir.write("zero-byte.txt", with_byte_at(8191, '\0')), "file {} appears to be binary"},  // "nul" names a device on Windows
        {dir.write("latin1.txt", "caf\xE9 x"), "file {} is not valid UTF-8"},
        {dir.mkdir("folder"), "failed to read {}"},
#ifndef _WIN32
        {fifo, "failed to read {}"},  // must fail at once, not wait for a writer
        {"/dev/null", "failed to read {}"},
#endif
    };
    for (const auto& c : cases) {
        const auto doc = load_document(c.path);
        ASSERT_FALSE(doc) << c.path;
        EXPECT_EQ(doc.error().outermost(), fmt::format(fmt::runtime(c.outermost), c.path.string()));
    }
    // "caf" fills bytes 0 to 2; byte 3 is 0xE9, which opens a three-byte sequence that the space
    // after it breaks.
    EXPECT_EQ(load_document(dir / "latin1.txt").error().cause(), "invalid utf-8 sequence starting at byte 3");
}

TEST(Document, ShowsThePathAsGiven) {
    TempDir dir;
    dir.write("a.txt", "x");
    // fs::relative resolves "missing/.." itself, so what the message must repeat is a relative
    // path and not its absolute form.
    const fs::path relative = fs::relative(dir / "missing" / ".." / "nope.txt");
    EXPECT_EQ(load_document(relative).error().outermost(), "failed to stat " + relative.string());
}

TEST(Document, SavesTextAsTheFlagSays) {
    struct Case {
        std::string text;
        bool crlf;
        std::string bytes;
    };
    // With the flag off a "\r\n" in the text is folded; with it on a lone "\r" stays alone, since
    // it is no line break.
    const Case cases[] = {
        {"a\nb", false, "a\nb"},
        {"a\r\nb", false, "a\nb"},
        {"a\nb\n", true, "a\r\nb\r\n"},
        {"a\rb", true, "a\rb"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The cases share one file, so the last one, 3 bytes after 6, also shows that nothing of
        // the longer content remains.
        const auto file = dir / "out.txt";
        ASSERT_TRUE(save_document(file, c.text, c.crlf));
        EXPECT_EQ(testing::read_all(file), c.bytes) << c.text;
    }
}

TEST(Document, SaveReplacesTheTargetOfALinkAndReportsFailures) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir dir;
    const auto real = dir.write("real.txt", "old");
    // The link's target is relative to the link's own folder, not to the working directory.
    fs::create_symlink("real.txt", dir / "link.txt");
    ASSERT_TRUE(save_document(dir / "link.txt", "new", false));
    // Renaming a new file over the link would turn the link into a plain file and leave real.txt
    // with "old"; the two checks together rule that out.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(testing::read_all(real), "new");

    const auto missing = dir / "no-folder" / "a.txt";
    const auto saved = save_document(missing, "x", false);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().outermost(), "failed to write " + missing.string());
}

#ifndef _WIN32  // permission bits and hard links as POSIX has them
// A save replaces the file but keeps what the user had: its permission bits, its other hard
// links, and a read-only file as it was.
TEST(Document, SaveKeepsPermissionsLinksAndReadOnlyFiles) {
    TempDir dir;
    const auto script = dir.write("run.sh", "old\n");
    // The group's write bit is one that a usual umask removes from a new file, so a save that fell
    // back to default permissions would show here.
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_all, fs::perm_options::replace);
    ASSERT_TRUE(save_document(script, "new\n", false));
    EXPECT_EQ(fs::status(script).permissions(), fs::perms::owner_all | fs::perms::group_all);

    const auto linked = dir.write("linked.txt", "old\n");
    fs::create_hard_link(linked, dir / "other-name.txt");
    ASSERT_TRUE(save_document(linked, "new\n", false));
    // The second name shows the new text only when the shared file itself was written; a rename
    // over linked.txt would leave "old" here.
    EXPECT_EQ(testing::read_all(dir / "other-name.txt"), "new\n");

    const auto locked = dir.write("locked.txt", "old\n");
    // Renaming over a file needs write permission on its folder alone, so the refusal has to come
    // from the file's own mode.
    fs::permissions(locked, fs::perms::owner_read, fs::perm_options::replace);
    const auto refused = save_document(locked, "new\n", false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().outermost(), "failed to write " + locked.string());
    EXPECT_EQ(testing::read_all(locked), "old\n");
}
#endif

}  // namespace
}  // namespace kelto

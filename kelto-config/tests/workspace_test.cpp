/*
 * Checks how a path turns into a Workspace: a folder becomes a workspace of that one folder, and a
 * file is read as a JSON manifest that may hold comments and trailing commas. strip_jsonc is
 * tested as text in and text out, load_workspace and normalize_path on real paths in a temporary
 * folder. That folder may itself lie behind a link, so expected paths mostly go through
 * fs::canonical. Failures are told apart by the exact outermost message of the error.
 */
#include "kelto-config/workspace.hpp"

#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-platform/tests/system_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kelto {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

TEST(StripJsonc, RemovesCommentsAndTrailingCommasOutsideStrings) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"{\"a\": 1, // note\n\"b\": 2}", "{\"a\": 1, \n\"b\": 2}"},
        {"{\"url\": \"http://x//y\"}", "{\"url\": \"http://x//y\"}"},
        {"{\"q\": \"a\\\" // not a comment\"}", "{\"q\": \"a\\\" // not a comment\"}"},
        {"[1, /* one\ntwo */ 2]", "[1, \n 2]"},
        {"[1, 2, ]", "[1, 2 ]"},
        {"{\"a\": [1,\n],\n}", "{\"a\": [1\n]\n}"},
        {"[\",]\", 1]", "[\",]\", 1]"},
        {"[1,", "[1,"},
        {"[1, ", "[1, "},
        {"// to the end", ""},
        {"1 /* open", "1 "},
        {"/*/ still a comment */x", "x"},
        {"a/b/", "a/b/"},
        {"[\"\\\\\", 1,]", "[\"\\\\\", 1]"},
        {"# hash stays", "# hash stays"},
        {"\"\xFF\"", "\"\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_jsonc(c.in), c.out) << c.in;
}

TEST(LoadWorkspace, OpensAFolder) {
    TempDir dir;
    const auto repo = dir.mkdir("My Repo");
    dir.mkdir("My Repo/.git");
    const auto plain = dir.mkdir("plain");

    // The last part of this path is ".", so the name can only come out right if it is taken from
    // the resolved path.
    const Workspace ws = load_workspace(dir / "plain" / ".." / "My Repo" / ".").value();
    EXPECT_EQ(ws.name, "My Repo");
    EXPECT_EQ(ws.path, fs::canonical(repo));
    EXPECT_EQ(ws.kind, WorkspaceKind::Folder);
    EXPECT_EQ(ws.folders, (std::vector<WorkspaceFolder>{{"My Repo", fs::canonical(repo), true}}));
    EXPECT_FALSE(load_workspace(plain).value().folders[0].is_git);

    // The root has no last path part to serve as a name, so a fixed one stands in.
    const Workspace root = load_workspace("/").value();
    EXPECT_EQ(root.name, "Workspace");
    EXPECT_EQ(root.folders[0].name, "Workspace");
}

TEST(LoadWorkspace, OpensTheTargetOfALink) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir dir;
    const auto target = dir.mkdir("target-folder");
    fs::create_directory_symlink(target, dir / "link");
    const Workspace ws = load_workspace(dir / "link").value();
    EXPECT_EQ(ws.path, fs::canonical(target));
    EXPECT_EQ(ws.folders[0].path, fs::canonical(target));
    // The name follows the folder the link leads to, not the link.
    EXPECT_EQ(ws.name, "target-folder");
}

TEST(LoadWorkspace, ReadsAManifestWithCommentsAndTrailingCommas) {
    TempDir dir;
    const auto a = dir.mkdir("a");
    // Git uses a .git file instead of a folder in linked worktrees and submodules, and that counts
    // as a repository too.
    dir.write("a/.git", "gitdir: elsewhere\n");
    const auto b = dir.mkdir("outside/b");
    // The raw string is interrupted to insert an absolute path. generic_string gives forward
    // slashes, which need no escaping in JSON.
    const auto manifest = dir.write("team.code-workspace", R"({
  // folders of the team
  "folders": [
    { "path": "a", },
    { "path": ")" + b.generic_string() + R"(", "name": "Bee" },
    { "path": "a/../missing/./x/", "name": null },
    /* the manifest's own folder */ { "path": "." },
  ],
  "settings": { "url": "http://example//x", "list": [1, 2,], },
  "extensions": [],
})");
    const Workspace ws = load_workspace(manifest).value();
    EXPECT_EQ(ws.name, "team");
    EXPECT_EQ(ws.path, fs::canonical(manifest));
    EXPECT_EQ(ws.kind, WorkspaceKind::CodeWorkspace);
    const fs::path base = fs::canonical(dir.path());
    // A null name counts as absent and is taken from the path: "x" despite the trailing slash, and
    // for "." the name of the manifest's own folder.
    const std::vector<WorkspaceFolder> expected{
        {"a", fs::canonical(a), true},
        {"Bee", fs::canonical(b), false},
        {"x", base / "a/../missing/./x/", false},  // missing: kept joined as written
        {fs::canonical(dir.path()).filename().string(), base, false},
    };
    EXPECT_EQ(ws.folders, expected);
    EXPECT_EQ(ws.clone(), ws);
    EXPECT_EQ(clone_workspace_folders(ws.folders), ws.folders);
}

TEST(LoadWorkspace, NamesAndKinds) {
    struct Case {
        const char* file;
        std::string text;
        std::string name;
        WorkspaceKind kind;
        std::vector<std::string> folder_names;
    };
    // The kind comes from the extension in any letter case, with CodeWorkspace for unknown ones. A
    // leading dot starts no extension, so ".sublime-project" keeps its full name and gets that
    // fallback. Only the last extension is dropped: "a.b.json" gives "a.b". Arrays are read by
    // position, name then folders, and for a folder path then name; parts missing at the end are
    // allowed. An empty name is kept as given, unlike null.
    const Case cases[] = {
        {"empty.code-workspace", R"({"folders": []})", "empty", WorkspaceKind::CodeWorkspace, {}},
        {"named.kelto-workspace", R"({"name": "Team"})", "Team", WorkspaceKind::KeltoWorkspace, {}},
        {"p.SUBLIME-PROJECT", R"({"name": null})", "p", WorkspaceKind::SublimeProject, {}},
        {".sublime-project", "{}", ".sublime-project", WorkspaceKind::CodeWorkspace, {}},
        {"noext", "{}", "noext", WorkspaceKind::CodeWorkspace, {}},
        {"a.b.json", "{}", "a.b", WorkspaceKind::CodeWorkspace, {}},
        {"arr.kelto-workspace", R"(["Arr", [["x"], ["y", "Why"], {"path": "z", "name": ""}]])", "Arr",
         WorkspaceKind::KeltoWorkspace, {"x", "Why", ""}},
        {"short.kelto-workspace", R"([null])", "short", WorkspaceKind::KeltoWorkspace, {}},
        {"up.code-workspace", R"({"folders": [{"path": ".."}]})", "up", WorkspaceKind::CodeWorkspace, {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto ws = load_workspace(dir.write(c.file, c.text));
        ASSERT_TRUE(ws) << c.file << ": " << ws.error().full_text();
        EXPECT_EQ(ws->name, c.name) << c.file;
        EXPECT_EQ(ws->kind, c.kind) << c.file;
        // Here the folder is the parent of the temporary one, whose name depends on the machine,
        // so its path is checked instead and the name list is skipped.
        if (std::string_view(c.file) == "up.code-workspace") {
            EXPECT_EQ(ws->folders.at(0).path, fs::canonical(dir.path()).parent_path());
            continue;
        }
        std::vector<std::string> names;
        for (const auto& f : ws->folders) names.push_back(f.name);
        EXPECT_EQ(names, c.folder_names) << c.file;
    }
}

TEST(LoadWorkspace, FallsBackToRootForAFolderWithoutAName) {
    TempDir dir;
    const auto ws = load_workspace(dir.write("w.code-workspace", R"({"folders": [{"path": "/"}]})")).value();
    // The same "/" opened directly is called "Workspace"; listed in a manifest it is called
    // "root".
    EXPECT_EQ(ws.folders.at(0).name, "root");
}

TEST(LoadWorkspace, ReportsUnreadableAndMalformedManifests) {
    TempDir dir;
    struct Case {
        std::string text;
        const char* outermost;
    };
    // A key given twice is an error even in a folder entry, "folders" may be absent but not null,
    // and each entry needs a path. Single quotes, bare keys and "#" comments are refused, so the
    // format is JSON with comments and no looser. The last case holds bytes that are not UTF-8 and
    // fails earlier, as a read error.
    const Case cases[] = {
        {"\xEF\xBB\xBF{}", "failed to parse JSONC manifest"},
        {R"({"folders": [{"location": "a"}]})", "failed to parse JSONC manifest"},
        {R"({"folders": ["a"]})", "failed to parse JSONC manifest"},
        {R"({"folders": [[]]})", "failed to parse JSONC manifest"},
        {R"({"folders": null})", "failed to parse JSONC manifest"},
        {R"({"name": 3})", "failed to parse JSONC manifest"},
        {R"({"name": "a", "name": "b"})", "failed to parse JSONC manifest"},
        {R"({"folders": [{"path": "a", "path": "b"}]})", "failed to parse JSONC manifest"},
        {R"(["a", [], 3])", "failed to parse JSONC manifest"},
        {"{'folders': []}", "failed to parse JSONC manifest"},
        {"{folders: []}", "failed to parse JSONC manifest"},
        {"# comment\n{}", "failed to parse JSONC manifest"},
        {"{} x", "failed to parse JSONC manifest"},
        {"", "failed to parse JSONC manifest"},
        {"{\"name\": \"\xE9t\xE9\"}", "failed to read workspace file"},
    };
    for (const auto& c : cases) {
        const auto file = dir.write("w.code-workspace", c.text);
        const auto ws = load_workspace(file);
        ASSERT_FALSE(ws) << c.text;
        // A manifest that exists is named by its resolved path in the message.
        EXPECT_EQ(ws.error().outermost(), fmt::format("{} {}", c.outermost, fs::canonical(file).string())) << c.text;
    }
    const auto missing = load_workspace(dir / "missing.code-workspace");
    ASSERT_FALSE(missing);
    // A missing file cannot be resolved, so the message shows the path as it was passed in.
    EXPECT_EQ(missing.error().outermost(), "failed to read workspace file " + (dir / "missing.code-workspace").string());
}

#ifndef _WIN32  // FIFOs are POSIX
TEST(LoadWorkspace, RefusesAFifoInsteadOfBlocking) {
    TempDir dir;
    const auto fifo = dir / "pipe.code-workspace";
    // No one opens the other end, so a blocking open would wait forever; the test passes only if
    // the file is refused first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto ws = load_workspace(fifo);
    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().outermost(), "failed to read workspace file " + fifo.string());
}
#endif

TEST(NormalizePath, ResolvesWhatExistsAndKeepsTheRest) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir dir;
    const auto real = dir.mkdir("real");
    fs::create_directory_symlink(real, dir / "link");
    EXPECT_EQ(normalize_path(dir / "link" / ".." / "real" / "."), fs::canonical(real));
    // Dropping "missing/.." as mere text would give the parent folder, but a path that does not
    // exist comes back unchanged.
    EXPECT_EQ(normalize_path(dir / "missing" / ".."), dir / "missing" / "..");
    // A relative path that does not exist also stays relative and is not joined to the current
    // folder.
    EXPECT_EQ(normalize_path("relative/missing"), fs::path("relative/missing"));
}

}  // namespace
}  // namespace kelto

/*
 * Checks the session file's text byte for byte, what reading makes of sound and malformed files,
 * and how the recent list changes. Reading returns a plain SessionState with no error beside it,
 * so malformed text and a missing file both show up as the default state. remember_workspace is
 * tested in memory, apart from the file. The last test drives SessionWriter, where a read of the
 * file must come after wait() or the writer's destruction.
 */
#include "kelto-config/session.hpp"
#include "kelto-config/session_writer.hpp"

#include "kelto-platform/paths.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

TEST(SessionFile, IsWrittenInTheExactLayout) {
    TempDir dir;
    SessionState state;
    state.last_workspace = "C:\\src\\app";
    state.recent_workspaces = {"C:\\src\\app", "/home/u/team \"x\".code-workspace"};
    // The `Kelto` folder does not exist yet, so the write has to create it.
    const auto file = dir / "Kelto" / "session.json";
    ASSERT_TRUE(write_session_file(file, state));
    EXPECT_EQ(testing::read_all(file),
              "{\n"
              "  \"last_workspace\": \"C:\\\\src\\\\app\",\n"
              "  \"recent_workspaces\": [\n"
              "    \"C:\\\\src\\\\app\",\n"
              "    \"/home/u/team \\\"x\\\".code-workspace\"\n"
              "  ],\n"
              "  \"open_files\": []\n"
              "}");
    EXPECT_EQ(read_session_file(file), state);
}

TEST(SessionFile, EscapesControlCharactersAndKeepsOtherTextRaw) {
    SessionState state;
    state.open_files = {path_from_utf8("a\b\t\n\f\r\x01\x1F\x7F/caf\xC3\xA9")};
    EXPECT_EQ(render_session(state),
              "{\n  \"last_workspace\": null,\n  \"recent_workspaces\": [],\n  \"open_files\": [\n"
              "    \"a\\b\\t\\n\\f\\r\\u0001\\u001f\x7F/caf\xC3\xA9\"\n  ]\n}");
    EXPECT_EQ(parse_session(render_session(state)), state);
}

#ifndef _WIN32  // names of any bytes are POSIX; on Windows an unpaired surrogate (session_windows_test.cpp)
// A path that has no Unicode form is dropped by itself: the write still succeeds, last_workspace
// reads back unset and the list keeps `/tmp/fine`.
TEST(SessionFile, LeavesOutPathsThatAreNotUnicode) {
    TempDir dir;
    SessionState state;
    state.last_workspace = "/tmp/odd\xFF";
    state.recent_workspaces = {"/tmp/odd\xFF", "/tmp/fine"};
    const auto file = dir / "session.json";
    ASSERT_TRUE(write_session_file(file, state));
    SessionState expected;
    expected.recent_workspaces = {"/tmp/fine"};
    EXPECT_EQ(read_session_file(file), expected);
}
#endif

TEST(SessionFile, ReadingIsStrict) {
    SessionState full;
    full.last_workspace = "/w";
    full.recent_workspaces = {"/w", "/v"};
    full.open_files = {"/w/a.rs"};
    SessionState last_only;
    last_only.last_workspace = "/w";
    // An empty string is a path that is present but empty, which must stay distinct from null.
    SessionState empty_path;
    empty_path.last_workspace = "";
    struct Case {
        std::string text;
        SessionState expected;
    };
    // The first group covers key order, skipped nested values, outer whitespace and the array
    // form, where missing trailing elements leave defaults. In the malformed group a sound
    // `last_workspace` is lost too when a later part fails. That holds even for `[1,]` under an
    // unknown key, because skipping a value does not excuse its syntax. A form feed is not JSON
    // whitespace, and a null list is not an empty one.
    const Case cases[] = {
        {R"({"last_workspace": "/w", "recent_workspaces": ["/w", "/v"], "open_files": ["/w/a.rs"]})", full},
        {R"( {"open_files": ["/w/a.rs"], "other": {"x": [1, null, {"y": true}]}, "recent_workspaces": ["/w", "/v"], "last_workspace": "/w"} )", full},
        {"{}", {}},
        {R"({"last_workspace": null})", {}},
        {R"({"last_workspace": ""})", empty_path},
        {R"(["/w", ["/w", "/v"], ["/w/a.rs"]])", full},
        {R"(["/w"])", last_only},
        {"[]", {}},
        {"\t{\"last_workspace\": \"/w\"}\r\n", last_only},
        // Malformed: every field takes its default.
        {R"(["/w", [], [], 1])", {}},
        {R"({"last_workspace": "/w", "recent_workspaces": null})", {}},
        {R"({"last_workspace": 5})", {}},
        {R"({"last_workspace": "/w", "recent_workspaces": ["/w", 1]})", {}},
        {R"({"last_workspace": "/w", "last_workspace": "/v"})", {}},
        {"\xEF\xBB\xBF{\"last_workspace\": \"/w\"}", {}},
        {"{\"last_workspace\": \"/w\"} // comment", {}},
        {"{\"last_workspace\": \"/w\",}", {}},
        {"{\"last_workspace\": \"/w\"} x", {}},
        {"{\"last_workspace\": \"/w\", \"x\": [1,]}", {}},
        {"", {}},
        {"  \n", {}},
        {"\"/w\"", {}},
        {"null", {}},
        {"{\"last_workspace\": \"/w\"}\f", {}},
        {"{\"last_workspace\": \"/w\xFF\"}", {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto file = dir.write("session.json", c.text);
        EXPECT_EQ(read_session_file(file), c.expected) << c.text;
    }
    EXPECT_EQ(read_session_file(dir / "missing.json"), SessionState{});
}

// Reading neither trims nor removes duplicates, so 12 paths and a repeated `/w0` come back as 13.
// Remembering `/new` then cuts the list to ten: `/new` followed by `/w0` to `/w8`.
TEST(SessionFile, KeepsAListAsReadUntilTheNextRemember) {
    SessionState state;
    for (int i = 0; i < 12; ++i) state.recent_workspaces.push_back("/w" + std::to_string(i));
    state.recent_workspaces.push_back("/w0");
    const SessionState read = parse_session(render_session(state));
    EXPECT_EQ(read.recent_workspaces.size(), 13u);
    SessionState changed = read;
    changed.remember_workspace("/new");
    ASSERT_EQ(changed.recent_workspaces.size(), 10u);
    EXPECT_EQ(changed.recent_workspaces.front(), "/new");
    EXPECT_EQ(changed.recent_workspaces.back(), "/w8");
}

// Slash direction, a trailing slash, a `.` part and the drive letter's case do not make paths
// differ, so three entries merge into the new one. The case of folder names does count, which is
// why `C:\Src\app` stays. The front entry takes the spelling just passed in, and the rest keep
// their order.
TEST(RememberWorkspace, MovesEveryEqualCopyToTheFront) {
    SessionState state;
    state.recent_workspaces = {"C:/src/app/", "D:\\other", "c:\\src\\app", "C:\\Src\\app", "C:\\src\\.\\app"};
    state.remember_workspace("C:\\src\\app");
    EXPECT_EQ(state.last_workspace, fs::path("C:\\src\\app"));
    const std::vector<fs::path> expected{"C:\\src\\app", "D:\\other", "C:\\Src\\app"};
    EXPECT_EQ(state.recent_workspaces, expected);
}

TEST(RememberWorkspace, KeepsTheTenNewest) {
    SessionState state;
    // Ten calls fill the list with `/w9` first and `/w0` last; the eleventh pushes `/w0` out.
    for (int i = 0; i < 10; ++i) state.remember_workspace("/w" + std::to_string(i));
    state.remember_workspace("/new");
    ASSERT_EQ(state.recent_workspaces.size(), 10u);
    EXPECT_EQ(state.recent_workspaces.front(), "/new");
    EXPECT_EQ(state.recent_workspaces.back(), "/w1");
}

// Saves handed in one after another, whatever the writer is doing meanwhile, end with the newest
// in the file; destroying the writer waits for the one not yet written.
TEST(SessionWriter, TheFileEndsWithTheNewestState) {
    TempDir dir;
    const fs::path file = dir.path() / "session.json";
    SessionState state;
    {
        SessionWriter writer(file);
        for (int i = 0; i < 20; ++i) {
            state.remember_workspace("/w" + std::to_string(i));
            writer.save(state);
        }
        // Without this wait the read below could find an older state, or no file yet.
        writer.wait();
        EXPECT_EQ(read_session_file(file), state);
        state.remember_workspace("/last");
        // No wait follows this save: the closing brace destroys the writer, which must finish the
        // write before the last check reads the file.
        writer.save(state);
    }
    EXPECT_EQ(read_session_file(file), state);
}

}  // namespace
}  // namespace kelto

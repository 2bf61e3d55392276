// Opening a folder or a manifest from the start path, from the session and from a picker.

#include "kelto-config/session.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include "kelto-kit/elided_label.hpp"

#ifndef _WIN32
#include "kelto-platform/tests/special_files.hpp"
#endif

#include <fmt/format.h>

namespace kelto::testing {
namespace {

using WorkspaceTest = ViewTest;

// Writes a comment and trailing commas on purpose: for one folder the list reads [{"path":
// "f0"},], which strict JSON rejects and the manifest reader has to accept. The paths are
// relative, so the folders f0, f1 and so on must sit beside the manifest.
std::string manifest_of(int folders) {
    std::string json = "{\n  // comment\n  \"folders\": [";
    for (int i = 0; i < folders; ++i) json += "{\"path\": \"f" + std::to_string(i) + "\"},";
    return json + "],\n}";
}

TEST_F(WorkspaceTest, FolderFromTheStartPath) {
    const auto folder = files.mkdir("alpha");
    auto& view = make_view(folder);
    ASSERT_TRUE(view.workspace);
    EXPECT_EQ(view.workspace->name, "alpha");
    EXPECT_EQ(view.expanded_dirs.size(), 1u);
    EXPECT_TRUE(view.expanded_dirs.contains(folder));
    ASSERT_TRUE(view.status);
    EXPECT_EQ(view.status->text, "Loaded 'alpha' (1 root(s), 0 git repo(s))");
    EXPECT_FALSE(view.status->status_is_error);
    EXPECT_EQ(element<ElidedLabel>("status-workspace")->text(), "alpha");

    // The session is written in the background. Without this wait, load_session() could read the
    // file before the new workspace is in it.
    view.session_writer.wait();
    const auto session = load_session();
    ASSERT_TRUE(session.last_workspace);
    EXPECT_TRUE(path_equal(*session.last_workspace, folder));
    EXPECT_EQ(session.recent_workspaces.size(), 1u);
}

TEST_F(WorkspaceTest, ManifestRootsStartExpandedUpToThree) {
    for (int i = 0; i < 4; ++i) files.mkdir("f" + std::to_string(i));
    struct Case {
        int folders;
        std::size_t expanded;
    };
    // Three roots all start expanded, while four start with none expanded rather than with the
    // first three.
    for (const auto [folders, expanded] : {Case{3, 3}, Case{4, 0}}) {
        const auto manifest = files.write("w" + std::to_string(folders) + ".code-workspace", manifest_of(folders));
        // Each call destroys the view of the round before, so a reference must not be kept across
        // rounds.
        auto& view = make_view(manifest);
        ASSERT_TRUE(view.workspace) << folders;
        EXPECT_EQ(view.workspace->folders.size(), static_cast<std::size_t>(folders));
        EXPECT_EQ(view.expanded_dirs.size(), expanded);
        EXPECT_EQ(view.status->text, fmt::format("Loaded '{}' ({} root(s), 0 git repo(s))", view.workspace->name, folders));
    }
}

TEST_F(WorkspaceTest, LastWorkspaceFromTheSession) {
    files.mkdir("f0");
    const auto manifest = files.write("team.code-workspace", manifest_of(1));
    make_view(manifest).session_writer.wait();  // the next start reads what this one wrote
    auto& reopened = make_view();
    ASSERT_TRUE(reopened.workspace);
    EXPECT_TRUE(path_equal(reopened.workspace->path, manifest));

    std::filesystem::remove(manifest);  // a last workspace that is gone is skipped without a word
    auto& empty = make_view();
    EXPECT_FALSE(empty.workspace);
    EXPECT_FALSE(empty.status);
}

TEST_F(WorkspaceTest, FailureKeepsThePreviousWorkspace) {
    const auto folder = files.mkdir("alpha");
    auto& view = make_view(files / "missing");
    EXPECT_FALSE(view.workspace);
    ASSERT_TRUE(view.status);
    EXPECT_TRUE(view.status->text.starts_with("Failed to open workspace: ")) << view.status->text;
    EXPECT_TRUE(view.status->status_is_error);
    // No timer is left pending after the failure, so nothing is queued that could take the error
    // away later.
    EXPECT_TRUE(timers.empty());

    // The failure above had no workspace to lose. Here one is opened first, so the failed open
    // that follows has to leave alpha in place and change only the status.
    view.open_workspace(folder);
    view.open_workspace(files / "missing.code-workspace");
    ASSERT_TRUE(view.workspace);
    EXPECT_EQ(view.workspace->name, "alpha");
    EXPECT_TRUE(view.status->status_is_error);
}

TEST_F(WorkspaceTest, EmptyStartPathStillCounts) {
    const auto folder = files.mkdir("alpha");
    make_view(folder);
    auto& view = make_view(std::filesystem::path());  // present but empty: the session is not used
    EXPECT_FALSE(view.workspace);
    ASSERT_TRUE(view.status);
    EXPECT_TRUE(view.status->status_is_error);
}

#ifndef _WIN32  // FIFOs and device nodes are POSIX
// With the session and settings files links to a FIFO and to a device node (a second FIFO where
// the test may not make one), opening a folder and changing a setting leave both as they were.
TEST_F(WorkspaceTest, SavesNeverReplaceWhatTheConfigLinksPointAt) {
    const auto config = config_.mkdir("Kelto");
    ASSERT_TRUE(make_fifo(config_ / "session-target"));
    if (!make_null_device(config_ / "settings-target")) {
        ASSERT_TRUE(make_fifo(config_ / "settings-target"));
    }
    // The links must be in place before make_view(), because the view's constructor already loads
    // both files.
    std::filesystem::create_symlink(config_ / "session-target", config / "session.json");
    std::filesystem::create_symlink(config_ / "settings-target", config / "settings.toml");
    // The types are recorded rather than assumed, since the settings target is a device node or a
    // FIFO depending on what the test was allowed to make.
    const mode_t session_type = node_type(config_ / "session-target");
    const mode_t settings_type = node_type(config_ / "settings-target");

    auto& view = make_view(files.mkdir("alpha"));
    ASSERT_TRUE(view.workspace);
    view.toggle_ignored_files();
    // The session write may still be running, and the checks below would then look too early.
    view.session_writer.wait();
    // Both ends are checked. A save that renames a new file into place would turn the link into a
    // regular file, and one that follows the link first would replace its target.
    EXPECT_EQ(node_type(config_ / "session-target"), session_type);
    EXPECT_EQ(node_type(config_ / "settings-target"), settings_type);
    EXPECT_TRUE(std::filesystem::is_symlink(config / "session.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(config / "settings.toml"));
}
#endif

TEST_F(WorkspaceTest, ToggleIgnoredTwiceRestoresTheSetting) {
    auto& view = make_view();
    view.toggle_ignored_files();
    view.toggle_ignored_files();
    // The configuration folder is fresh, so the setting starts out false. The view's copy and the
    // one on disk are checked separately because each toggle has to update both.
    EXPECT_FALSE(view.settings.show_ignored_files);
    EXPECT_FALSE(load_settings().show_ignored_files);
}

}  // namespace
}  // namespace kelto::testing

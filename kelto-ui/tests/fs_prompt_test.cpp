// The explorer prompt's changes on real folders: every outcome and message, names that would
// leave their folder, links that must not be followed, and the open tabs and expanded folders
// that follow a rename or a delete.

#include "kelto-kit/text_input.hpp"
#include "kelto-platform/tests/system_support.hpp"
#include "kelto-ui/explorer/fs_ops.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QTest>

#include <regex>

namespace kelto::testing {
namespace {

namespace fs = std::filesystem;

// Checks the prompt's changes at three levels: the create, rename and delete functions called
// straight on temporary folders, the path rules that decide what becomes of an open path, and the
// prompt inside a view. message() turns an outcome into one string, so that refusals fit into
// tables of expected texts, and two small helpers read the disk independently of the functions
// under test. The view tests open a prompt, fill the input and submit it, then read the status,
// the tabs and the expanded folders. Several tables make their calls while they are being built,
// so by the time their loop compares the texts, the disk has already seen every row.
template <class T>
std::string message(const std::expected<T, PromptMessage>& result) {
    // Success drops the value, so tests that need the target or the name keep the result itself.
    return result ? std::string("ok") : result.error();
}

// symlink_status() looks at the link itself, so a dangling link counts as existing, where
// fs::exists(p) would follow it and say no. With the error code a path that is not there gives
// false instead of an exception.
bool exists_no_follow(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Counts the direct entries only, links and hidden files included; what lies in sub-folders does
// not add up.
std::size_t entry_count(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Each test starts with three entries: two files, and a link whose target "nowhere" does not
// exist.
class FsOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the link is made, so that a system without links skips the test
        // rather than failing it.
        KELTO_SKIP_WITHOUT_SYMLINKS();
        dir.write("exists.txt", "keep");
        dir.write("other.txt", "other");
        fs::create_symlink(dir / "nowhere", dir / "dangling");
    }
    TempDir dir;
    // Common Linux file systems allow 255 bytes in one name. With 300 the name passes the prompt's
    // own check and it is the system that refuses it.
    const std::string too_long = std::string(300, 'n');
};

TEST_F(FsOpsTest, NamesThatWouldLeaveTheFolderAreRefusedWithoutTouchingTheDisk) {
    const fs::path empty = dir.mkdir("empty");
    // The element type is spelled out because literals stand beside a std::string. That one is
    // built with its length, 3, to keep the nul inside; a literal alone would end at "a".
    for (const std::string& name : std::initializer_list<std::string>{"", "   ", "/abs.txt", "a/", "a//b", "./a", "a/.", "a/../b", "..", "\\lead",
                                   "a\\\\b", "../../escape.txt", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(message(create_file_in(empty, name)), "Invalid file name.");
        EXPECT_EQ(message(create_folder_in(empty, name)), "Invalid folder name.");
    }
    // A rename takes a single name, so "a/b" and "a\\b" are refused here although the create
    // functions accept nested names.
    for (const std::string& name : std::initializer_list<std::string>{"", "  ", ".", "..", "a/b", "a\\b", "/x"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(message(rename_entry(dir / "other.txt", name)), "Invalid name (cannot contain path separators).");
    }
    // A nul is reported with another message than the separators and dots above.
    EXPECT_EQ(message(rename_entry(dir / "other.txt", std::string("a\0b", 3))), "Invalid file name.");
    EXPECT_EQ(entry_count(empty), 0u);
    // The three entries from SetUp and "empty" itself make 4.
    EXPECT_EQ(entry_count(dir.path()), 4u);
}

TEST_F(FsOpsTest, CreateOutcomes) {
    // Spaces and tabs go from both ends before the name is used or reported.
    const auto trimmed = create_file_in(dir.path(), "  notes.txt \t");
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->relative_name, "notes.txt");
    EXPECT_EQ(fs::file_size(trimmed->target), 0u);

    // Backslashes count as separators and come back as "/" in the reported name; src and src/util
    // are made on the way.
    const auto nested = create_file_in(dir.path(), "src\\util\\a.rs");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->relative_name, "src/util/a.rs");
    EXPECT_TRUE(fs::is_regular_file(dir / "src/util/a.rs"));

    const auto in_missing_folder = create_folder_in(dir / "gone/deeper", "x");  // the base is made again
    ASSERT_TRUE(in_missing_folder);
    EXPECT_TRUE(fs::is_directory(dir / "gone/deeper/x"));

    const auto folders = create_folder_in(dir.path(), "a/b");
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->relative_name, "a/b");
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));

    struct Case {
        const char* what;
        std::string result;
        std::string expected;
    };
    // The calls run from top to bottom while the table is filled. All of them must fail, so
    // exists.txt and the link can serve several rows.
    const Case cases[] = {
        {"file over a file", message(create_file_in(dir.path(), "exists.txt")), "Already exists: exists.txt"},
        {"folder over a file", message(create_folder_in(dir.path(), "exists.txt")), "Already exists: exists.txt"},
        {"file over a dangling link", message(create_file_in(dir.path(), "dangling")), "Already exists: dangling"},
        {"folder over a dangling link", message(create_folder_in(dir.path(), "dangling")), "Already exists: dangling"},
        {"file name too long", message(create_file_in(dir.path(), too_long)),
         "Failed to create file: File name too long (os error 36)"},
        {"folder name too long", message(create_folder_in(dir.path(), too_long)),
         "Failed to create folder: File name too long (os error 36)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // exists.txt is a file and cannot act as a folder. The pattern fixes the frame of the message
    // and leaves the system's wording and number open.
    const std::string blocked = message(create_file_in(dir.path(), "exists.txt/inner.txt"));
    EXPECT_TRUE(std::regex_match(blocked, std::regex("Failed to create folders: .+ \\(os error [0-9]+\\)"))) << blocked;
    EXPECT_EQ(read_all(dir / "exists.txt"), "keep");
    EXPECT_FALSE(exists_no_follow(dir / "nowhere"));  // the link was not followed
}

TEST_F(FsOpsTest, RenameOutcomes) {
    const auto renamed = rename_entry(dir / "other.txt", " renamed.txt ");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name, "renamed.txt");
    EXPECT_FALSE(renamed->unchanged);
    EXPECT_EQ(read_all(dir / "renamed.txt"), "other");
    EXPECT_FALSE(fs::exists(dir / "other.txt"));

    // The entry's own name is a success marked as unchanged, not a clash with an existing target.
    const auto same = rename_entry(dir / "exists.txt", "exists.txt");
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->unchanged);

    struct Case {
        const char* what;
        std::string result;
        std::string expected;
    };
    // The rows build on renamed.txt from above; since each rename is refused, the same source can
    // be used again.
    const Case cases[] = {
        {"onto a file", message(rename_entry(dir / "renamed.txt", "exists.txt")), "Target already exists: exists.txt"},
        {"onto a dangling link", message(rename_entry(dir / "renamed.txt", "dangling")),
         "Target already exists: dangling"},
        {"entry gone", message(rename_entry(dir / "missing.txt", "x.txt")),
         "Rename failed: No such file or directory (os error 2)"},
        {"file-system root", message(rename_entry("/", "x")), "Cannot rename root directory."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(read_all(dir / "exists.txt"), "keep");
    EXPECT_EQ(read_all(dir / "renamed.txt"), "other");
}

TEST_F(FsOpsTest, DeleteRemovesLinksThemselvesAndNeverFollowsOne) {
    // Stands apart from dir and is reached only through links, so losing precious.txt would mean
    // that a delete had followed one.
    TempDir outside;
    outside.write("precious.txt", "keep me");
    dir.write("tree/a/b.txt", "");
    // The same outside folder is linked three times: deep inside a tree that is deleted, and twice
    // as the deleted entry itself, once for each value of is_dir.
    fs::create_directory_symlink(outside.path(), dir / "tree/a/link-out");
    fs::create_directory_symlink(outside.path(), dir / "link-as-file");
    fs::create_directory_symlink(outside.path(), dir / "link-as-folder");
    // The byte 0xff never occurs in valid UTF-8, so this name cannot be shown, and the message
    // says "item" instead.
    dir.write("bad\xff", "");

    struct Case {
        const char* entry;
        // What the caller claims about the entry, which need not match the disk: link-as-file and
        // link-as-folder are the same kind of link.
        bool is_dir;
        std::string expected;
    };
    const Case cases[] = {
        {"exists.txt", false, "exists.txt"},
        {"tree", true, "tree"},
        {"link-as-file", false, "link-as-file"},
        {"link-as-folder", true, "link-as-folder"},
        {"bad\xff", false, "item"},
        {"missing", false, "Delete failed: No such file or directory (os error 2)"},
        {"missing", true, "Delete failed: No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto deleted = delete_entry(dir / c.entry, c.is_dir);
        EXPECT_EQ(deleted ? *deleted : deleted.error(), c.expected);
        // Checked without following, so a link left behind would be noticed whatever became of its
        // target. It holds for the failing rows too, which were never there.
        EXPECT_FALSE(exists_no_follow(dir / c.entry));
    }
    EXPECT_EQ(read_all(outside / "precious.txt"), "keep me");
}

// Windows would drop a final dot or space, hide what follows a ":" in a stream of the file, or
// open a device instead of a file: there the prompt refuses such a name with its own messages and
// touches nothing; other systems take these names as they are.
TEST(FsPromptNames, NamesWindowsWouldChangeOrHideAreRefusedThereOnly) {
    // A bare TempDir instead of FsOpsTest: no link is needed, so this test is not skipped where
    // links cannot be made.
    TempDir dir;
    dir.write("old.txt", "old");
    // Files and folders get a parent each, because the same name is created once as a file and
    // once as a folder.
    const fs::path files = dir.mkdir("files");
    const fs::path folders = dir.mkdir("folders");
    // The device names come in mixed case and with extensions, since neither makes them ordinary
    // names on Windows.
    const std::vector<std::string> names = {"name.", "ab:c.txt", "con.txt", "Nul", "COM0.log", "lpt9", "com\xC2\xB9.txt",
                                            "LPT\xC2\xB3", "a<b", "a>b", "say\"hi\"", "a|b", "what?", "*.txt", "tab\there"};
    // Only a part of a nested new name can end in a space: the whole name is trimmed.
    const std::vector<std::string> nested = {"sub /a.txt", "sub./a.txt", "aux/a.txt", "sub/x:y"};
    // Follows old.txt from name to name. On Windows no rename succeeds, so it keeps pointing at
    // old.txt.
    fs::path renamed = dir / "old.txt";
    for (const auto& name : names) {
        SCOPED_TRACE(name);
#ifdef _WIN32
        EXPECT_EQ(message(create_file_in(files, name)), "Invalid file name.");
        EXPECT_EQ(message(create_folder_in(folders, name)), "Invalid folder name.");
        // A rename has this one message for such names, even when they hold no separator.
        EXPECT_EQ(message(rename_entry(renamed, name)), "Invalid name (cannot contain path separators).");
#else
        EXPECT_EQ(message(create_file_in(files, name)), "ok");
        EXPECT_EQ(message(create_folder_in(folders, name)), "ok");
        const auto moved = rename_entry(renamed, name);
        // Fatal, because the next line reads the target, which a failed result does not have.
        ASSERT_TRUE(moved) << moved.error();
        renamed = moved->target;
#endif
    }
    for (const auto& name : nested) {
        SCOPED_TRACE(name);
#ifdef _WIN32
        EXPECT_EQ(message(create_file_in(files, name)), "Invalid file name.");
        EXPECT_EQ(message(create_folder_in(folders, name)), "Invalid folder name.");
#else
        // Only the folder call is made, which keeps files at one entry per name for the count
        // below.
        EXPECT_EQ(message(create_folder_in(folders, name)), "ok");
#endif
    }
#ifdef _WIN32
    // The nested names count here as well: a refusal that came too late would leave a parent such
    // as "sub" behind.
    EXPECT_EQ(entry_count(files), 0u);
    EXPECT_EQ(entry_count(folders), 0u);
    EXPECT_EQ(read_all(dir / "old.txt"), "old");
#else
    // One entry for each name also proves that no two names ended up as the same file.
    EXPECT_EQ(entry_count(files), names.size());
    // The content has come through the whole chain of renames.
    EXPECT_EQ(read_all(renamed), "old");
#endif
}

TEST(FsPromptPaths, OpenPathsFollowARenameOrADelete) {
    struct Case {
        const char* path;
        // Tells whether the renamed or deleted entry is a folder, not whether the path above is
        // one. For a file only the entry's own path can match, so nothing below it is touched.
        bool is_dir;
        // Empty when the rename does not concern the path, which then stays as it is.
        std::optional<fs::path> after_rename;
        bool removed;
    };
    // The entry /w/dir is renamed to /w/new, or deleted.
    const Case cases[] = {
        {"/w/dir", true, "/w/new", true},
        {"/w/dir", false, "/w/new", true},
        {"/w/dir/sub/a.txt", true, "/w/new/sub/a.txt", true},
        {"/w/dir/sub/a.txt", false, std::nullopt, false},
        {"/w//dir/./a.txt", true, "/w/new/a.txt", true},
        {"/w/dir2/a.txt", true, std::nullopt, false},
        {"/w/a.txt", true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(path_after_rename(c.path, "/w/dir", "/w/new", c.is_dir), c.after_rename);
        EXPECT_EQ(removed_by_delete(c.path, "/w/dir", c.is_dir), c.removed);
    }
}

// The window is not shown here: prompts are opened and submitted by call, and keys go straight to
// the input.
class FsPromptViewTest : public ViewTest {
protected:
    KeltoAppView& view_on_files() {
        auto& view = make_view(files.path());
        frame();
        return view;
    }
    // Sets the whole value at once, so blanks arrive exactly as given and nothing of a prefilled
    // name remains.
    void type_name(KeltoAppView& view, const char* name) { view.fs_prompt_input->set_value(QString::fromUtf8(name)); }
    std::vector<std::string> tab_titles(const KeltoAppView& view) {
        std::vector<std::string> out;
        for (const auto& tab : view.tabs) out.push_back(tab_title(tab));
        return out;
    }
    // Throws if the tab at i is not an editor. The reference is into view.tabs, so fetch it again
    // after tabs open or close.
    const EditorTab& editor_tab(const KeltoAppView& view, std::size_t i) { return std::get<EditorTab>(view.tabs[i]); }
};

TEST_F(FsPromptViewTest, ARefusedNameKeepsThePromptAndANewFileOpensInATab) {
    auto& view = view_on_files();
    const fs::path folder = files.mkdir("sub");
    view.open_fs_prompt({FsPromptKind::NewFile, folder});
    EXPECT_EQ(view.fs_prompt_input->value(), "");
    type_name(view, "  ../x ");
    view.explorer_action();
    ASSERT_TRUE(view.status);
    EXPECT_EQ(view.status->text, "Invalid file name.");
    EXPECT_TRUE(view.status->status_is_error);
    EXPECT_TRUE(view.fs_prompt);
    // The raw text stays, blanks included, so the user can mend it instead of typing it again.
    EXPECT_EQ(view.fs_prompt_input->value(), "  ../x ");

    type_name(view, " notes.txt ");
    QTest::keyClick(view.fs_prompt_input, Qt::Key_Return);
    EXPECT_FALSE(view.fs_prompt);
    EXPECT_EQ(view.status->text, "Created notes.txt");
    EXPECT_FALSE(view.status->status_is_error);
    EXPECT_EQ(tab_titles(view), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(view.active_tab, 0u);
    // The parent is expanded so that the new file can be seen, and the cached listings are dropped
    // so that the next frame reads the folder again.
    EXPECT_TRUE(view.expanded_dirs.contains(folder));
    EXPECT_TRUE(view.dir_cache.empty());
}

TEST_F(FsPromptViewTest, ANewFolderShowsExpandedOnceItsParentIsExpanded) {
    auto& view = view_on_files();
    // "base" does not exist yet; creating a/b in it makes it as well.
    view.open_fs_prompt({FsPromptKind::NewFolder, files.path() / "base"});
    type_name(view, "a/b");
    view.explorer_action();
    EXPECT_EQ(view.status->text, "Created folder a/b");
    EXPECT_TRUE(view.expanded_dirs.contains(files / "base"));
    EXPECT_TRUE(view.expanded_dirs.contains(files / "base/a/b"));
    // Only the parent and the new folder itself are marked. The folder between them stays
    // collapsed, so b comes into view, already expanded, once a is opened.
    EXPECT_FALSE(view.expanded_dirs.contains(files / "base/a"));
}

TEST_F(FsPromptViewTest, RenamedFilesAndFoldersCarryTheirOpenTabs) {
    files.write("dir/a.txt", "a");
    files.write("dir/sub/b.txt", "b");
    files.write("c.txt", "c");
    auto& view = view_on_files();
    // The order of opening gives the tabs the indexes 0, 1 and 2 used below.
    for (const char* rel : {"dir/a.txt", "dir/sub/b.txt", "c.txt"}) view.open_file(files / rel);
    // Typed at the start of the text and not saved: the tab holds "edited a" while the disk still
    // holds "a".
    QTest::keyClicks(editor_tab(view, 0).editor.get(), "edited ");
    view.expanded_dirs.insert(files / "dir");
    view.expanded_dirs.insert(files / "dir/sub");

    view.open_fs_prompt({FsPromptKind::Rename, files / "dir", true});
    EXPECT_EQ(view.fs_prompt_input->value(), "dir");
    type_name(view, "moved");
    view.explorer_action();
    EXPECT_EQ(view.status->text, "Renamed to moved");
    EXPECT_EQ(editor_tab(view, 0).path, files / "moved/a.txt");
    EXPECT_EQ(editor_tab(view, 1).path, files / "moved/sub/b.txt");
    EXPECT_EQ(editor_tab(view, 2).path, files / "c.txt");
    // A title is the file's own name, so renaming a folder above it changes the path but not the
    // title.
    EXPECT_EQ(tab_titles(view), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(view.expanded_dirs.contains(files / "moved"));
    EXPECT_FALSE(view.expanded_dirs.contains(files / "dir"));
    EXPECT_FALSE(view.expanded_dirs.contains(files / "moved/sub"));  // sub-folders show collapsed

    view.open_fs_prompt({FsPromptKind::Rename, files / "moved/a.txt", false});
    type_name(view, "z.txt");
    view.explorer_action();
    EXPECT_EQ(tab_titles(view)[0], "z.txt");
    // Renaming moves the file on disk without saving the tab, so the edit is still pending.
    EXPECT_TRUE(editor_tab(view, 0).dirty);
    view.active_tab = 0;
    view.save_active_file();
    // One check for both: the save went to the new path, and the edit outlived two renames.
    EXPECT_EQ(read_all(files / "moved/z.txt"), "edited a");
}

TEST_F(FsPromptViewTest, RenamingToTheSameNameClosesThePromptQuietly) {
    files.write("c.txt", "c");
    auto& view = view_on_files();
    // Opening the view may have left a status; cleared here, any status at the end would come from
    // the prompt.
    view.status.reset();
    view.open_fs_prompt({FsPromptKind::Rename, files / "c.txt", false});
    // The input already holds "c.txt", so Return submits the unchanged name.
    QTest::keyClick(view.fs_prompt_input, Qt::Key_Return);
    EXPECT_FALSE(view.fs_prompt);
    EXPECT_FALSE(view.status);
}

TEST_F(FsPromptViewTest, DeletingAFolderClosesEveryTabBelowItAndForgetsItsExpandedFolders) {
    for (const char* rel : {"c.txt", "dir/a.txt", "dir/sub/b.txt", "dir/x.txt", "dir2/y.txt"}) files.write(rel, "");
    auto& view = view_on_files();
    for (const char* rel : {"c.txt", "dir/a.txt", "dir/sub/b.txt", "dir/x.txt", "dir2/y.txt"}) view.open_file(files / rel);
    view.expanded_dirs.insert(files / "dir");
    view.expanded_dirs.insert(files / "dir/sub");
    view.expanded_dirs.insert(files / "dir2");

    view.open_fs_prompt({FsPromptKind::Delete, files / "dir", true});
    view.explorer_action();
    EXPECT_EQ(view.status->text, "Deleted dir");
    EXPECT_EQ(tab_titles(view), (std::vector<std::string>{"c.txt", "y.txt"}));
    // y.txt was opened last, at index 4. The three tabs below dir stood before it, so it is now at
    // 1 and still the active one.
    EXPECT_EQ(view.active_tab, 1u);
    EXPECT_FALSE(view.expanded_dirs.contains(files / "dir"));
    EXPECT_FALSE(view.expanded_dirs.contains(files / "dir/sub"));
    // dir2 begins with the same letters but is not inside dir.
    EXPECT_TRUE(view.expanded_dirs.contains(files / "dir2"));
    EXPECT_FALSE(fs::exists(files / "dir"));
}

TEST_F(FsPromptViewTest, EnterNeverDeletesOnlyTheConfirmButtonDoes) {
    const auto doomed = files.write("doomed.txt", "");
    auto& view = view_on_files();
    view.open_fs_prompt({FsPromptKind::NewFile, files.path()});
    type_name(view, "typed");
    view.open_fs_prompt({FsPromptKind::Delete, doomed, false});
    EXPECT_EQ(view.fs_prompt_input->value(), "typed");  // a delete prompt leaves the input alone
    // The signal is emitted by hand because a delete prompt hides the input. If Enter gets here
    // all the same, both the file and the prompt must remain.
    emit view.fs_prompt_input->entered(false);
    EXPECT_TRUE(fs::exists(doomed));
    EXPECT_TRUE(view.fs_prompt);

    view.explorer_action();
    EXPECT_FALSE(fs::exists(doomed));
    EXPECT_EQ(view.status->text, "Deleted doomed.txt");
}

TEST_F(FsPromptViewTest, AFailedDeleteKeepsThePromptAndTheTabs) {
    const auto kept = files.write("kept.txt", "");
    auto& view = view_on_files();
    view.open_file(kept);
    // This file was never written, so the delete fails in the system, after the prompt has
    // accepted it.
    view.open_fs_prompt({FsPromptKind::Delete, files / "missing.txt", false});
    view.explorer_action();
    EXPECT_EQ(view.status->text, "Delete failed: No such file or directory (os error 2)");
    EXPECT_TRUE(view.status->status_is_error);
    // The prompt stays open after a failure, and the tab of kept.txt, which was not the target, is
    // left alone.
    EXPECT_TRUE(view.fs_prompt);
    EXPECT_EQ(view.tabs.size(), 1u);
}

}  // namespace
}  // namespace kelto::testing

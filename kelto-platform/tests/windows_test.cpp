// What the platform library does that is Windows' own: UTF-16 names with unpaired surrogates,
// verbatim paths, known folders, the UTF-16 command line and child processes.

#include "kelto-platform/files.hpp"
#include "kelto-platform/known_folders.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/pty.hpp"
#include "kelto-platform/search_path.hpp"
#include "kelto-platform/tests/env.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

namespace kelto {
namespace {
namespace fs = std::filesystem;

// A name with an unpaired high surrogate between "a" and "b", which no UTF-8 can hold.
const std::wstring kLoneSurrogate = std::wstring(L"a") + wchar_t(0xD800) + L"b";
// Vietnamese, outside every ANSI code page the tests run under.
const std::wstring kVietnamese = L"Th\x01B0 m\x1EE5" L"c";

fs::path test_child() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / "kelto-test-child.exe";
}

ProcessOutput run_child(std::vector<std::string> args, std::optional<std::string> input = {}) {
    ProcessSpec spec{.program = path_to_utf8(test_child()), .args = std::move(args), .input = std::move(input)};
    auto result = run_process(spec);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().full_text());
    return result ? *result : ProcessOutput{};
}

TEST(WindowsProcess, KillEndsARunningChildAndWaitSeesItGone) {
    auto child = start_process(ProcessSpec{.program = path_to_utf8(test_child()), .args = {"wait"}, .capture_output = false});
    ASSERT_TRUE(child);
    EXPECT_GT(child->id(), 0);
    EXPECT_EQ(child->has_exited(), false);
    ASSERT_TRUE(child->kill());
    ASSERT_TRUE(child->wait());
    EXPECT_EQ(child->has_exited(), true);
    child->detach();
    EXPECT_EQ(child->id(), -1);
    EXPECT_FALSE(child->wait());
}

// The run's control ends a child that stalls, or whose owner asks it to stop.
TEST(WindowsProcess, AStallOrAStopRequestEndsTheChild) {
    ProcessSpec stalled{.program = path_to_utf8(test_child()), .args = {"wait"}};
    stalled.control.stall_limit = std::chrono::milliseconds(300);
    const auto output = run_process(stalled);
    ASSERT_TRUE(output) << output.error().full_text();
    EXPECT_EQ(output->cutoff, Cutoff::Stalled);
    EXPECT_FALSE(output->succeeded());

    std::stop_source stop;
    stop.request_stop();
    ProcessSpec stopped{.program = path_to_utf8(test_child()), .args = {"wait"}};
    stopped.control.stop = stop.get_token();
    const auto ended = run_process(stopped);
    ASSERT_TRUE(ended) << ended.error().full_text();
    EXPECT_EQ(ended->cutoff, Cutoff::Stopped);
}

TEST(WindowsProcess, UncapturedOutputGoesNowhere) {
    auto child = start_process(ProcessSpec{.program = path_to_utf8(test_child()), .args = {"outputs", "4"}, .capture_output = false});
    ASSERT_TRUE(child);
    const auto output = child->finish();
    ASSERT_TRUE(output) << output.error().full_text();
    EXPECT_EQ(output->out, "");
    EXPECT_EQ(output->err, "");
    EXPECT_EQ(output->exit_code, 4);
}

TEST(WindowsPaths, AnUnpairedSurrogateIsShownAsOneReplacementAndKeptExactly) {
    const fs::path path = fs::path(L"C:\\projects") / kLoneSurrogate;
    EXPECT_EQ(path_display(path), "C:\\projects\\a\xEF\xBF\xBD" "b");
    EXPECT_EQ(file_name_display(path), "a\xEF\xBF\xBD" "b");
    EXPECT_FALSE(path_is_unicode(path));
    EXPECT_TRUE(path_is_unicode(fs::path(L"C:\\") / kVietnamese));
    EXPECT_EQ(path_from_utf8(path_to_utf8(path)), path);
    EXPECT_TRUE(path_equal(path, fs::path(L"c:/projects/") / kLoneSurrogate));
    EXPECT_FALSE(path_equal(path, fs::path(L"C:\\projects\\a\xFFFD" L"b")));
}

TEST(WindowsPaths, CanonicalFormIsTheSystemsWithoutTheVerbatimPrefix) {
    testing::TempDir dir;
    const fs::path folder = dir.mkdir(kVietnamese);
    const fs::path canonical = canonical_or_unchanged(folder);
    EXPECT_TRUE(canonical.is_absolute());
    EXPECT_FALSE(canonical.native().starts_with(L"\\\\?\\")) << path_display(canonical);
    EXPECT_TRUE(path_equal(canonical_or_unchanged(L"\\\\?\\" + canonical.native()), canonical));
    EXPECT_TRUE(path_equal(canonical_or_unchanged(folder / ".." / kVietnamese / "."), canonical));
    EXPECT_EQ(canonical_or_unchanged(dir / "missing" / "x"), dir / "missing" / "x");
}

TEST(WindowsKnownFolders, AreTheUsersApplicationDataFolders) {
    const auto roaming = roaming_app_data_dir();
    const auto local = local_app_data_dir();
    ASSERT_TRUE(roaming && local);
    EXPECT_TRUE(fs::is_directory(*roaming));
    EXPECT_TRUE(fs::is_directory(*local));
    EXPECT_NE(*roaming, *local);
    // The system's own variables name the same folders.
    EXPECT_TRUE(path_equal(*roaming, _wgetenv(L"APPDATA")));
    EXPECT_TRUE(path_equal(*local, _wgetenv(L"LOCALAPPDATA")));
}

TEST(WindowsFiles, AFailedWriteUnderANameOutsideTheCodePageIsAnError) {
    testing::TempDir dir;
    const fs::path target = dir / kVietnamese / "missing" / "a.txt";
    const Status written = write_file_atomically(target, "x");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().full_text().find("Th\xC6\xB0 m\xE1\xBB\xA5" "c"), std::string::npos) << written.error().full_text();
}

DWORD link_count(const fs::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known ? info.nNumberOfLinks : 0;
}

std::ptrdiff_t entries(const testing::TempDir& dir) {
    return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
}

TEST(WindowsFiles, AReadOnlyFileIsRefusedAsOnPosixAndLeftAsItWas) {
    testing::TempDir dir;
    const auto file = dir.write("locked.txt", "old");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    const DWORD before = GetFileAttributesW(file.c_str());
    const Status written = write_file_atomically(file, "new");
    const DWORD after = GetFileAttributesW(file.c_str());
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can be removed
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().outermost(), "Permission denied");
    EXPECT_EQ(testing::read_all(file), "old");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(after & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(entries(dir), 1);
}

TEST(WindowsFiles, AFolderIsRefusedAndLeftAsItWas) {
    testing::TempDir dir;
    const auto folder = dir.mkdir("settings.toml");
    const Status written = write_file_atomically(folder, "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().outermost(), "not a regular file");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(entries(dir), 1);
}

// Wine marks every file for backup (archive), so only Windows shows that mark cleared before.
TEST(WindowsFiles, TheNewFileKeepsTheAttributesOfTheOldOne) {
    for (const DWORD kept : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
        testing::TempDir dir;
        const auto file = dir.write("desktop.ini", "old");
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), kept));
        ASSERT_EQ(GetFileAttributesW(file.c_str()) & ~DWORD{FILE_ATTRIBUTE_ARCHIVE}, kept);
        ASSERT_TRUE(write_file_atomically(file, "new")) << kept;
        EXPECT_EQ(testing::read_all(file), "new");
        // Changed, so marked for the next backup.
        EXPECT_EQ(GetFileAttributesW(file.c_str()), kept | FILE_ATTRIBUTE_ARCHIVE) << kept;
        EXPECT_EQ(entries(dir), 1);
    }
}

TEST(WindowsFiles, AFileWithSeveralLinksIsWrittenInPlace) {
    testing::TempDir dir;
    const auto file = dir.write("a.txt", "old content");
    if (!CreateHardLinkW((dir / "b.txt").c_str(), file.c_str(), nullptr))
        GTEST_SKIP() << "this file system makes no hard links (error " << GetLastError() << ")";
    ASSERT_EQ(link_count(file), 2u);
    ASSERT_TRUE(write_file_atomically(file, "new"));
    EXPECT_EQ(testing::read_all(dir / "b.txt"), "new");
    EXPECT_EQ(link_count(file), 2u);
    EXPECT_EQ(entries(dir), 2);
}

// A name so long that no temporary name fits beside it stands for any folder that takes no new
// file while the file itself can be written. The verbatim prefix lifts the limit on the whole
// path, so that only the name's own length is in the way.
TEST(WindowsFiles, WithoutRoomForATemporaryFileTheFileIsWrittenInPlace) {
    testing::TempDir dir;
    const fs::path verbatim = L"\\\\?\\" + dir.path().native();
    const auto file = verbatim / std::wstring(250, L'n');
    std::ofstream(file, std::ios::binary) << "old content";
    ASSERT_EQ(testing::read_all(file), "old content");
    ASSERT_TRUE(write_file_atomically(file, "new"));
    EXPECT_EQ(testing::read_all(file), "new");
    EXPECT_FALSE(write_file_atomically(verbatim / std::wstring(252, L'm'), "new"));  // nothing to write in place
    EXPECT_EQ(entries(dir), 1);
}

TEST(WindowsProcess, TheFirstArgumentIsReadAsUtf16) {
    for (const std::wstring& name : {kVietnamese, kLoneSurrogate, std::wstring(L"with blank")}) {
        const std::string argument = path_to_utf8(fs::path(L"C:\\") / name);
        EXPECT_EQ(run_child({argument}).out, argument);
    }
}

TEST(WindowsProcess, PassesEveryArgumentWhole) {
    const std::string lone = path_to_utf8(kLoneSurrogate);
    const auto output = run_child({"args", "a b", "\"q\"", "%PATH%", "x;y&z", "", "back\\slash\\", "tail\\\\\"", lone});
    EXPECT_EQ(output.out, "<a b><\"q\"><%PATH%><x;y&z><><back\\slash\\><tail\\\\\"><" + lone + ">");
}

TEST(WindowsProcess, SeparatesTheOutputsAndReportsTheExitCode) {
    const auto output = run_child({"outputs", "3"});
    EXPECT_EQ(output.out, "out\n");
    EXPECT_EQ(output.err, "err\n");
    EXPECT_EQ(output.exit_code, 3);
    EXPECT_FALSE(output.succeeded());
}

TEST(WindowsProcess, LargeInputAndOutputsDoNotDeadlockAndAnEarlyExitDoesNotHang) {
    std::string input;
    for (int i = 0; input.size() < 2u * 1024 * 1024; ++i) input += "line " + std::to_string(i) + "\n";
    const auto echoed = run_child({"echo"}, input);
    EXPECT_EQ(echoed.out, input);
    EXPECT_EQ(echoed.err.size(), 1u << 20);
    EXPECT_TRUE(echoed.input_complete);

    const auto stopped = run_child({"exit"}, std::string(4 * 1024 * 1024, 'x'));
    EXPECT_TRUE(stopped.succeeded());
    EXPECT_FALSE(stopped.input_complete);
}

TEST(WindowsProcess, WorkingFolderAndEnvironment) {
    testing::TempDir dir;
    const fs::path folder = dir.mkdir(kVietnamese);
    testing::set_env("KELTO_INHERITED", "kept");
    testing::set_env("KELTO_REPLACED", "old");
    ProcessSpec spec{.program = path_to_utf8(test_child()), .args = {"where", "KELTO_INHERITED", "KELTO_REPLACED", "KELTO_ADDED"}};
    spec.working_dir = folder;
    spec.extra_env = {{"kelto_replaced", "new"}, {"KELTO_ADDED", "added"}};  // names ignore case
    const auto output = run_process(spec);
    testing::unset_env("KELTO_INHERITED");
    testing::unset_env("KELTO_REPLACED");
    ASSERT_TRUE(output);
    EXPECT_EQ(output->out, path_to_utf8(folder) + "\nkept\nnew\nadded\n");
}

TEST(WindowsProcess, TheChildHasNoConsoleWindow) { EXPECT_EQ(run_child({"console-window"}).out, "none"); }

// A program in the current folder never runs in place of the one on the PATH: a workspace that
// holds a "git.exe" cannot run it by being the current folder.
TEST(WindowsProcess, ABareNameIsFoundOnThePathAndNeverInTheCurrentFolder) {
    testing::TempDir dir;
    const fs::path workspace = dir.mkdir("workspace");
    const fs::path tools = dir.mkdir("tools");
    fs::copy_file(test_child(), workspace / "git.exe");
    const fs::path saved_folder = fs::current_path();
    const std::wstring saved_path = _wgetenv(L"PATH");
    fs::current_path(workspace);
    _wputenv_s(L"PATH", (L"C:\\kelto-no-such-folder;" + tools.native()).c_str());
    const auto missing = run_process(ProcessSpec{.program = "git", .args = {"self"}});
    fs::copy_file(test_child(), tools / "git.exe");
    const auto found = run_process(ProcessSpec{.program = "git", .args = {"self"}});
    fs::current_path(saved_folder);
    _wputenv_s(L"PATH", saved_path.c_str());

    EXPECT_FALSE(missing);
    ASSERT_TRUE(found);
    EXPECT_TRUE(path_equal(path_from_utf8(found->out), tools / "git.exe")) << found->out;
}

// Installers write folders with spaces into "PATH" in quotes. The search that tells whether a
// program is there and the one that starts it read the same folders, quotes removed, so the shell
// that a new terminal picks is the one that starts.
TEST(WindowsProcess, AQuotedPathEntryIsSearchedWithoutItsQuotes) {
    testing::TempDir dir;
    const fs::path tools = dir.mkdir("Power Shell 7");
    fs::copy_file(test_child(), tools / "kelto-shell.exe");
    const std::wstring saved_path = _wgetenv(L"PATH");
    _wputenv_s(L"PATH", (L"\"" + tools.native() + L"\";C:\\windows\\system32").c_str());
    const auto found = find_on_search_path("kelto-shell.exe");
    const auto started = run_process(ProcessSpec{.program = "kelto-shell", .args = {"self"}});
    _wputenv_s(L"PATH", saved_path.c_str());

    ASSERT_TRUE(found);
    EXPECT_TRUE(path_equal(*found, tools / "kelto-shell.exe"));
    ASSERT_TRUE(started) << started.error().full_text();
    EXPECT_TRUE(path_equal(path_from_utf8(started->out), tools / "kelto-shell.exe")) << started->out;
}

// Closing a tab whose program floods the pseudo console returns although nobody reads the output
// any more: Windows' ClosePseudoConsole waits until the console's last output is written.
TEST(WindowsPseudoConsole, ClosesWhileItsProgramFloodsAndNobodyReads) {
    auto terminal = PseudoTerminal::open(24, 80);
    ASSERT_TRUE(terminal) << terminal.error().full_text();
    auto child = terminal->spawn(PtyCommand{.program = path_to_utf8(test_child()), .args = {"flood"}});
    ASSERT_TRUE(child) << child.error().full_text();
    terminal->release_client_side();
    {
        // As a closing tab does: its reader stops and is gone before the terminal closes.
        auto reader = terminal->reader();
        ASSERT_TRUE(reader);
        reader->stop_signal()->stop();
    }
    { const PseudoTerminal closing = std::move(*terminal); }
    EXPECT_TRUE(child->kill());
}

// A pseudo console keeps its output open after its program has gone, until it is closed. A
// terminal tab shows that its shell ended when the output ends, so the end must come.
TEST(WindowsPseudoConsole, TheOutputEndsWhenItsProgramExits) {
    auto terminal = PseudoTerminal::open(24, 80);
    ASSERT_TRUE(terminal) << terminal.error().full_text();
    auto child = terminal->spawn(PtyCommand{.program = "cmd", .args = {"/c", "exit", "3"}});
    ASSERT_TRUE(child) << child.error().full_text();
    terminal->release_client_side();
    auto reader = terminal->reader();
    ASSERT_TRUE(reader) << reader.error().full_text();
    const auto stop = reader->stop_signal();
    // Reads as a terminal tab does; whether the output ended without an error.
    auto ended = std::async(std::launch::async, [&reader] {
        std::array<char, 4096> buffer{};
        for (;;) {
            const auto n = reader->read(buffer.data(), buffer.size());
            if (!n || *n == 0) return n.has_value();
        }
    });
    // Only a fail-safe: without the end of the output the read would wait for good.
    bool stopped = false;
    if (ended.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        stopped = true;
        stop->stop();
    }
    EXPECT_TRUE(ended.get());
    EXPECT_FALSE(stopped) << "the output never ended";
    EXPECT_TRUE(terminal->resize(30, 100));  // a closed console is resized as nothing
    EXPECT_TRUE(child->kill());              // an ended program is no error
}

}  // namespace
}  // namespace kelto

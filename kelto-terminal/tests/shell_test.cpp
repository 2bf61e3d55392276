/*
 * Exercises shell selection, PATH lookup and external terminal launching against a throwaway
 * folder instead of the machine's own tools. The fixture builds that folder, tests put stub
 * scripts in its bin subfolder, and scoped environment overrides steer the lookups there.
 * Overrides end in reverse order of creation, so nested ones for the same variable unwind to the
 * first value. The environment and the current folder belong to the whole process, so these tests
 * must not run beside others in the same process.
 */
#include "kelto-terminal/external_terminal.hpp"
#include "kelto-terminal/shell.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace kelto {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string because a later setenv may overwrite the storage getenv points to.
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) ::setenv(name_, value->c_str(), 1);
        else ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel test processes out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("kelto-shell-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
    }
    void TearDown() override {
        std::error_code ec;
        // Leaves dir_ before deleting it, since a test may have made it the current folder. The
        // error_code form keeps a failure here from throwing and skipping the removal.
        fs::current_path(old_cwd_, ec);
        fs::remove_all(dir_);
    }
    void make_script(const fs::path& path, const std::string& body) {
        // The temporary stream closes at the end of this statement, so the script is written out
        // before anything runs it.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
    }

    fs::path dir_;
    fs::path old_cwd_ = fs::current_path();
};

TEST_F(ShellTest, IsOnPathCountsFilesOnly) {
    fs::create_directories(dir_ / "bin" / "pwsh");
    {
        ScopedEnv path("PATH", (dir_ / "bin").string());
        EXPECT_FALSE(is_on_path("pwsh"));  // a folder of that name
        make_script(dir_ / "bin" / "tool", "");
        EXPECT_TRUE(is_on_path("tool"));
    }
    {
        ScopedEnv path("PATH", std::nullopt);
        EXPECT_FALSE(is_on_path("tool"));
    }
    {
        // An empty entry stands for the current folder.
        ScopedEnv path("PATH", "/nonexistent::");
        fs::current_path(dir_ / "bin");
        EXPECT_TRUE(is_on_path("tool"));
    }
}

TEST_F(ShellTest, DefaultShellPrefersPwshThenShellThenSh) {
    ScopedEnv path("PATH", (dir_ / "bin").string());
    {
        ScopedEnv shell("SHELL", "/usr/bin/zsh");
        const ShellCommand chosen = default_shell();
        EXPECT_EQ(chosen.program, "/usr/bin/zsh");
        EXPECT_TRUE(chosen.args.empty());
        EXPECT_EQ(chosen.label, "zsh");
        make_script(dir_ / "bin" / "pwsh", "");
        const ShellCommand pwsh = default_shell();
        EXPECT_EQ(pwsh.program, "pwsh");
        EXPECT_EQ(pwsh.args, std::vector<std::string>{"-NoLogo"});
        EXPECT_EQ(pwsh.label, "pwsh");
        // Removed so that the checks below, without SHELL, reach the last choice.
        fs::remove(dir_ / "bin" / "pwsh");
    }
    ScopedEnv no_shell("SHELL", std::nullopt);
    EXPECT_EQ(default_shell().program, "/bin/sh");
    EXPECT_EQ(default_shell().label, "sh");
}

TEST_F(ShellTest, ExternalTerminalStartsDetachedInTheFolderOrReportsFailure) {
    const fs::path record = dir_ / "record.txt";
    // The script writes to a .tmp name and renames it last, so once record.txt exists both of its
    // lines are complete.
    make_script(dir_ / "bin" / "my-term", "pwd > '" + record.string() + ".tmp'; echo \"$#\" >> '" + record.string() +
                                              ".tmp'; mv '" + record.string() + ".tmp' '" + record.string() + "'\n");
    ScopedEnv path("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
    {
        ScopedEnv terminal("TERMINAL", "my-term");
        const auto launches = external_terminal_launches(dir_);
        ASSERT_EQ(launches.size(), 2u);
        EXPECT_EQ(launches[0].program, "my-term");
        EXPECT_EQ(launches[1].program, "x-terminal-emulator");
        EXPECT_EQ(external_terminal_launches(dir_ / "record.txt")[0].working_dir, fs::path("."));  // not a folder

        ASSERT_TRUE(open_external_terminal(dir_));
        // The launch does not wait for the script, so poll for up to 500 * 10 ms, about 5 seconds.
        for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::string cwd, argc;
        std::getline(in, cwd);
        std::getline(in, argc);
        EXPECT_EQ(fs::path(cwd), fs::canonical(dir_));
        EXPECT_EQ(argc, "0");
    }
    ScopedEnv terminal("TERMINAL", "no-such-terminal");
    // Without /usr/bin and /bin on the PATH, the fallback x-terminal-emulator is not found there
    // either, so no launch succeeds.
    ScopedEnv only_our_bin("PATH", (dir_ / "bin").string());
    const Status failed = open_external_terminal(dir_);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().outermost(), "failed to launch external terminal window");
}

}  // namespace
}  // namespace kelto

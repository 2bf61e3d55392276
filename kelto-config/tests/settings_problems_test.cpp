// A settings file that cannot be used as written: start-up never crashes on it, the reason is
// told, and its bytes are kept before the first save writes over them.

#include "kelto-config/settings.hpp"

#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace kelto {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// Settings are read on the main thread at start-up; the task runs on a thread with the stack that
// thread has by default.
void run_with_startup_stack(std::function<void()> task) {
#ifdef _WIN32
    constexpr std::size_t kStack = std::size_t{1} << 20;  // the linker's default
    const HANDLE thread = CreateThread(
        nullptr, kStack, [](LPVOID arg) -> DWORD { return (*static_cast<std::function<void()>*>(arg))(), 0; }, &task,
        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    constexpr std::size_t kStack = std::size_t{8} << 20;  // the usual stack limit of a process
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStack);
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attr, [](void* arg) -> void* { return (*static_cast<std::function<void()>*>(arg))(), nullptr; }, &task);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(made, 0);
    pthread_join(thread, nullptr);
#endif
}

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    text.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

std::string dotted_key(std::size_t parts) { return "a" + repeated(".a", parts - 1); }

TEST(SettingsNesting, DeepKeysHeadersAndValuesAreRefusedBeforeTheReaderSeesThem) {
    const std::string cases[] = {
        dotted_key(150'000) + " = 1\n",                                    // 300 KB in one key
        "[" + dotted_key(200'000) + "]\n",                                 // a table header
        "x = " + repeated("{a=", 100'000) + "1" + repeated("}", 100'000) + "\n",
        "x = " + repeated("[", 200'000) + repeated("]", 200'000) + "\n",
        // A multi-line string may end in quotes of its own; what follows on its line still counts.
        "x = [\"\"\"a\"\"\"\", " + repeated("[", 200'000) + repeated("]", 200'000) + "]\n",
    };
    run_with_startup_stack([&] {
        for (const auto& text : cases) {
            const LoadedSettings loaded = parse_settings_checked("font_size = 18\n" + text);
            EXPECT_EQ(loaded.settings, Settings::defaults()) << text.substr(0, 40);
            EXPECT_EQ(loaded.problem, "nesting deeper than 64 levels on line 2") << text.substr(0, 40);
        }
    });
}

TEST(SettingsNesting, SixtyFourLevelsAndBracketsInTextStillLoad) {
    const std::string loading[] = {
        dotted_key(64) + " = 1\n",
        "[" + dotted_key(63) + "]\n",
        "x = " + repeated("[", 64) + repeated("]", 64) + "\n",
        "x = \"" + repeated("[{.", 100) + "\" # " + repeated("[", 100) + "\n",
        "x = '''\n" + repeated("[", 100) + "\n'''\ny = \"\"\"" + repeated(".", 100) + "\\\"\"\"\"\n",
    };
    for (const auto& text : loading) {
        const LoadedSettings loaded = parse_settings_checked("font_size = 18\n" + text);
        EXPECT_EQ(loaded.problem, std::nullopt) << text;
        EXPECT_EQ(loaded.settings.font_size, 18.0f) << text;
    }
    EXPECT_EQ(parse_settings_checked("font_size = 18\n" + dotted_key(65) + " = 1\n").problem,
              "nesting deeper than 64 levels on line 2");
}

TEST(SettingsProblems, TheReasonNamesTheKeyOrTheLine) {
    struct Case {
        std::string text;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"font_size = 18\nother = [1, \"a\"]\n", std::nullopt},
        {"font_size = 18\nkeep_alive_secs = \"forever\"\n", "wrong value for keep_alive_secs"},
        {"font_size = 18\n\"tab_size\" = -1\n", "wrong value for tab_size"},
        {"font_size = 18\nai_model = \"x\"\nnot toml\n", "syntax error on line 3"},
        {"font_size = 18\nfont_size = 18\n", "syntax error on line 2"},
        {"x = \"\xFF\"\n", "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const LoadedSettings loaded = parse_settings_checked(c.text);
        EXPECT_EQ(loaded.problem, c.problem) << c.text;
        if (c.problem) {
            EXPECT_EQ(loaded.settings, Settings::defaults()) << c.text;
        }
    }
    TempDir dir;
    EXPECT_EQ(read_settings_file_checked(dir / "settings.toml").problem, std::nullopt);  // no file is no problem
    dir.mkdir("settings.toml");
    EXPECT_TRUE(read_settings_file_checked(dir / "settings.toml").problem);
}

constexpr std::string_view kHandWritten =
    "# mine\n"
    "font_size = 18\n"
    "ollama_url = \"http://gpu-box:11434\"\n"
    "ai_model = \"llama3:8b\"\n"
    "keep_alive_secs = \"forever\"\n";

TEST(SettingsBackup, TheFirstSaveKeepsTheUsersBytes) {
    TempDir dir;
    const auto file = dir.write("settings.toml", kHandWritten);
    dir.write("settings.toml.bak", "an older copy");
    LoadedSettings loaded = read_settings_file_checked(file);
    EXPECT_EQ(loaded.settings, Settings::defaults());  // the rule for what is in effect holds
    loaded.settings.font_size = 15;
    ASSERT_TRUE(write_settings_file(file, loaded.settings));
    EXPECT_EQ(testing::read_all(dir / "settings.toml.bak"), kHandWritten);
    EXPECT_EQ(testing::read_all(file), render_settings(loaded.settings).value());  // written as ever

    loaded.settings.font_size = 16;  // the file is now the written form: the copy stays
    ASSERT_TRUE(write_settings_file(file, loaded.settings));
    EXPECT_EQ(testing::read_all(dir / "settings.toml.bak"), kHandWritten);
}

TEST(SettingsBackup, OnlyAFileThatIsExactlyTheWrittenFormGoesWithoutACopy) {
    Settings odd;
    odd.font_size = 13.1f;
    odd.backend_mode = BackendMode::Ollama;
    const std::string written = render_settings(odd).value();
    struct Case {
        std::string text;
        bool kept;
    };
    const Case cases[] = {
        {render_settings(Settings::defaults()).value(), false},
        {written, false},
        {"font_size = 18\n", true},                // loads, but holds less than the written form
        {"# mine\n" + written, true},              // a comment
        {written + "extra = 1\n", true},           // another key
        {"font_size = 13.1\n" + written.substr(written.find('\n') + 1), true},  // another form of a value
        {"font_size = 18\ntab_size = 4.0\n", true},  // a wrong value
        {"font_size = \n", true},                    // a syntax error
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir.write("settings.toml", c.text);
        ASSERT_TRUE(write_settings_file(file, Settings::defaults())) << c.text;
        EXPECT_EQ(fs::exists(dir / "settings.toml.bak"), c.kept) << c.text;
        if (c.kept) {
            EXPECT_EQ(testing::read_all(dir / "settings.toml.bak"), c.text);
        }
    }
}

TEST(SettingsBackup, WhenTheCopyCannotBeKeptTheFileIsNotWritten) {
    TempDir dir;
    const auto file = dir.write("settings.toml", kHandWritten);
    dir.mkdir("settings.toml.bak");
    EXPECT_FALSE(write_settings_file(file, Settings::defaults()));
    EXPECT_EQ(testing::read_all(file), kHandWritten);
}

}  // namespace
}  // namespace kelto

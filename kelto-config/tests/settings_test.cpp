/*
 * Checks how settings become TOML text, reach the disk and come back, and where the config folder
 * lies. Some tests call render_settings and parse_settings on text alone, the others go through a
 * file in a temporary folder. Reading hands back a whole Settings value even for a bad or missing
 * file, so those cases compare with Settings::defaults(), while rendering and writing can fail and
 * say so. The parts left out on Windows cover special files, permission bits and the environment
 * variables behind config_dir, which a fixture puts back after its test.
 */
#include "kelto-config/settings.hpp"

#include "kelto-config/session.hpp"

#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-platform/tests/system_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <cfloat>
#include <cmath>

namespace kelto {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// Compared byte for byte, so the order of the keys, the ".0" on the font size and the final
// newline all count. A changed default or a new key has to be entered here as well.
constexpr std::string_view kDefaultFile =
    "font_size = 14.0\n"
    "tab_size = 4\n"
    "soft_wrap = false\n"
    "show_ignored_files = false\n"
    "backend_mode = \"Auto\"\n"
    "ollama_url = \"http://127.0.0.1:11434\"\n"
    "ai_model = \"qwen2.5-coder:1.5b\"\n"
    "keep_alive_secs = 30\n"
    "commit_style = \"Conventional\"\n"
    "commit_language = \"English\"\n";

TEST(SettingsFile, DefaultsAreWrittenAsTheTenLines) {
    TempDir dir;
    // Neither "nested" nor "Kelto" exists yet, so the write has to create the missing parent
    // folders itself.
    const auto file = dir / "nested" / "Kelto" / "settings.toml";
    ASSERT_TRUE(write_settings_file(file, Settings::defaults()));
    EXPECT_EQ(testing::read_all(file), kDefaultFile);
}

TEST(SettingsFile, FontSizeIsWrittenShortestPositional) {
    struct Case {
        float value;
        const char* line;
    };
    // The digits are those of the float widened to double: 13.1f is really 13.1000003814..., hence
    // the long tail. Large and small values are spelled out without an exponent, and whole numbers
    // keep ".0" so that TOML still sees a float.
    const Case cases[] = {
        {14.0f, "font_size = 14.0\n"},
        {13.1f, "font_size = 13.100000381469727\n"},
        {0.5f, "font_size = 0.5\n"},
        {1e10f, "font_size = 10000000000.0\n"},
        {1e-7f, "font_size = 0.00000010000000116860974\n"},
        {-0.0f, "font_size = -0.0\n"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.font_size = c.value;
        const std::string text = render_settings(s).value();
        // Cuts out the first line with its newline, which works because font_size is the first key
        // written.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.line);
        // Negative zero equals zero here, so its sign is checked by the text comparison above and
        // not by this one.
        EXPECT_EQ(parse_settings(text).font_size, c.value) << c.line;
    }
}

// The short 13.1 typed by a user grows to the long form on the first save, yet both spellings
// narrow to the same float, so the setting itself does not drift.
TEST(SettingsFile, ThirteenPointOneRoundTrips) {
    TempDir dir;
    const auto file = dir.write("settings.toml", "font_size = 13.1\n");
    const Settings read = read_settings_file(file);
    EXPECT_EQ(read.font_size, 13.1f);
    ASSERT_TRUE(write_settings_file(file, read));
    const std::string text = testing::read_all(file);
    EXPECT_EQ(text.substr(0, text.find('\n')), "font_size = 13.100000381469727");
    EXPECT_EQ(read_settings_file(file), read);
}

TEST(SettingsFile, EveryFieldRoundTrips) {
    TempDir dir;
    // Each value below differs from the default, so a field lost on the way out or in would come
    // back as its default and fail the comparison.
    Settings s;
    s.font_size = 40;
    s.tab_size = 8;
    s.soft_wrap = true;
    s.show_ignored_files = true;
    s.backend_mode = BackendMode::OpenAiCompatible;
    // Mixes characters a basic TOML string must escape (quote, backslash, control 0x01, DEL) with
    // a two-byte letter. The space after \x7F is needed: "c", "a" and "f" are hex digits and would
    // join the escape.
    s.ollama_url = "http://host:1/\"quoted\"\\path\ttab\x01\x7F caf\xC3\xA9";
    // Empty text and the zero below are values of their own and must not be taken for "not set".
    s.ai_model = "";
    s.keep_alive_secs = 0;
    s.commit_style = CommitStyle::DetailedBullets;
    s.commit_language = CommitLanguage::Vietnamese;
    const auto file = dir / "settings.toml";
    ASSERT_TRUE(write_settings_file(file, s));
    EXPECT_EQ(read_settings_file(file), s);
}

TEST(SettingsFile, UnrepresentableValuesFailBeforeTheFileIsTouched) {
    TempDir dir;
    const auto file = dir.write("settings.toml", "old");
    Settings s;
    // 2^63 is one more than the largest signed 64-bit integer, the range TOML integers are
    // expected to fit.
    s.tab_size = std::uint64_t{1} << 63;
    EXPECT_FALSE(write_settings_file(file, s));
    // Starts again from good values, so that the string alone makes the second write fail.
    s = Settings::defaults();
    // The byte 0xFF never occurs in UTF-8, and a TOML file must be UTF-8.
    s.ai_model = "bad\xFF";
    EXPECT_FALSE(write_settings_file(file, s));
    EXPECT_EQ(testing::read_all(file), "old");
}

TEST(SettingsFile, ReadingFollowsTheRules) {
    const Settings defaults = Settings::defaults();
    // Builds an expected value from the defaults plus the named change, so each case also checks
    // that the keys it leaves out keep their defaults.
    const auto with = [&](auto change) {
        Settings s = defaults;
        change(s);
        return s;
    };
    struct Case {
        std::string text;
        Settings expected;
    };
    // An enum may be a plain string or a table with one key holding an empty table or array.
    // Unknown keys and sections are ignored, and key names are case-sensitive. U+F0000 U+F0001 is
    // exactly what shield_toml_text makes of U+00A0, so the case holding both proves they stay
    // apart; the same marker spelled as a \U escape gives the defaults. The bad cases mostly set
    // font_size to 20 first, so a partly applied file would show.
    const Case cases[] = {
        {"", defaults},
        {"# only a comment\n", defaults},
        {"font_size = 18\n", with([](Settings& s) { s.font_size = 18; })},
        {"font_size = 16\n", with([](Settings& s) { s.font_size = 16; })},
        {"font_size = 40.0\n", with([](Settings& s) { s.font_size = 40; })},
        {"tab_size = 2\nkeep_alive_secs = 0\n", with([](Settings& s) { s.tab_size = 2, s.keep_alive_secs = 0; })},
        {"backend_mode = \"OpenAiCompatible\"\n", with([](Settings& s) { s.backend_mode = BackendMode::OpenAiCompatible; })},
        {"backend_mode = { Ollama = {} }\n", with([](Settings& s) { s.backend_mode = BackendMode::Ollama; })},
        {"commit_style = { ConciseOneLine = [] }\n", with([](Settings& s) { s.commit_style = CommitStyle::ConciseOneLine; })},
        {"[commit_language.Vietnamese]\n", with([](Settings& s) { s.commit_language = CommitLanguage::Vietnamese; })},
        {"\"soft_wrap\" = true\n", with([](Settings& s) { s.soft_wrap = true; })},
        {"ai_model = ''\nollama_url = '''x'''\n", with([](Settings& s) { s.ai_model = "", s.ollama_url = "x"; })},
        {"\xEF\xBB\xBFshow_ignored_files = true\n", with([](Settings& s) { s.show_ignored_files = true; })},
        {"ai_model = \"caf\xC3\xA9\" # \xC3\xA9\nollama_url = '''\xC3\xA9\n'\xC3\xA9'''' # \"\n",
         with([](Settings& s) { s.ai_model = "caf\xC3\xA9", s.ollama_url = "\xC3\xA9\n'\xC3\xA9'"; })},
        {"ai_model = \"\"\"\\\"\"\"\xC3\xA9\"\"\"\"\n", with([](Settings& s) { s.ai_model = "\"\"\"\xC3\xA9\""; })},
        {"ai_model = \"\xC2\xA0\xEF\xBB\xBF\xF3\xB0\x80\x80\xF3\xB0\x80\x81\"\n",
         with([](Settings& s) { s.ai_model = "\xC2\xA0\xEF\xBB\xBF\xF3\xB0\x80\x80\xF3\xB0\x80\x81"; })},
        {"\"\xC3\xA9\" = 1\n\"\xC3\xBC\" = 2\n", defaults},
        {"other = 1\n[[more]]\nx = [1, \"a\"]\n", defaults},
        {"Font_Size = 20\n", defaults},
        {"[section]\nfont_size = 20\n", defaults},
        // Any one bad value gives the defaults for every field.
        {"font_size = 20\ntab_size = 4.0\n", defaults},
        {"font_size = 20\ntab_size = -1\n", defaults},
        {"font_size = 20\nsoft_wrap = \"true\"\n", defaults},
        {"font_size = 20\nollama_url = 5\n", defaults},
        {"font_size = 20\nbackend_mode = \"ollama\"\n", defaults},
        {"font_size = 20\nbackend_mode = {}\n", defaults},
        {"font_size = 20\nbackend_mode = { Ollama = {}, Auto = {} }\n", defaults},
        {"font_size = 20\nbackend_mode = { Ollama = 1 }\n", defaults},
        {"font_size = 20\nbackend_mode = { Ollama = [1] }\n", defaults},
        {"font_size = \"20\"\n", defaults},
        {"font_size = 1979-05-27\n", defaults},
        {"font_size = [20]\n", defaults},
        {"font_size = 20\nfont_size = 20\n", defaults},
        {"font_size = 20\nnot toml\n", defaults},
        {"font_size = 20\nx = \"\xFF\"\n", defaults},
        {"font_size = 20\nx = 1 \xC3\xA9\n", defaults},
        {"font_size = 20\n\xEF\xBB\xBB = 1\n", defaults},
        {"font_size = 20\n\"\xC3\xA9\" = 1\n\"\xC3\xA9\" = 2\n", defaults},
        {"font_size = 20\nx = 1\xC2\xA0\n", defaults},
        {"font_size = 20\nx = \"\\U000f0000\"\n", defaults},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto file = dir.write("settings.toml", c.text);
        EXPECT_EQ(read_settings_file(file), c.expected) << c.text;
    }
    EXPECT_EQ(read_settings_file(dir / "missing.toml"), defaults);
}

TEST(SettingsFile, HugeFloatsNarrowLikeHardware) {
    // 1e300 is a valid double but far beyond float, so it becomes infinity instead of counting as
    // a bad value.
    EXPECT_TRUE(std::isinf(parse_settings("font_size = 1e300\n").font_size));
    // Slightly above FLT_MAX as a double, but less than half a float step away, so it rounds down
    // to FLT_MAX.
    EXPECT_EQ(parse_settings("font_size = 3.4028235e38\n").font_size, FLT_MAX);
    // NaN is unequal even to itself, so no comparison of whole Settings could check this.
    EXPECT_TRUE(std::isnan(parse_settings("font_size = nan\n").font_size));
    Settings s;
    s.font_size = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(parse_settings(render_settings(s).value()), s);
}

TEST(SettingsFile, ReplacesTheTargetOfALink) {
    KELTO_SKIP_WITHOUT_SYMLINKS();
    TempDir dir;
    const auto real = dir.write("real.toml", "font_size = 20\n");
    // The link's text is relative and resolves against the folder holding the link, not the
    // current one.
    fs::create_symlink("real.toml", dir / "settings.toml");
    ASSERT_TRUE(write_settings_file(dir / "settings.toml", Settings::defaults()));
    // Renaming a new file over the given path would turn the link into a plain file and leave
    // real.toml with its old text.
    EXPECT_TRUE(fs::is_symlink(dir / "settings.toml"));
    EXPECT_EQ(testing::read_all(real), kDefaultFile);
}

#ifndef _WIN32  // FIFOs, devices and permission bits as POSIX has them
// Kelto's own files in a shape no editor leaves behind: start-up still gets the defaults at once.
TEST(ConfigFiles, AFolderAFifoOrAnEndlessDeviceGiveTheDefaults) {
    TempDir dir;
    dir.mkdir("folder");
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // /dev/zero has no end, so reading until end of file would never finish.
    fs::create_symlink("/dev/zero", dir / "zero");
    for (const char* name : {"folder", "fifo", "zero"}) {
        EXPECT_EQ(read_settings_file(dir / name), Settings::defaults()) << name;
        EXPECT_EQ(read_session_file(dir / name), SessionState{}) << name;
    }
}

TEST(ConfigFiles, SavingKeepsPermissionsAndRefusesAReadOnlyFile) {
    TempDir dir;
    const auto settings = dir.write("settings.toml", "font_size = 20\n");
    const auto session = dir.write("session.json", "{}");
    // Group write is a bit the usual umask takes from new files, so it survives only if the save
    // carries the old permissions over.
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write, fs::perm_options::replace);
    ASSERT_TRUE(write_settings_file(settings, Settings::defaults()));
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
    // A rename needs write access to the folder and not to the file, so replacing the file that
    // way would not by itself respect this read-only bit.
    fs::permissions(session, fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_FALSE(write_session_file(session, SessionState{}));
    EXPECT_EQ(testing::read_all(session), "{}");
}
#endif

#ifndef _WIN32  // the XDG folders stand in for the Windows known folders elsewhere
// The environment belongs to the whole process, so a change left behind would reach later tests in
// the same run.
class ConfigDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The values are copied into strings, as a pointer from getenv may go stale once setenv or
        // unsetenv runs.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        // XDG_CONFIG_HOME is unset first, so it ends up unset if it was so before. HOME needs no
        // such step: the test only ever removes it.
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Holds just the variables that were set at the start; an absent one has no entry.
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ConfigDirTest, UsesTheRoamingFolderElseTheCurrentFolder) {
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(config_dir(), dir / "Kelto");
    Settings s;
    s.tab_size = 2;
    // The Kelto folder does not exist yet, so saving has to create it.
    ASSERT_TRUE(save_settings(s));
    EXPECT_TRUE(fs::is_regular_file(dir / "Kelto" / "settings.toml"));
    EXPECT_EQ(load_settings(), s);

    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    // With both variables gone the result is a relative path, which follows the current folder.
    EXPECT_EQ(config_dir(), fs::path(".") / "Kelto");
}
#endif

}  // namespace
}  // namespace kelto

/*
 * Loads and saves the settings as a small TOML file and maps the enum settings to their written
 * names. Loading turns a missing file into plain defaults and an unreadable one into defaults plus
 * a problem text. Saving renders the whole text first, then backs up an existing file whose bytes
 * a rewrite would not reproduce, and last replaces the file. The renderer therefore has two uses:
 * it produces the output and decides whether a backup is needed.
 */
#include "kelto-config/settings.hpp"

#include "kelto-platform/files.hpp"
#include "kelto-platform/known_folders.hpp"
#include "kelto-platform/utf8.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace kelto {
namespace fs = std::filesystem;

namespace {

// The file is a few hundred bytes; the limit only keeps a link to a device from filling the memory.
constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;

// Each array is indexed by the enum's numeric value in both directions, so its order must follow
// the enumerators; a mismatch would silently save one choice under another's name.
constexpr std::array<std::string_view, 4> kBackendModeNames{"Auto", "Ollama", "ManagedSidecar", "OpenAiCompatible"};
constexpr std::array<std::string_view, 3> kCommitStyleNames{"Conventional", "ConciseOneLine", "DetailedBullets"};
constexpr std::array<std::string_view, 2> kCommitLanguageNames{"English", "Vietnamese"};

template <class E, std::size_t N>
std::optional<E> variant_from_name(const std::array<std::string_view, N>& names, std::string_view name) {
    // The match is exact and case-sensitive: "Auto" gives the value 0, "auto" gives nothing.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

// Shortest positional digits that read back as the same double; ".0" marks an integral value.
std::string toml_float(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::array<char, 400> buffer{};  // the longest fixed form of a double is about 330 characters
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), ec == std::errc{} ? end : buffer.data());
    // TOML reads digits without a point as an integer, so 14 is written as 14.0, while 13.5 stays
    // as it is.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

Result<std::string> toml_integer(std::string_view key, std::uint64_t value) {
    // TOML integers are signed 64-bit here: 9223372036854775807 is accepted and one more is an
    // error naming the key.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(fmt::format("{} {} is out of range for a TOML integer", key, value));
    return std::to_string(value);
}

// A TOML basic string; escapes what a basic string may not hold as it is.
Result<std::string> toml_string(std::string_view key, std::string_view text) {
    if (!is_valid_utf8(text)) return fail(fmt::format("{} is not valid UTF-8", key));
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
                else
                    out += c;
        }
    }
    out += '"';
    return out;
}

// Does no escaping, so it suits just the fixed names from the arrays above; free text has to go
// through toml_string.
std::string quoted_name(std::string_view name) { return fmt::format("\"{}\"", name); }

std::string_view toml_bool(bool value) { return value ? "true" : "false"; }

fs::path settings_path() { return config_dir() / "settings.toml"; }

// A link whose target is missing counts as missing: writing through it creates the target.
bool exists_through_links(const fs::path& path) {
    std::error_code ec;
    // An error other than "not found", such as a denied folder, counts as existing. The read that
    // follows can then report it, instead of the file being taken for absent.
    return fs::exists(path, ec) || ec;
}

// The written form loses nothing of a file that is exactly the written form of what it reads as;
// any other file's bytes are kept beside it, replacing an older copy.
Status keep_what_a_write_would_lose(const fs::path& path) {
    if (!exists_through_links(path)) return {};
    // A failed read is returned as an error, which stops write_settings_file before it replaces a
    // file that could not be backed up.
    const std::string bytes = KELTO_TRY(read_file(path, kMaxSettingsFileBytes));
    const LoadedSettings loaded = parse_settings_checked(bytes);
    // A file with a hand-written comment parses without a problem, yet its rendering lacks the
    // comment, so the bytes differ and the copy is made.
    if (!loaded.problem && render_settings(loaded.settings) == bytes) return {};
    fs::path backup = path;
    // Appends to the whole name, giving settings.toml.bak rather than swapping the extension.
    backup += ".bak";
    return write_file_atomically(backup, bytes);
}

}  // namespace

// A value outside the enum's names makes at() throw std::out_of_range instead of reading past the
// array.
std::string_view variant_name(BackendMode mode) { return kBackendModeNames.at(static_cast<std::size_t>(mode)); }
std::string_view variant_name(CommitStyle style) { return kCommitStyleNames.at(static_cast<std::size_t>(style)); }
std::string_view variant_name(CommitLanguage language) {
    return kCommitLanguageNames.at(static_cast<std::size_t>(language));
}

std::optional<BackendMode> backend_mode_from_name(std::string_view name) {
    return variant_from_name<BackendMode>(kBackendModeNames, name);
}
std::optional<CommitStyle> commit_style_from_name(std::string_view name) {
    return variant_from_name<CommitStyle>(kCommitStyleNames, name);
}
std::optional<CommitLanguage> commit_language_from_name(std::string_view name) {
    return variant_from_name<CommitLanguage>(kCommitLanguageNames, name);
}

// Without a roaming folder this is Kelto under the current working directory, so the location then
// depends on where the program was started.
fs::path config_dir() { return roaming_app_data_dir().value_or(fs::path(".")) / "Kelto"; }

Settings load_settings() { return load_settings_checked().settings; }

LoadedSettings load_settings_checked() { return read_settings_file_checked(settings_path()); }

Settings read_settings_file(const fs::path& path) { return read_settings_file_checked(path).settings; }

LoadedSettings read_settings_file_checked(const fs::path& path) {
    if (!exists_through_links(path)) return {};  // no file is no problem
    const auto bytes = read_file(path, kMaxSettingsFileBytes);
    // The defaults come with the outermost error text, which lets a caller tell this from a
    // missing file; load_settings and read_settings_file drop that text.
    if (!bytes) return {Settings::defaults(), bytes.error().outermost()};
    return parse_settings_checked(*bytes);
}

Status save_settings(const Settings& settings) { return write_settings_file(settings_path(), settings); }

Result<std::string> render_settings(const Settings& s) {
    // The values that can fail are rendered ahead of the format call, so the first bad one returns
    // its error and no partial text exists.
    const std::string tab_size = KELTO_TRY(toml_integer("tab_size", s.tab_size));
    const std::string keep_alive = KELTO_TRY(toml_integer("keep_alive_secs", s.keep_alive_secs));
    const std::string ollama_url = KELTO_TRY(toml_string("ollama_url", s.ollama_url));
    const std::string ai_model = KELTO_TRY(toml_string("ai_model", s.ai_model));
    return fmt::format(
        "font_size = {}\n"
        "tab_size = {}\n"
        "soft_wrap = {}\n"
        "show_ignored_files = {}\n"
        "backend_mode = {}\n"
        "ollama_url = {}\n"
        "ai_model = {}\n"
        "keep_alive_secs = {}\n"
        "commit_style = {}\n"
        "commit_language = {}\n",
        toml_float(static_cast<double>(s.font_size)), tab_size, toml_bool(s.soft_wrap),
        toml_bool(s.show_ignored_files), quoted_name(variant_name(s.backend_mode)), ollama_url, ai_model,
        keep_alive, quoted_name(variant_name(s.commit_style)), quoted_name(variant_name(s.commit_language)));
}

Status write_settings_file(const fs::path& path, const Settings& settings) {
    KELTO_CHECK(kelto::create_directories(path.parent_path()));
    // Rendered before the backup step, so settings that cannot be written leave both the file and
    // its older backup untouched.
    const std::string text = KELTO_TRY(render_settings(settings));
    KELTO_CHECK(keep_what_a_write_would_lose(path));
    return write_file_atomically(path, text);
}

}  // namespace kelto

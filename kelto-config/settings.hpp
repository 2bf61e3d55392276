#pragma once
// The user's preferences (`settings.toml`) and the configuration folder that holds them.
// Loading never fails: anything wrong with the file gives the defaults for the whole record.

#include "kelto-platform/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelto {

enum class BackendMode : std::uint8_t { Auto, Ollama, ManagedSidecar, OpenAiCompatible };
enum class CommitStyle : std::uint8_t { Conventional, ConciseOneLine, DetailedBullets };
enum class CommitLanguage : std::uint8_t { English, Vietnamese };

// The variant's name as stored in the file, spelled exactly as the variant.
std::string_view variant_name(BackendMode mode);
std::string_view variant_name(CommitStyle style);
std::string_view variant_name(CommitLanguage language);

// The variant whose name is `name` exactly (case counts).
std::optional<BackendMode> backend_mode_from_name(std::string_view name);
std::optional<CommitStyle> commit_style_from_name(std::string_view name);
std::optional<CommitLanguage> commit_language_from_name(std::string_view name);

struct Settings {
    float font_size = 14.0f;
    std::uint64_t tab_size = 4;
    bool soft_wrap = false;
    bool show_ignored_files = false;
    BackendMode backend_mode = BackendMode::Auto;
    std::string ollama_url = "http://127.0.0.1:11434";
    std::string ai_model = "qwen2.5-coder:1.5b";
    std::uint64_t keep_alive_secs = 30;
    CommitStyle commit_style = CommitStyle::Conventional;
    CommitLanguage commit_language = CommitLanguage::English;

    static Settings defaults() { return Settings{}; }

    bool operator==(const Settings&) const = default;
};

// "Kelto" under the roaming application-data folder ("." when that cannot be found). Looked up
// on every call; creates nothing.
std::filesystem::path config_dir();

// The record read from a settings file and, when the file exists but could not be used, why
// (the key with the wrong value, the line of a syntax error, the reading error).
struct LoadedSettings {
    Settings settings;
    std::optional<std::string> problem;
};

Settings load_settings();
LoadedSettings load_settings_checked();
Settings read_settings_file(const std::filesystem::path& path);
LoadedSettings read_settings_file_checked(const std::filesystem::path& path);
// The record held by a settings file's bytes; the defaults when they are malformed.
Settings parse_settings(std::string_view bytes);
LoadedSettings parse_settings_checked(std::string_view bytes);

Status save_settings(const Settings& settings);
// Creates the parent folder and replaces the file atomically with the ten-line layout. A file
// that is not exactly that layout of what it reads as (it did not load, or holds comments, other
// keys or other forms) first has its bytes kept beside it as "{name}.bak"; when they cannot be
// kept, the file is not written.
Status write_settings_file(const std::filesystem::path& path, const Settings& settings);
// The file's exact text; fails when an integer does not fit a TOML integer.
Result<std::string> render_settings(const Settings& settings);

}  // namespace kelto

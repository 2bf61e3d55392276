/*
 * Maps a file's name to a highlighting language id without opening the file. detect_language takes
 * the last name of the path and lets whole-name rules win over the extension table. A name that is
 * empty, or that neither step recognises, ends as "text".
 */
#include "kelto-documents/language.hpp"

#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"

#include <array>
#include <optional>
#include <utility>

namespace kelto {
namespace fs = std::filesystem;

namespace {

// Keys are lower case and have no dot, because the lookup lowercases the extension and drops its
// dot. A new row needs the count raised too; a count set too high would add empty keys, which
// "notes." would then match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kLanguageByExtension{{
    {"rs", "rust"},       {"ts", "typescript"}, {"mts", "typescript"}, {"cts", "typescript"},
    {"tsx", "tsx"},       {"js", "javascript"}, {"mjs", "javascript"}, {"cjs", "javascript"},
    {"jsx", "javascript"}, {"cs", "csharp"},    {"md", "markdown"},    {"markdown", "markdown"},
    {"sh", "bash"},       {"zsh", "bash"},      {"bash", "bash"},      {"php", "php"},
    {"htm", "html"},      {"html", "html"},     {"css", "css"},        {"scss", "css"},
    {"less", "css"},      {"yml", "yaml"},      {"yaml", "yaml"},      {"toml", "toml"},
    {"sql", "sql"},       {"json", "json"},     {"jsonc", "json"},     {"diff", "diff"},
    {"patch", "diff"},    {"ps1", "powershell"}, {"psm1", "powershell"},
}};

std::optional<std::string_view> language_by_file_name(const fs::path& name) {
    // Not the end of the search: for "bad\xFF.rs" the extension alone is still readable and gives
    // "rust".
    if (!path_is_unicode(name)) return std::nullopt;
    const std::string lower = ascii_lowercase(path_to_utf8(name));
    if (lower == "cargo.lock" || lower == "cargo.toml") return "toml";
    if (lower.ends_with(".code-workspace") || lower.ends_with(".sublime-project")) return "json";
    return std::nullopt;
}

std::string_view language_by_extension(const fs::path& name) {
    const fs::path extension = name.extension();  // none for ".bashrc" or ".."; "." for "notes."
    if (extension.empty() || !path_is_unicode(extension)) return "text";
    // A non-empty extension starts with its dot, so substr(1) is in range; "notes." leaves an
    // empty string that matches no row.
    const std::string lower = ascii_lowercase(path_to_utf8(extension).substr(1));
    for (const auto& [ext, language] : kLanguageByExtension)
        if (ext == lower) return language;
    return "text";
}

}  // namespace

std::string_view detect_language(const fs::path& path) {
    const fs::path name = last_name(path);
    if (name.empty()) return "text";
    return language_by_file_name(name).value_or(language_by_extension(name));
}

}  // namespace kelto

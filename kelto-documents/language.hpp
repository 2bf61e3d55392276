#pragma once
// The highlighting language of a file, from its name alone.

#include <filesystem>
#include <string_view>

namespace kelto {

// One of "tsx", "php", "json", "html", "css", "yaml", "toml", "sql", "markdown", "diff", "bash",
// "text", "powershell", "csharp", "javascript", "typescript", "rust"; "text" when nothing matches.
std::string_view detect_language(const std::filesystem::path& path);

}  // namespace kelto

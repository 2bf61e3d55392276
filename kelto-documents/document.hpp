#pragma once
// Text files as the editor holds them: UTF-8 of at most 10 MiB with no NUL byte in the first
// 8192 bytes, "\n" as the only line break while open, and the file's CRLF style as one flag.

#include "kelto-platform/error.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelto {

inline constexpr std::size_t kDocumentSizeLimit = 10 * 1024 * 1024;
inline constexpr std::size_t kBinarySniffLength = 8192;

struct LoadedDocument {
    std::string text;           // every "\r\n" of the file as "\n"; a lone "\r" stays
    bool crlf = false;          // the file held at least one "\r\n"
    std::string_view language;  // a language id from detect_language
};

// Fails with "failed to stat {}", "file {} exceeds {} MB editor limit", "failed to read {}" (also
// for anything but a regular file), "file {} appears to be binary" or "file {} is not valid UTF-8".
Result<LoadedDocument> load_document(const std::filesystem::path& path);

// Writes the text with "\r\n" for every "\n" when `crlf` is set (a text loaded unchanged is
// written back byte for byte), else with any "\r\n" as "\n". The old content is replaced
// atomically. Fails with "failed to write {}".
Status save_document(const std::filesystem::path& path, std::string_view text, bool crlf);

}  // namespace kelto

/*
 * Converts paths to and from UTF-8 text, compares them and resolves them on disk. Comparison and
 * hashing both go through one textual key that never touches the disk, so links and ".." are not
 * resolved there. On Windows the text is WTF-8, which can carry unpaired surrogates; the display
 * functions turn it into valid UTF-8, so their result is for showing and not for opening a file.
 */
#include "kelto-platform/paths.hpp"

#include "kelto-platform/utf8.hpp"
#include "kelto-platform/wtf8.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace kelto {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_drive_prefix(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

}  // namespace

std::string path_to_utf8(const std::filesystem::path& p) {
#ifdef _WIN32
    // Not u8string(), which throws on an unpaired surrogate.
    std::string text;
    append_wtf8(text, p.native());
    return text;
#else
    return p.native();
#endif
}

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(wide_from_wtf8(text));
#else
    return std::filesystem::path(std::string(text));
#endif
}

// Builds a drive, a root mark and parts that each start with a NUL. "C:\a\\b\" gives "c:/", NUL,
// "a", NUL, "b", the same as "c:/a/b"; "C:a" starts with "c:." and stays different. Only the drive
// letter is lower-cased, and ".." is kept as a part.
std::string path_equality_key(const std::filesystem::path& p) {
    const std::string text = path_to_utf8(p);
    std::string_view rest = text;
    std::string key;
    if (is_drive_prefix(rest)) {
        key += ascii_lower(rest[0]);
        key += ':';
        rest.remove_prefix(2);
    }
    const bool rooted = !rest.empty() && is_separator(rest.front());
    key += rooted ? '/' : '.';

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        if (end > start) parts.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A leading "." of a relative path is kept: "./a" names a different thing from "a".
        if (parts[i] == "." && (i > 0 || rooted)) continue;
        // A file name cannot contain NUL, so different lists of parts never join into the same
        // key.
        key += '\0';
        key += parts[i];
    }
    return key;
}

bool path_equal(const std::filesystem::path& a, const std::filesystem::path& b) {
    return path_equality_key(a) == path_equality_key(b);
}

// Hashes the same key that path_equal compares, so equal paths also hash equal, as unordered
// containers require.
std::size_t PathHash::operator()(const std::filesystem::path& p) const {
    return std::hash<std::string>{}(path_equality_key(p));
}

std::string path_display(const std::filesystem::path& p) {
#ifdef _WIN32
    return utf8_from_wtf8(path_to_utf8(p));
#else
    return to_valid_utf8(p.native());
#endif
}

std::string file_name_display(const std::filesystem::path& p) { return path_display(p.filename()); }

// Skips the root, "." and the empty part after a trailing separator: "a/b/." and "a/b/" both give
// "b", while "/" and "a/.." give an empty path.
std::filesystem::path last_name(const std::filesystem::path& p) {
    std::filesystem::path name;
    for (const auto& part : p.relative_path())
        if (!part.empty() && part != ".") name = part;
    return name == ".." ? std::filesystem::path() : name;
}

bool path_is_unicode(const std::filesystem::path& p) {
#ifdef _WIN32
    return is_valid_utf8(path_to_utf8(p));  // an unpaired surrogate's form is not UTF-8
#else
    return is_valid_utf8(p.native());
#endif
}

#ifdef _WIN32
namespace {
// The system's own canonical form, in verbatim form: the C++ library's canonical() resolves no
// Windows link or junction.
std::optional<std::wstring> final_path_name(const std::filesystem::path& p) {
    // Zero access is enough to ask for the name, and the backup flag is needed to open a folder.
    const HANDLE handle = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring text(MAX_PATH, L'\0');
    constexpr DWORD kForm = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD length = GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()), kForm);
    if (length >= text.size()) {  // too small: the length asked for includes the terminator
        text.resize(length);
        length = GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()), kForm);
    }
    CloseHandle(handle);
    // Covers a failed call and a path that outgrew the second buffer, where `length` is again a
    // needed size.
    if (length == 0 || length >= text.size()) return std::nullopt;
    text.resize(length);
    return text;
}
}  // namespace
#endif

std::filesystem::path canonical_or_unchanged(const std::filesystem::path& p) {
#ifdef _WIN32
    const std::optional<std::wstring> final_name = final_path_name(p);
    if (!final_name) return p;
    const std::filesystem::path resolved(*final_name);
    // "\\?\C:\dir" becomes "C:\dir"; "\\?\UNC\server\share" becomes "\\server\share", which
    // still names the same share. Other verbatim forms stay as they are.
    const std::wstring& text = resolved.native();
    if (text.starts_with(L"\\\\?\\UNC\\")) return std::filesystem::path(L"\\\\" + text.substr(8));
    // The size test comes first because the others read characters 4 and 5.
    if (text.size() >= 6 && text.starts_with(L"\\\\?\\") && text[5] == L':' &&
        ((text[4] >= L'A' && text[4] <= L'Z') || (text[4] >= L'a' && text[4] <= L'z')))
        return std::filesystem::path(text.substr(4));
    return resolved;
#else
    // With an error code, canonical() reports a missing path instead of throwing, and `p` comes
    // back as given.
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::canonical(p, ec);
    return ec ? p : resolved;
#endif
}

}  // namespace kelto

#include "kelto-git/diff.hpp"

#include "kelto-git/runner.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/files.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelto {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxTextBytes = 10 * 1024 * 1024;
constexpr std::size_t kBinarySniffBytes = 2048;

// The name as git writes it in a patch header: in C-style quotes when it holds a quote, a
// backslash or a control character, so that "git apply" reads it back exactly.
std::string patch_name(std::string_view prefix, std::string_view path) {
    const auto needs_quotes = [](unsigned char c) { return c < 0x20 || c == 0x7F || c == '"' || c == '\\'; };
    if (std::none_of(path.begin(), path.end(), [&](char c) { return needs_quotes(static_cast<unsigned char>(c)); })) {
        return fmt::format("{}{}", prefix, path);
    }
    std::string quoted = "\"";
    quoted += prefix;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\a': quoted += "\\a"; break;
            case '\b': quoted += "\\b"; break;
            case '\t': quoted += "\\t"; break;
            case '\n': quoted += "\\n"; break;
            case '\v': quoted += "\\v"; break;
            case '\f': quoted += "\\f"; break;
            case '\r': quoted += "\\r"; break;
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            default:
                if (needs_quotes(c)) quoted += fmt::format("\\{:03o}", c);
                else quoted += ch;
        }
    }
    quoted += '"';
    return quoted;
}

// core.fileMode, true unless the repository says otherwise (as git itself reads it).
bool trusts_executable_bit(const fs::path& repo) {
    const auto value = run_git(repo, {"config", "--type=bool", "--default=true", "core.fileMode"});
    return !(value && value->starts_with("false"));
}

// The executable bit counts only where the repository trusts it: Windows repositories do not, and
// there the C library reports many files as executable.
std::string_view file_mode(const fs::path& repo, const fs::file_status& status) {
    if (fs::is_symlink(status)) return "120000";
    const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (executable && trusts_executable_bit(repo)) return "100755";
    return "100644";
}

std::string binary_stanza(const std::string& path, std::string_view mode) {
    const std::string b_name = patch_name("b/", path);
    return fmt::format("diff --git {} {}\nnew file mode {}\nBinary files /dev/null and {} differ\n", patch_name("a/", path), b_name,
                       mode, b_name);
}

bool looks_binary(std::string_view content) {
    return content.substr(0, kBinarySniffBytes).find('\0') != std::string_view::npos || !is_valid_utf8(content);
}

Error unreadable(const fs::path& full, Error cause) {
    return std::move(cause).context(fmt::format("failed to read untracked file {}", path_display(full)));
}

// What git diffs for the entry: a file's bytes, or a link's own text (never what it points to).
// A folder (a nested repository among them) or a FIFO has no content to diff.
Result<BoundedRead> untracked_content(const fs::path& full, const fs::file_status& status) {
    if (fs::is_symlink(status)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(full, ec);
        if (ec) return fail(Error::from_error_code(ec));
        return BoundedRead{.bytes = path_to_utf8(target)};
    }
    if (fs::is_directory(status)) return fail(Error::from_error_code(std::make_error_code(std::errc::is_a_directory)));
    return read_regular_file(full, kMaxTextBytes);
}

}  // namespace

Result<std::string> untracked_file_diff(const fs::path& repo, const std::string& path) {
    const fs::path full = repo / path_from_utf8(path);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(full, ec);
    if (ec || !fs::exists(status)) return fail(unreadable(full, Error::from_error_code(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory))));
    const std::string_view mode = file_mode(repo, status);
    auto read = untracked_content(full, status);
    if (!read) return fail(unreadable(full, std::move(read.error())));
    const std::string& content = read->bytes;
    if (read->too_large || looks_binary(content)) return binary_stanza(path, mode);

    // Git's own form for an empty file: a header and no hunk (a hunk without lines is no patch).
    if (content.empty()) return fmt::format("diff --git {} {}\nnew file mode {}\n", patch_name("a/", path), patch_name("b/", path), mode);
    const auto lines = text::split_raw_lines(content);
    std::string diff = fmt::format("diff --git {} {}\nnew file mode {}\n--- /dev/null\n+++ {}\n@@ -0,0 +1,{} @@\n", patch_name("a/", path),
                                   patch_name("b/", path), mode, patch_name("b/", path), lines.size());
    diff.reserve(diff.size() + content.size() + lines.size() * 2 + 32);
    for (const std::string_view line : lines) {
        diff += '+';
        (diff += line) += '\n';
    }
    if (!content.ends_with('\n')) diff += "\\ No newline at end of file\n";
    return diff;
}

Result<FileDiff> read_file_diff(const fs::path& repo, const std::string& path, bool staged, bool untracked,
                                const RunControl& control) {
    std::string raw;
    if (staged || !untracked) {
        GitArgs args = stable_diff_args("diff");
        args.push_back("--unified=3");
        if (staged) args.push_back("--cached");
        args.push_back("--");
        args.push_back(path);
        raw = KELTO_TRY(run_git_bytes(repo, args, control));
    } else {
        raw = KELTO_TRY(untracked_file_diff(repo, path));
    }
    FileDiff diff;
    diff.path = path;
    diff.hunks = parse_diff_hunks(raw);
    diff.text = to_valid_utf8(raw);
    diff.staged = staged;
    return diff;
}

Result<std::string> read_commit_diff(const fs::path& repo, const std::string& short_sha, const RunControl& control) {
    if (short_sha.starts_with('-')) return fail(fmt::format("\"{}\" is not a commit", short_sha));
    GitArgs args = stable_diff_args("show");
    for (const char* arg : {"--no-show-signature", "--format=", "--patch", "--unified=3", "-m", "--first-parent"}) args.emplace_back(arg);
    args.push_back(short_sha);
    return to_valid_utf8(KELTO_TRY(run_git_bytes(repo, args, control)));
}

}  // namespace kelto

#include "kelto-git/runner.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <optional>

namespace kelto {
namespace {

ProcessSpec git_spec(const std::filesystem::path& repo, const GitArgs& args, std::optional<std::string_view> input) {
    // Literal pathspecs: a path handed to git names exactly that file, so "[id].tsx" is not a
    // pattern that also matches "i.tsx", and ":weird" is not magic.
    ProcessSpec spec{.program = "git", .args = {"-C", path_to_utf8(repo), "--literal-pathspecs", "-c", "core.quotepath=false"}};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    // Reading the status must not write the index: that costs time on every inspection and takes
    // the index lock from a git command the user runs meanwhile.
    spec.extra_env.emplace_back("GIT_OPTIONAL_LOCKS", "0");
    // Git runs without a console: a remote that asks for credentials must fail with git's message
    // rather than wait on a prompt nobody sees or open an askpass or credential-manager window.
    // (Off Windows the process also gets a session of its own, so ssh cannot reach a terminal.)
    for (const char* name : {"GIT_ASKPASS", "SSH_ASKPASS"}) spec.extra_env.emplace_back(name, "");
    spec.extra_env.emplace_back("GIT_TERMINAL_PROMPT", "0");
    spec.extra_env.emplace_back("SSH_ASKPASS_REQUIRE", "never");
    spec.extra_env.emplace_back("GCM_INTERACTIVE", "never");
    if (input) spec.input = std::string(*input);
    return spec;
}

Error exit_failure(const GitArgs& args, const ProcessOutput& output) {
    const std::string err = to_valid_utf8(output.err);
    std::string_view reason = text::trim(err);
    std::string out;
    if (reason.empty()) {
        out = to_valid_utf8(output.out);
        reason = text::trim(out);
    }
    return Error(fmt::format("git {} failed: {}", render_git_args(args), reason));
}

Result<ProcessOutput> run_to_end(const std::filesystem::path& repo, const GitArgs& args) {
    auto output = run_process(git_spec(repo, args, std::nullopt));
    if (!output) return fail(std::move(output.error()).context(fmt::format("failed to execute git {}", render_git_args(args))));
    if (!output->succeeded()) return fail(exit_failure(args, *output));
    return output;
}

bool is_unprintable(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || cp == 0x061C || cp == 0x180E ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
           cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB);
}

void append_escaped(std::string& out, std::string_view arg) {
    const std::string text = to_valid_utf8(arg);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case 0: out += "\\0"; break;
            default:
                if (is_unprintable(cp)) out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
                else out.append(text, i, len);
        }
        i += len;
    }
}

}  // namespace

std::string render_git_args(const GitArgs& args) {
    std::string out = "[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ", ";
        out += '"';
        append_escaped(out, args[i]);
        out += '"';
    }
    out += ']';
    return out;
}

Result<std::string> run_git(const std::filesystem::path& repo, const GitArgs& args) {
    const ProcessOutput output = KELTO_TRY(run_to_end(repo, args));
    std::string out = to_valid_utf8(output.out);
    if (!text::trim(out).empty()) return out;
    return to_valid_utf8(output.err);
}

Result<std::string> run_git_bytes(const std::filesystem::path& repo, const GitArgs& args) {
    ProcessOutput output = KELTO_TRY(run_to_end(repo, args));
    return std::move(output.out);
}

Result<std::string> run_git_with_stdin(const std::filesystem::path& repo, const GitArgs& args, std::string_view input) {
    auto child = start_process(git_spec(repo, args, input));
    if (!child) return fail(std::move(child.error()).context(fmt::format("failed to spawn git {}", render_git_args(args))));
    const ProcessOutput output = KELTO_TRY(child->finish());
    // Git's own reason for stopping early says more than the broken pipe it left behind.
    if (!output.succeeded()) return fail(exit_failure(args, output));
    if (!output.input_complete) return fail(Error::from_errno(EPIPE));
    return to_valid_utf8(output.out);
}

GitArgs stable_diff_args(std::string_view subcommand) {
    return {"-c", "diff.noprefix=false", "-c", "diff.mnemonicPrefix=false", std::string(subcommand),
            "--no-color", "--no-ext-diff", "--no-textconv", "--src-prefix=a/", "--dst-prefix=b/"};
}

}  // namespace kelto

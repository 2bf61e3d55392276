#include "kelto-git/runner.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

namespace kelto {
namespace {

ProcessSpec git_spec(const std::filesystem::path& repo, const GitArgs& args, std::optional<std::string_view> input,
                     const RunControl& control) {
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
    if (control.stall_limit) {
        // Git's own limit ends a stalled HTTP transfer with curl's reason before the watchdog
        // on output has to.
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(*control.stall_limit).count();
        spec.extra_env.emplace_back("GIT_HTTP_LOW_SPEED_LIMIT", "1");
        spec.extra_env.emplace_back("GIT_HTTP_LOW_SPEED_TIME", std::to_string(std::max<long long>(1, seconds)));
    }
    spec.control = control;
    if (input) spec.input = std::string(*input);
    return spec;
}

// "1.5 s", "60 s", "200 ms": a limit as messages show it.
std::string duration_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 != 0 && limit < std::chrono::seconds(10)) {
        if (limit < std::chrono::seconds(1)) return fmt::format("{} ms", limit.count());
        return fmt::format("{:.1f} s", static_cast<double>(limit.count()) / 1000.0);
    }
    return fmt::format("{} s", std::chrono::round<std::chrono::seconds>(limit).count());
}

// Git's progress meters ("Receiving objects:  50% (1/2)\r...", "remote: Counting objects: 3,
// done."): asked for by remote operations, never part of a failure's reason.
bool is_progress_line(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);  // a CRLF line end
    if (line.find('\r') != std::string_view::npos) return true;
    line = text::trim(line);
    return line.ends_with(", done.") && line.find(": ") != std::string_view::npos;
}

std::string without_progress(std::string_view text) {
    std::string kept;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!is_progress_line(line)) (kept += line) += '\n';
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return kept;
}

Error exit_failure(const GitArgs& args, const ProcessOutput& output, const RunControl& control) {
    if (output.cutoff == Cutoff::Stopped) return Error(fmt::format("git {} failed: cancelled", render_git_args(args)));
    if (output.cutoff == Cutoff::Stalled)
        return Error(fmt::format("git {} failed: no progress for {}", render_git_args(args), duration_text(*control.stall_limit)));
    const std::string err = without_progress(to_valid_utf8(output.err));
    std::string_view reason = text::trim(err);
    std::string out;
    if (reason.empty()) {
        out = to_valid_utf8(output.out);
        reason = text::trim(out);
    }
    return Error(fmt::format("git {} failed: {}", render_git_args(args), reason));
}

Result<ProcessOutput> run_to_end(const std::filesystem::path& repo, const GitArgs& args, const RunControl& control) {
    auto output = run_process(git_spec(repo, args, std::nullopt, control));
    if (!output) return fail(std::move(output.error()).context(fmt::format("failed to execute git {}", render_git_args(args))));
    if (!output->succeeded()) return fail(exit_failure(args, *output, control));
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

Result<std::string> run_git(const std::filesystem::path& repo, const GitArgs& args, const RunControl& control) {
    const ProcessOutput output = KELTO_TRY(run_to_end(repo, args, control));
    std::string out = to_valid_utf8(output.out);
    if (!text::trim(out).empty()) return out;
    return to_valid_utf8(output.err);
}

Result<bool> run_git_check(const std::filesystem::path& repo, const GitArgs& args, const RunControl& control) {
    auto output = run_process(git_spec(repo, args, std::nullopt, control));
    if (!output) return fail(std::move(output.error()).context(fmt::format("failed to execute git {}", render_git_args(args))));
    if (output->cutoff == Cutoff::None && output->exit_code == 1) return false;
    if (!output->succeeded()) return fail(exit_failure(args, *output, control));
    return true;
}

Result<std::string> run_git_bytes(const std::filesystem::path& repo, const GitArgs& args, const RunControl& control) {
    ProcessOutput output = KELTO_TRY(run_to_end(repo, args, control));
    return std::move(output.out);
}

Result<std::string> run_git_with_stdin(const std::filesystem::path& repo, const GitArgs& args, std::string_view input,
                                       const RunControl& control) {
    auto child = start_process(git_spec(repo, args, input, control));
    if (!child) return fail(std::move(child.error()).context(fmt::format("failed to spawn git {}", render_git_args(args))));
    const ProcessOutput output = KELTO_TRY(child->finish());
    // Git's own reason for stopping early says more than the broken pipe it left behind.
    if (!output.succeeded()) return fail(exit_failure(args, output, control));
    if (!output.input_complete) return fail(Error::from_errno(EPIPE));
    return to_valid_utf8(output.out);
}

GitArgs stable_diff_args(std::string_view subcommand) {
    return {"-c", "diff.noprefix=false", "-c", "diff.mnemonicPrefix=false", std::string(subcommand),
            "--no-color", "--no-ext-diff", "--no-textconv", "--src-prefix=a/", "--dst-prefix=b/"};
}

}  // namespace kelto

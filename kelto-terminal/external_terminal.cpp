/*
 * Builds an ordered list of launch candidates for a folder, then starts them one after another
 * until one succeeds. Building the list opens no window, so the choice of programs can be looked
 * at on its own. When all attempts fail, only the error of the last one reaches the caller.
 */
#include "kelto-terminal/external_terminal.hpp"

#include "kelto-platform/detached_process.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-terminal/shell.hpp"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace kelto {
namespace {

// The error_code overload does not throw: a path that cannot be examined counts as not a folder.
fs::path target_folder(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec) ? folder : fs::path(".");
}

#ifdef _WIN32
constexpr const char* kLaunchFailed = "failed to launch external PowerShell window";

// Windows Terminal splits its command line at a bare semicolon, so C:\a;b goes out as C:\a\;b.
std::string escape_semicolons(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ';') out += '\\';
        out += c;
    }
    return out;
}

// Inside a single-quoted PowerShell string a quote is written twice: it's becomes it''s.
std::string double_single_quotes(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}
#else
constexpr const char* kLaunchFailed = "failed to launch external terminal window";
#endif

}  // namespace

std::vector<ExternalLaunch> external_terminal_launches(const fs::path& folder) {
    const fs::path target = target_folder(folder);
    std::vector<ExternalLaunch> launches;
#ifdef _WIN32
    const std::string text = path_display(target);
    if (is_on_path("wt.exe")) launches.push_back({"wt.exe", {"-d", escape_semicolons(text)}, target});
    launches.push_back({"cmd",
                        {"/C", "start", "", "powershell.exe", "-NoLogo", "-NoExit", "-Command",
                         "Set-Location -LiteralPath '" + double_single_quotes(text) + "'"},
                        target});
#else
    if (const char* terminal = std::getenv("TERMINAL"); terminal && *terminal) launches.push_back({terminal, {}, target});
    launches.push_back({"x-terminal-emulator", {}, target});
#endif
    return launches;
}

Status open_external_terminal(const fs::path& folder) {
    // Replaced on the first pass, as the list holds at least one entry on each platform.
    Status last = fail("no terminal program");
    for (const ExternalLaunch& launch : external_terminal_launches(folder)) {
        last = start_detached(launch.program, launch.args, launch.working_dir);
        if (last) return {};
    }
    return fail(std::move(last).error().context(kLaunchFailed));
}

}  // namespace kelto

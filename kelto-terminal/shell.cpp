/*
 * Picks the shell for a new terminal by trying candidates in a fixed order, ending with one that
 * needs no lookup.
 */
#include "kelto-terminal/shell.hpp"

#include "kelto-platform/paths.hpp"
#include "kelto-platform/search_path.hpp"

#include <cstdlib>

namespace kelto {

bool is_on_path(std::string_view name) { return find_on_search_path(name).has_value(); }

ShellCommand default_shell() {
#ifdef _WIN32
    if (is_on_path("pwsh.exe")) return {"pwsh.exe", {"-NoLogo"}, "pwsh"};
    if (is_on_path("powershell.exe")) return {"powershell.exe", {"-NoLogo"}, "powershell"};
    return {"cmd.exe", {}, "cmd"};
#else
    if (is_on_path("pwsh")) return {"pwsh", {"-NoLogo"}, "pwsh"};
    // getenv gives null for an unset variable; an empty value is treated the same way.
    if (const char* shell = std::getenv("SHELL"); shell && *shell) {
        return {shell, {}, file_name_display(path_from_utf8(shell))};
    }
    return {"/bin/sh", {}, "sh"};
#endif
}

}  // namespace kelto

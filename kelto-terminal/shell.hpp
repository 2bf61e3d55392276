#pragma once
// Which shell a new terminal runs.

#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct ShellCommand {
    std::string program;  // a bare name is looked up in "PATH"
    std::vector<std::string> args;
    std::string label;  // shown in the tab title
};

// Windows: "pwsh.exe", else "powershell.exe" (both with "-NoLogo"), else "cmd.exe".
// Elsewhere: "pwsh" when on "PATH", else $SHELL, else "/bin/sh".
ShellCommand default_shell();

// Whether a file (not a folder) of this name sits in a folder of "PATH", found exactly as the
// program search that starts the shell finds it (see kelto-platform/search_path.hpp).
bool is_on_path(std::string_view name);

}  // namespace kelto

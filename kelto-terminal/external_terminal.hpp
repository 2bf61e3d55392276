#pragma once
// A terminal window of the desktop, opened in a folder and left to run on its own.

#include "kelto-platform/error.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace kelto {

struct ExternalLaunch {
    std::string program;
    std::vector<std::string> args;
    std::filesystem::path working_dir;
};

// The programs to try, in order: the first that starts wins.
// Windows: "wt.exe" -d <folder> when on "PATH", then cmd /C start "" powershell.exe ... in the folder.
// Elsewhere: $TERMINAL when set, then "x-terminal-emulator", both started in the folder.
// A folder that is not one (a file, a missing path) becomes ".".
std::vector<ExternalLaunch> external_terminal_launches(const std::filesystem::path& folder);

// Fails with "failed to launch external terminal window" (Windows: "... PowerShell window")
// when none of them starts.
Status open_external_terminal(const std::filesystem::path& folder);

}  // namespace kelto

#pragma once
// Starts a program the user is meant to see (a terminal window) and lets it run on its own.

#include "kelto-platform/error.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace kelto {

// The arguments go to the program as a list; no shell parses them. Fails only when the program
// cannot be started. Nothing is kept of the program once it runs.
Status start_detached(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& working_dir);

}  // namespace kelto

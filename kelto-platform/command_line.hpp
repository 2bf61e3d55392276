#pragma once
// The program's start argument, read the way the system passed it.

#include <filesystem>
#include <optional>

namespace kelto {

// The first argument after the program's path, as a path; nullopt without one. On Windows it is
// read from the UTF-16 command line, since the narrow argv is in the ANSI code page and loses
// every other character; an unpaired surrogate survives.
std::optional<std::filesystem::path> first_argument_path(int argc, char** argv);

}  // namespace kelto

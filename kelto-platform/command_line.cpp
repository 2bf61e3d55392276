/*
 * Picks the first start argument, on Windows from the process's own command line, elsewhere from
 * argv.
 */
#include "kelto-platform/command_line.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#endif

namespace kelto {

std::optional<std::filesystem::path> first_argument_path([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::optional<std::filesystem::path> path;
    if (wide && count > 1) path = std::filesystem::path(wide[1]);
    // One block holds the array and its strings; `path` has its own copy by now.
    LocalFree(wide);
    return path;
#else
    if (argc > 1) return std::filesystem::path(argv[1]);
    return std::nullopt;
#endif
}

}  // namespace kelto

#pragma once
// Shows an entry in the desktop's file manager and returns at once; the file manager's own
// result is never looked at.

#include "kelto-platform/error.hpp"

#include <filesystem>
#include <functional>

#ifndef _WIN32
class QDBusConnection;
#endif

namespace kelto {

// Hears of a failure that comes to light after the return: the file manager turned the request
// down and the fallback could not be started either.
using LateRevealFailure = std::function<void(const Error&)>;

// Windows: "explorer.exe" with the one argument "/select,<path>". Elsewhere: the file manager
// on the session bus (FileManager1.ShowItems, asked without waiting for its answer; a refusal
// falls back), else "xdg-open" of the folder that holds the entry.
// Fails at once only when the program could not be started; the error names it.
Status reveal_in_explorer(const std::filesystem::path& path, LateRevealFailure late_failure = {});

#ifndef _WIN32
// The same over the given bus.
Status reveal_over_bus(const std::filesystem::path& path, QDBusConnection bus, LateRevealFailure late_failure);
#endif

}  // namespace kelto

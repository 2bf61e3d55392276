#pragma once
// Sets and removes environment variables of the test process on every system.

#include <cstdlib>

namespace kelto::testing {

// The variable that moves the per-user configuration folder.
#ifdef _WIN32
inline constexpr const char* kConfigHome = "APPDATA";
#else
inline constexpr const char* kConfigHome = "XDG_CONFIG_HOME";
#endif

inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");  // an empty value removes the variable
#else
    ::unsetenv(name);
#endif
}

}  // namespace kelto::testing

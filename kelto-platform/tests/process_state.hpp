#pragma once
// Whether a process still runs, as /proc shows it: one that ended but was not reaped yet (a
// zombie) counts as gone.

#include <fstream>
#include <string>

namespace kelto::testing {

inline bool process_running(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return false;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace kelto::testing

/*
 * Reads process ids and states from the text files under /proc; a process may end between being
 * listed and being looked up, and its lookup then gives nullopt.
 */
#ifndef _WIN32
#include "kelto-platform/proc_stat.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelto {

std::optional<ProcStat> read_proc_stat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    // After the name in parentheses (which may hold any character): state, parent, group, session.
    const auto close = stat.rfind(')');
    // The search runs from the right because of names such as "a) b": in "7 (a) b) S 1 7 7" the
    // first ")" would make 'b' the state and the parse would fail.
    if (close == std::string::npos) return std::nullopt;
    ProcStat result{.pid = pid};
    long parent = 0, group = 0, session = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &result.state, &parent, &group, &session) != 4)
        return std::nullopt;
    result.group = static_cast<pid_t>(group);
    result.session = static_cast<pid_t>(session);
    return result;
}

std::optional<std::vector<pid_t>> listed_processes() {
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc", ec);
    if (ec) return std::nullopt;
    std::vector<pid_t> pids;
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names made of digits are processes; std::stol would throw on one such as "self".
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}

}  // namespace kelto
#endif

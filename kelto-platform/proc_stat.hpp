#pragma once
// What /proc tells of a process: the fields the process and terminal code need to find the
// members of a process group or session.
#ifndef _WIN32

#include <optional>
#include <vector>

#include <sys/types.h>

namespace kelto {

struct ProcStat {
    pid_t pid = 0;
    char state = 0;  // 'Z' and 'X': the process has ended, only its reaping is left
    pid_t group = 0;
    pid_t session = 0;

    bool ended() const { return state == 'Z' || state == 'X'; }
};

// The status of `pid`, when /proc has it.
std::optional<ProcStat> read_proc_stat(pid_t pid);

// The processes /proc lists now; nullopt when /proc cannot be read.
std::optional<std::vector<pid_t>> listed_processes();

}  // namespace kelto

#endif

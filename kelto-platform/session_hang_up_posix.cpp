#ifndef _WIN32
#include "kelto-platform/session_hang_up.hpp"
#include "kelto-platform/proc_stat.hpp"
#include "kelto-platform/unique_fd.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelto {
namespace {

// How long the leader has to exit on the hang-up before it is killed.
constexpr auto kHangUpGrace = std::chrono::milliseconds(500);

// Called through syscall() so that a C library without the wrappers still builds.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int send_through_pidfd(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// A process found in /proc. Its pidfd, when the kernel has them, keeps naming that process, so
// a signal never reaches another one that was given the pid after this one ended.
struct Member {
    pid_t pid;
    Fd pidfd;

    void signal(int sig) const {
        if (pidfd.open()) {
            (void)send_through_pidfd(pidfd.get(), sig);
        } else {
            ::kill(pid, sig);  // only a kernel without pidfds gets here
        }
    }
};

// The live processes of the session `session` (zombies have ended already). Each is pinned before
// /proc is read and kept only if it is still there after, so what was read is its own.
std::vector<Member> session_members(pid_t session) {
    std::vector<Member> members;
    for (const pid_t pid : listed_processes().value_or(std::vector<pid_t>{})) {
        Member member{pid, Fd(open_pidfd(pid))};
        if (!member.pidfd.open() && errno != ENOSYS) continue;  // gone already
        const auto stat = read_proc_stat(pid);
        if (!stat || stat->session != session || stat->ended()) continue;
        if (member.pidfd.open() && send_through_pidfd(member.pidfd.get(), 0) != 0) continue;
        members.push_back(std::move(member));
    }
    return members;
}

bool reaped(pid_t child, int flags) {
    int ignored = 0;
    pid_t result = 0;
    while ((result = ::waitpid(child, &ignored, flags)) < 0 && errno == EINTR) {
    }
    return result != 0;
}

}  // namespace

void hang_up_session(pid_t leader) {
    // Jobs the shell put in groups of their own are reached too; a stopped one is woken to see it.
    for (const Member& member : session_members(leader)) {
        member.signal(SIGHUP);
        member.signal(SIGCONT);
    }
    // Until it is reaped the leader keeps its pid, so signalling it by pid is safe.
    const auto until = std::chrono::steady_clock::now() + kHangUpGrace;
    while (std::chrono::steady_clock::now() < until) {
        if (reaped(leader, WNOHANG)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(leader, SIGKILL);
    reaped(leader, 0);
}

}  // namespace kelto
#endif

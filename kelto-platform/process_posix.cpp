#ifndef _WIN32
#include "kelto-platform/process.hpp"
#include "kelto-platform/child_environment.hpp"
#include "kelto-platform/proc_stat.hpp"
#include "kelto-platform/unique_fd.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stop_token>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelto {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// How long a child asked to end may take to clean up (git removes its lock files) before it is killed.
constexpr std::chrono::milliseconds kEndGrace{2000};
// How long a killed child may take to be reaped. One the kernel holds longer (stuck in a dead
// device or mount) is left to a reaper thread so that nothing, not even quitting, waits for it.
constexpr std::chrono::milliseconds kReapLimit{2000};
// The step of the waits above.
constexpr std::chrono::milliseconds kPollStep{10};

using Clock = std::chrono::steady_clock;

struct Pipe {
    Fd read;
    Fd write;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(Error::from_errno(errno));
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Keeps a write to a closed pipe from raising SIGPIPE in this thread: the signal is blocked while
// the guard lives, and one raised meanwhile is taken off the thread before the mask is restored.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigemptyset(&pipe_only_);
        sigaddset(&pipe_only_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_only_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeGuard() {
        sigset_t pending;
        sigpending(&pending);
        if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec no_wait{};
            while (sigtimedwait(&pipe_only_, nullptr, &no_wait) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t pipe_only_{};
    sigset_t previous_{};
    bool was_pending_ = false;
};

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is there; closes the descriptor at end of output. False on a read error.
bool drain(Fd& fd, std::string& sink) {
    char buffer[kChunk];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            sink.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) {
            fd.reset();
            return true;
        }
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Whether the process group has a member that has not ended yet. A zombie has ended: only its
// reaping is left, to whoever its parent is now. Without /proc whatever a signal reaches counts.
bool group_has_live_member(pid_t group) {
    if (::kill(-group, 0) != 0 && errno != EPERM) return false;
    const auto pids = listed_processes();
    if (!pids) return true;
    return std::ranges::any_of(*pids, [group](pid_t pid) {
        const auto stat = read_proc_stat(pid);
        return stat && stat->group == group && !stat->ended();
    });
}

}  // namespace

struct ChildProcess::Impl {
    pid_t pid = -1;
    Fd input;
    Fd out;
    Fd err;
    std::string pending_input;
    RunControl control;
    bool reaped = false;
    // Set when a reaper thread waits for the child instead of this.
    bool left_to_reaper = false;
    int wait_status = 0;

    // Waits for the child; with `block` false only when it has already exited. True once reaped
    // (or left to the reaper thread, which may have done it).
    Result<bool> reap(bool block) {
        if (reaped || left_to_reaper) return true;
        for (;;) {
            const pid_t got = ::waitpid(pid, &wait_status, block ? 0 : WNOHANG);
            if (got == pid) {
                reaped = true;
                return true;
            }
            if (got == 0) return false;
            if (errno != EINTR) return fail(Error::from_errno(errno));
        }
    }

    // Whether anything of the child's group still runs. The child is reaped once it has exited:
    // the group's id cannot go to another process while a member of the group lives.
    bool group_alive() {
        if (!reaped) (void)reap(false);
        return !reaped || group_has_live_member(pid);
    }

    // Reaps the child within kReapLimit, else hands it to a reaper thread.
    Status reap_or_leave() {
        const auto deadline = Clock::now() + kReapLimit;
        for (;;) {
            if (KELTO_TRY(reap(false))) return {};
            if (Clock::now() >= deadline) {
                std::thread([pid = pid] {
                    int status = 0;
                    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
                    }
                }).detach();
                left_to_reaper = true;
                return {};
            }
            std::this_thread::sleep_for(kPollStep);
        }
    }

    ~Impl() {
        input.reset();
        out.reset();
        err.reset();
        if (!reaped && !left_to_reaper) {
            int status = 0;
            while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
        }
    }

    // Writes what the pipe takes now; false on a write error other than a closed pipe.
    bool feed(std::size_t& written, bool& complete) {
        while (written < pending_input.size()) {
            const std::size_t len = std::min(kChunk, pending_input.size() - written);
            const ssize_t n = ::write(input.get(), pending_input.data() + written, len);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (n < 0 && errno == EPIPE) {
                complete = false;
                input.reset();
                return true;
            }
            return false;
        }
        input.reset();
        return true;
    }

    // Ends the child and everything it started (it leads a process group of its own). They are
    // asked first, so that git can take its lock files away, and given kEndGrace to go; what is
    // left then is killed. Output written meanwhile is still collected.
    void end_group(ProcessOutput& result) {
        input.reset();
        ::kill(-pid, SIGTERM);
        const auto deadline = Clock::now() + kEndGrace;
        while (Clock::now() < deadline && group_alive()) {
            std::array<pollfd, 2> fds{};
            nfds_t count = 0;
            if (out.open()) fds[count++] = pollfd{out.get(), POLLIN, 0};
            if (err.open()) fds[count++] = pollfd{err.get(), POLLIN, 0};
            if (::poll(fds.data(), count, static_cast<int>(kPollStep.count())) <= 0) continue;
            for (nfds_t i = 0; i < count; ++i) {
                if (fds[i].revents == 0) continue;
                if (fds[i].fd == out.get()) drain(out, result.out);
                else drain(err, result.err);
            }
        }
        if (group_alive()) ::kill(-pid, SIGKILL);
    }

    Result<ProcessOutput> finish() {
        ProcessOutput result;
        std::size_t written = 0;
        // A stop request wakes the poll below through this pipe.
        Pipe wake = KELTO_TRY(make_pipe());
        set_nonblocking(wake.write.get());
        const std::stop_callback on_stop(control.stop, [fd = wake.write.get()] { (void)!::write(fd, "x", 1); });
        auto last_output = Clock::now();
        {
            const SigpipeGuard guard;
            if (input.open()) set_nonblocking(input.get());
            set_nonblocking(out.get());
            set_nonblocking(err.get());
            if (input.open() && pending_input.empty()) input.reset();

            while (input.open() || out.open() || err.open()) {
                std::array<pollfd, 4> fds{};
                nfds_t count = 0;
                const auto watch = [&](const Fd& fd, short events) {
                    if (fd.open()) fds[count++] = pollfd{fd.get(), events, 0};
                };
                watch(input, POLLOUT);
                watch(out, POLLIN);
                watch(err, POLLIN);
                watch(wake.read, POLLIN);
                int timeout_ms = -1;
                if (control.stall_limit) {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_output + *control.stall_limit - Clock::now());
                    timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
                }
                const int ready = ::poll(fds.data(), count, timeout_ms);
                if (ready < 0) {
                    if (errno == EINTR) continue;
                    return fail(Error::from_errno(errno));
                }
                if (control.stop.stop_requested()) result.cutoff = Cutoff::Stopped;
                else if (ready == 0) result.cutoff = Cutoff::Stalled;
                if (result.cutoff != Cutoff::None) {
                    end_group(result);
                    break;
                }
                for (nfds_t i = 0; i < count; ++i) {
                    if (fds[i].revents == 0) continue;
                    const int fd = fds[i].fd;
                    bool ok = true;
                    if (fd == input.get()) {
                        ok = feed(written, result.input_complete);
                    } else if (fd == out.get() || fd == err.get()) {
                        last_output = Clock::now();
                        ok = fd == out.get() ? drain(out, result.out) : drain(err, result.err);
                    }
                    if (!ok) return fail(Error::from_errno(errno));
                }
            }
        }
        input.reset();
        out.reset();
        err.reset();
        if (result.cutoff != Cutoff::None) {
            KELTO_CHECK(reap_or_leave());
            return result;
        }
        KELTO_TRY(reap(true));
        const int status = wait_status;
        if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        return result;
    }
};

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

namespace {
std::unexpected<Error> no_child() { return fail(Error::from_errno(ECHILD)); }
}  // namespace

Result<ProcessOutput> ChildProcess::finish() {
    if (!impl_) return no_child();
    return impl_->finish();
}

Result<bool> ChildProcess::has_exited() {
    if (!impl_) return no_child();
    return impl_->reap(false);
}

Status ChildProcess::kill() {
    if (!impl_) return no_child();
    if (impl_->reaped || impl_->left_to_reaper) return {};
    if (::kill(impl_->pid, SIGKILL) != 0) return fail(Error::from_errno(errno));
    return {};
}

Status ChildProcess::wait() {
    if (!impl_) return no_child();
    KELTO_TRY(impl_->reap(true));
    return {};
}

void ChildProcess::detach() {
    if (!impl_) return;
    impl_->input.reset();
    impl_->out.reset();
    impl_->err.reset();
    if (!impl_->reaped) {
        // The destructor of Impl waits for the child; on a thread of its own nobody waits for that.
        std::thread([impl = std::shared_ptr<Impl>(std::move(impl_))] {}).detach();
    }
    impl_.reset();
}

long ChildProcess::id() const { return impl_ ? static_cast<long>(impl_->pid) : -1; }

Result<ChildProcess> start_process(const ProcessSpec& spec) {
    Pipe input;
    if (spec.input) {
        input = KELTO_TRY(make_pipe());
    } else {
        input.read = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!input.read.open()) return fail(Error::from_errno(errno));
    }
    Pipe out;
    Pipe err;
    if (spec.capture_output) {
        out = KELTO_TRY(make_pipe());
        err = KELTO_TRY(make_pipe());
    } else {
        out.write = Fd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (!out.write.open()) return fail(Error::from_errno(errno));
        err.write = Fd(::fcntl(out.write.get(), F_DUPFD_CLOEXEC, 0));
        if (!err.write.open()) return fail(Error::from_errno(errno));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
    // Descriptors that other code opened without close-on-exec must not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (spec.working_dir) posix_spawn_file_actions_addchdir_np(&actions, spec.working_dir->c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &no_signals);
    posix_spawnattr_setsigdefault(&attr, &pipe_only);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv_texts;
    argv_texts.push_back(spec.program);
    argv_texts.insert(argv_texts.end(), spec.args.begin(), spec.args.end());
    std::vector<std::string> env_texts = child_environment(spec.extra_env);
    std::vector<char*> argv = pointers_to(argv_texts);
    std::vector<char*> envp = pointers_to(env_texts);

    pid_t pid = -1;
    const bool search_path = spec.program.find('/') == std::string::npos;
    const int rc = search_path ? ::posix_spawnp(&pid, spec.program.c_str(), &actions, &attr, argv.data(), envp.data())
                               : ::posix_spawn(&pid, spec.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail(Error::from_errno(rc));

    auto impl = std::make_unique<ChildProcess::Impl>();
    impl->pid = pid;
    impl->input = std::move(input.write);
    impl->out = std::move(out.read);
    impl->err = std::move(err.read);
    if (spec.input) impl->pending_input = *spec.input;
    impl->control = spec.control;
    return ChildProcess(std::move(impl));
}

}  // namespace kelto
#endif

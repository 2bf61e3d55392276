/*
 * Runs a program in a new session on a Linux pseudo terminal and moves its input and output
 * through poll()-driven loops. open() creates both ends, spawn() forks onto the slave end and
 * learns through a pipe whether exec worked, and reader() and writer() hand out duplicates of the
 * master, each paired with its own eventfd for stopping. spawn() needs the slave end, so it has to
 * come before release_client_side(), and the reader sees the output end only after that release. A
 * started process is reaped by its handle's destructor, or by the thread that kill() starts.
 */
#ifndef _WIN32
#include "kelto-platform/pty.hpp"
#include "kelto-platform/child_environment.hpp"
#include "kelto-platform/session_hang_up.hpp"
#include "kelto-platform/unique_fd.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace kelto {
namespace {

Error last_errno() { return Error::from_errno(errno); }

// An eventfd that a blocked poll() watches beside the terminal.
class EventFdStop final : public PtyStopSignal {
public:
    explicit EventFdStop(Fd fd) : fd_(std::move(fd)) {}
    // The counter is never read back to zero, so one stop() keeps the eventfd readable and every
    // later wait_for() on it returns Stopped.
    void stop() override {
        const std::uint64_t one = 1;
        while (::write(fd_.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    int fd() const { return fd_.get(); }

private:
    Fd fd_;
};

Result<std::shared_ptr<EventFdStop>> make_stop() {
    Fd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd.open()) return fail(last_errno());
    return std::make_shared<EventFdStop>(std::move(fd));
}

// The copy shares the master's open file description, so the O_NONBLOCK set in open() holds for it
// too, while its lifetime is separate from the terminal's.
Result<Fd> duplicate(int fd) {
    Fd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.open()) return fail(last_errno());
    return copy;
}

enum class Ready { Terminal, Stopped };

// Waits until the terminal is ready for `events` or the stop signal fires.
Result<Ready> wait_for(int fd, short events, const EventFdStop& stop) {
    for (;;) {
        // poll() reports POLLHUP and POLLERR even when not asked for, so a hang-up also counts as
        // Terminal and the following read() or write() finds out what happened.
        std::array<pollfd, 2> fds{pollfd{stop.fd(), POLLIN, 0}, pollfd{fd, events, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return fail(last_errno());
        }
        // Checked first so that a stop wins over a terminal that is constantly ready, such as one
        // flooded with output.
        if (fds[0].revents != 0) return Ready::Stopped;
        if (fds[1].revents != 0) return Ready::Terminal;
    }
}

// Runs in the forked child, so it calls only async-signal-safe functions. Never returns.
[[noreturn]] void exec_in_child(int slave, int error_pipe, const char* dir, char* const argv[], char* const envp[]) {
    // The signal mask and ignored signals survive exec, so without this reset the program would
    // start with whatever the forking thread had blocked or ignored.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
        ::signal(sig, SIG_DFL);
    int code = 0;
    // login_tty() starts a new session with the slave as its controlling terminal and as
    // descriptors 0, 1 and 2.
    if (::login_tty(slave) != 0 || ::chdir(dir) != 0) {
        code = errno;
    } else {
        // Descriptors other code opened without close-on-exec must not reach the shell.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execvpe(argv[0], argv, envp);
        // Reached only when exec failed. The descriptors were marked rather than closed, so
        // error_pipe is still usable here.
        code = errno;
    }
    while (::write(error_pipe, &code, sizeof code) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

}  // namespace

struct PtyChild::Impl {
    // spawn() sets this before the handle is given out; waitpid() would take -1 to mean any child.
    pid_t pid = -1;
    bool ending = false;

    ~Impl() {
        // Reaping here as well would race with that thread and could free the pid while it is
        // still in use there.
        if (ending) return;  // the thread ending the session reaps the shell
        int status = 0;
        // Zero means still running; a pid means it was reaped just now, and an error leaves
        // nothing to wait for.
        if (::waitpid(pid, &status, WNOHANG) != 0) return;
        // Still running and nobody asked it to stop: reap it whenever it ends.
        std::thread([pid = pid] {
            int ignored = 0;
            while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
};

PtyChild::PtyChild(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PtyChild::PtyChild(PtyChild&&) noexcept = default;
// Assigning over a handle destroys its old Impl, which reaps the previous program or leaves a
// thread waiting for it, but does not end it.
PtyChild& PtyChild::operator=(PtyChild&&) noexcept = default;
PtyChild::~PtyChild() = default;

Status PtyChild::kill() {
    // A second call must not start another thread, since the first may already have reaped the
    // pid.
    if (impl_->ending) return {};
    impl_->ending = true;
    std::thread(hang_up_session, impl_->pid).detach();  // never holds the caller up
    return {};
}

struct PtyReader::Impl {
    Fd fd;
    // Shared with callers of stop_signal(), so a stop() that comes after the reader is gone still
    // writes to an open eventfd.
    std::shared_ptr<EventFdStop> stop;
};

PtyReader::PtyReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PtyReader::PtyReader(PtyReader&&) noexcept = default;
PtyReader& PtyReader::operator=(PtyReader&&) noexcept = default;
PtyReader::~PtyReader() = default;

std::shared_ptr<PtyStopSignal> PtyReader::stop_signal() const { return impl_->stop; }

// A size of zero would also give 0 bytes, which callers take as the end of output.
Result<std::size_t> PtyReader::read(char* buffer, std::size_t size) {
    for (;;) {
        if (KELTO_TRY(wait_for(impl_->fd.get(), POLLIN, *impl_->stop)) == Ready::Stopped) return 0;
        const ssize_t n = ::read(impl_->fd.get(), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        // Readiness can be gone by the time of the read; going back to poll() waits without
        // spinning.
        if (errno == EINTR || errno == EAGAIN) continue;
        // Linux reports the end of the program's side as EIO.
        if (errno == EIO) return 0;
        return fail(last_errno());
    }
}

struct PtyWriter::Impl {
    Fd fd;
    std::shared_ptr<EventFdStop> stop;
};

PtyWriter::PtyWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PtyWriter::PtyWriter(PtyWriter&&) noexcept = default;
PtyWriter& PtyWriter::operator=(PtyWriter&&) noexcept = default;
PtyWriter::~PtyWriter() = default;

std::shared_ptr<PtyStopSignal> PtyWriter::stop_signal() const { return impl_->stop; }

Status PtyWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // A stop drops the unsent rest and still returns success, so the result doesn't tell
        // whether all bytes went out.
        if (KELTO_TRY(wait_for(impl_->fd.get(), POLLOUT, *impl_->stop)) == Ready::Stopped) return {};
        const ssize_t n = ::write(impl_->fd.get(), bytes.data(), bytes.size());
        if (n >= 0) {
            // The terminal may take only part: if 4,000 of 10,000 bytes are accepted, the loop
            // waits again with the remaining 6,000.
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR || errno == EAGAIN) continue;
        return fail(last_errno());
    }
    return {};
}

struct PseudoTerminal::Impl {
    Fd master;
    // While this copy is open the master sees no hang-up, even after the program has gone.
    Fd slave;
};

PseudoTerminal::PseudoTerminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PseudoTerminal::PseudoTerminal(PseudoTerminal&&) noexcept = default;
PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&&) noexcept = default;
PseudoTerminal::~PseudoTerminal() = default;

Result<PseudoTerminal> PseudoTerminal::open(std::uint16_t rows, std::uint16_t cols) {
    int master = -1;
    int slave = -1;
    winsize size{rows, cols, 0, 0};
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return fail(last_errno());
    auto impl = std::make_unique<Impl>();
    impl->master = Fd(master);
    impl->slave = Fd(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    // Reader and writer wait in poll(), so neither may block inside read() or write().
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return PseudoTerminal(std::move(impl));
}

Result<PtyChild> PseudoTerminal::spawn(const PtyCommand& command) {
    if (!impl_->slave.open()) return fail("the terminal's program side is already released");
    std::vector<std::string> argv_texts{command.program};
    argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
    std::vector<std::string> env_texts = child_environment(command.extra_env);
    // Everything that allocates is done before fork(), because the child may only make
    // async-signal-safe calls.
    std::vector<char*> argv = pointers_to(argv_texts);
    std::vector<char*> envp = pointers_to(env_texts);
    const std::string dir = command.working_dir.string();

    int error_fds[2];
    if (::pipe2(error_fds, O_CLOEXEC) != 0) return fail(last_errno());
    Fd error_read(error_fds[0]);
    Fd error_write(error_fds[1]);

    const pid_t pid = ::fork();
    if (pid < 0) return fail(last_errno());
    if (pid == 0) exec_in_child(impl_->slave.get(), error_write.get(), dir.c_str(), argv.data(), envp.data());
    // With the parent's write end still open, the read below would never see the pipe close after
    // a successful exec.
    error_write.reset();

    // The pipe closes on a successful exec; otherwise it carries the child's errno.
    int child_errno = 0;
    ssize_t n = 0;
    while ((n = ::read(error_read.get(), &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
    }
    // A missing program gives ENOENT, so n is 4 with a four-byte int; a successful exec gives n of
    // 0. The failed child is reaped here because no PtyChild will exist to do it.
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return fail(Error::from_errno(child_errno));
    }
    auto child = std::make_unique<PtyChild::Impl>();
    child->pid = pid;
    return PtyChild(std::move(child));
}

void PseudoTerminal::release_client_side() { impl_->slave.reset(); }

// Each call makes a new stop signal, so stopping this reader leaves writers and other readers
// running.
Result<PtyReader> PseudoTerminal::reader() {
    auto impl = std::make_unique<PtyReader::Impl>();
    impl->fd = KELTO_TRY(duplicate(impl_->master.get()));
    impl->stop = KELTO_TRY(make_stop());
    return PtyReader(std::move(impl));
}

Result<PtyWriter> PseudoTerminal::writer() {
    auto impl = std::make_unique<PtyWriter::Impl>();
    impl->fd = KELTO_TRY(duplicate(impl_->master.get()));
    impl->stop = KELTO_TRY(make_stop());
    return PtyWriter(std::move(impl));
}

Status PseudoTerminal::resize(std::uint16_t rows, std::uint16_t cols) {
    winsize size{rows, cols, 0, 0};
    // The kernel sends SIGWINCH to the terminal's foreground process group when the size changes,
    // which is how the program learns of it.
    if (::ioctl(impl_->master.get(), TIOCSWINSZ, &size) != 0) return fail(last_errno());
    return {};
}

}  // namespace kelto
#endif

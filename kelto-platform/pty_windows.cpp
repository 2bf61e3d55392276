#ifdef _WIN32
#include "kelto-platform/pty.hpp"
#include "kelto-platform/windows_support.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kelto {
namespace {

using win::Handle;
using win::last_error;

Error hresult_error(HRESULT hr) {
    return Error::from_error_code(std::error_code(static_cast<int>(hr), std::system_category()));
}

// A manual-reset event that a blocked read or write waits on beside its own I/O.
class EventStop final : public PtyStopSignal {
public:
    explicit EventStop(Handle event) : event_(std::move(event)) {}
    void stop() override { ::SetEvent(event_.get()); }
    HANDLE get() const { return event_.get(); }

private:
    Handle event_;
};

Result<std::shared_ptr<EventStop>> make_stop() {
    Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.open()) return fail(last_error());
    return std::make_shared<EventStop>(std::move(event));
}

// Our end of a pipe opened for overlapped I/O, so that a wait can also watch the stop event; the
// pseudo console gets the other end, synchronous.
struct PipePair {
    Handle ours;
    Handle console;
};

Result<PipePair> make_pipe(bool we_read) {
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\kelto-pty-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter.fetch_add(1));
    const DWORD access = (we_read ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
    PipePair pair;
    pair.ours = Handle(::CreateNamedPipeW(name.c_str(), access, PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                          64 * 1024, 64 * 1024, 0, nullptr));
    if (!pair.ours.open()) return fail(last_error());
    pair.console = Handle(::CreateFileW(name.c_str(), we_read ? GENERIC_WRITE : GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!pair.console.open()) return fail(last_error());
    return pair;
}

Result<Handle> duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return fail(last_error());
    return Handle(copy);
}

bool is_end_of_pipe(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED; }

// One overlapped transfer that gives up when the stop event fires. Nothing for a stop or the end
// of the pipe, else the bytes moved.
Result<std::optional<DWORD>> transfer(HANDLE pipe, const EventStop& stop, HANDLE io_event, bool reading, void* data, DWORD size) {
    if (::WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) return std::optional<DWORD>();
    OVERLAPPED overlapped{};
    overlapped.hEvent = io_event;
    const BOOL done = reading ? ::ReadFile(pipe, data, size, nullptr, &overlapped)
                              : ::WriteFile(pipe, data, size, nullptr, &overlapped);
    if (!done) {
        const DWORD error = ::GetLastError();
        if (is_end_of_pipe(error)) return std::optional<DWORD>();
        if (error != ERROR_IO_PENDING) return fail(last_error());
        const HANDLE waits[2] = {stop.get(), io_event};
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
            ::CancelIoEx(pipe, &overlapped);
            DWORD ignored = 0;
            ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
            return std::optional<DWORD>();
        }
    }
    DWORD moved = 0;
    if (!::GetOverlappedResult(pipe, &overlapped, &moved, TRUE)) {
        if (is_end_of_pipe(::GetLastError())) return std::optional<DWORD>();
        return fail(last_error());
    }
    return std::optional<DWORD>(moved);
}

// The pseudo console, closed once: by the watcher of its program when the program ends, or with
// the terminal. Every other use holds it open meanwhile.
class SharedConsole {
public:
    SharedConsole() = default;
    SharedConsole(const SharedConsole&) = delete;
    SharedConsole& operator=(const SharedConsole&) = delete;
    ~SharedConsole() { close(); }

    void adopt(HPCON console) { console_ = console; }

    // Calls use(console) with the console held open; the console is null once it is closed.
    template <class Use>
    auto with_console(Use use) {
        const std::lock_guard lock(mutex_);
        return use(console_);
    }

    // Outside the lock: ClosePseudoConsole waits until the console's last output has been read,
    // and a resize must not wait for that.
    void close() {
        HPCON closing = nullptr;
        {
            const std::lock_guard lock(mutex_);
            closing = std::exchange(console_, nullptr);
        }
        if (closing) ::ClosePseudoConsole(closing);
    }

private:
    std::mutex mutex_;
    HPCON console_ = nullptr;
};

// A pseudo console keeps its output pipe open after its program has gone, until it is closed, so
// without this the reader would never see the output end.
void CALLBACK close_when_program_ends(void* console, BOOLEAN /*timed_out*/) { static_cast<SharedConsole*>(console)->close(); }

// Starts the program attached to the console; its process handle.
Result<Handle> start_in_console(HPCON console, const PtyCommand& command) {
    const std::optional<std::wstring> program = win::find_program(command.program);
    if (!program) return fail(Error::from_error_code(std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())));

    win::AttributeList attrs = KELTO_TRY(win::AttributeList::one(PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console, sizeof console));
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // Empty standard handles: a program started from a process whose own streams are redirected
    // would otherwise write there instead of into the pseudo console.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = attrs.get();

    std::wstring line = win::command_line(*program, command.args);
    std::wstring env = win::environment_block(command.extra_env);
    const std::wstring cwd = command.working_dir.wstring();

    PROCESS_INFORMATION info{};
    const BOOL created = ::CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, FALSE,
                                         EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, env.data(),
                                         cwd.empty() ? nullptr : cwd.c_str(), &startup.StartupInfo, &info);
    if (!created) return fail(last_error());
    ::CloseHandle(info.hThread);
    return Handle(info.hProcess);
}

}  // namespace

struct PtyChild::Impl {
    Handle process;
};

PtyChild::PtyChild(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PtyChild::PtyChild(PtyChild&&) noexcept = default;
PtyChild& PtyChild::operator=(PtyChild&&) noexcept = default;
PtyChild::~PtyChild() = default;

Status PtyChild::kill() {
    if (!::TerminateProcess(impl_->process.get(), 1) && ::GetLastError() != ERROR_ACCESS_DENIED) return fail(last_error());
    return {};
}

struct PtyReader::Impl {
    Handle pipe;
    Handle io_event;
    std::shared_ptr<EventStop> stop;
};

PtyReader::PtyReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PtyReader::PtyReader(PtyReader&&) noexcept = default;
PtyReader& PtyReader::operator=(PtyReader&&) noexcept = default;
PtyReader::~PtyReader() = default;

std::shared_ptr<PtyStopSignal> PtyReader::stop_signal() const { return impl_->stop; }

Result<std::size_t> PtyReader::read(char* buffer, std::size_t size) {
    const auto moved = KELTO_TRY(transfer(impl_->pipe.get(), *impl_->stop, impl_->io_event.get(), true, buffer, static_cast<DWORD>(size)));
    return moved ? static_cast<std::size_t>(*moved) : 0;
}

struct PtyWriter::Impl {
    Handle pipe;
    Handle io_event;
    std::shared_ptr<EventStop> stop;
};

PtyWriter::PtyWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PtyWriter::PtyWriter(PtyWriter&&) noexcept = default;
PtyWriter& PtyWriter::operator=(PtyWriter&&) noexcept = default;
PtyWriter::~PtyWriter() = default;

std::shared_ptr<PtyStopSignal> PtyWriter::stop_signal() const { return impl_->stop; }

Status PtyWriter::write(std::string_view bytes) {
    std::string pending(bytes);
    std::size_t at = 0;
    while (at < pending.size()) {
        const auto moved = KELTO_TRY(transfer(impl_->pipe.get(), *impl_->stop, impl_->io_event.get(), false, pending.data() + at,
                                              static_cast<DWORD>(pending.size() - at)));
        if (!moved) return {};
        at += *moved;
    }
    return {};
}

struct PseudoTerminal::Impl {
    SharedConsole console;
    Handle input;   // ours: the program's input
    Handle output;  // ours: the program's output
    Handle console_input;
    Handle console_output;
    // The first program started, watched until it ends; the watch holds a handle of its own.
    Handle watched_program;
    HANDLE program_watch = nullptr;

    Status watch(HANDLE program) {
        watched_program = KELTO_TRY(duplicate(program));
        if (!::RegisterWaitForSingleObject(&program_watch, watched_program.get(), close_when_program_ends, &console, INFINITE,
                                           WT_EXECUTEONLYONCE | WT_EXECUTELONGFUNCTION)) {
            program_watch = nullptr;
            return fail(last_error());
        }
        return {};
    }

    // ClosePseudoConsole waits until the console has written its last output, which blocks for
    // good once the pipe is full and nobody reads it (a shell flooding a tab that is closed after
    // its reader stopped). With every one of our ends closed first, those writes fail at once,
    // also for a watcher closing the console right now, whose end this waits for.
    ~Impl() {
        input.reset();
        output.reset();
        console_input.reset();
        console_output.reset();
        if (program_watch) ::UnregisterWaitEx(program_watch, INVALID_HANDLE_VALUE);
        console.close();
    }
};

PseudoTerminal::PseudoTerminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PseudoTerminal::PseudoTerminal(PseudoTerminal&&) noexcept = default;
PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&&) noexcept = default;
PseudoTerminal::~PseudoTerminal() = default;

Result<PseudoTerminal> PseudoTerminal::open(std::uint16_t rows, std::uint16_t cols) {
    auto impl = std::make_unique<Impl>();
    PipePair input = KELTO_TRY(make_pipe(false));
    PipePair output = KELTO_TRY(make_pipe(true));
    impl->input = std::move(input.ours);
    impl->console_input = std::move(input.console);
    impl->output = std::move(output.ours);
    impl->console_output = std::move(output.console);
    const COORD size{static_cast<SHORT>(cols), static_cast<SHORT>(rows)};
    HPCON console = nullptr;
    if (const HRESULT hr = ::CreatePseudoConsole(size, impl->console_input.get(), impl->console_output.get(), 0, &console); FAILED(hr))
        return fail(hresult_error(hr));
    impl->console.adopt(console);
    return PseudoTerminal(std::move(impl));
}

Result<PtyChild> PseudoTerminal::spawn(const PtyCommand& command) {
    return impl_->console.with_console([&](HPCON console) -> Result<PtyChild> {
        // The console is closed once the first program started in it has ended.
        if (!console) return fail(Error::from_error_code(std::error_code(ERROR_INVALID_HANDLE, std::system_category())));
        Handle process = KELTO_TRY(start_in_console(console, command));
        if (!impl_->program_watch)
            if (Status watched = impl_->watch(process.get()); !watched) {
                ::TerminateProcess(process.get(), 1);
                return fail(watched.error());
            }
        auto child = std::make_unique<PtyChild::Impl>();
        child->process = std::move(process);
        return PtyChild(std::move(child));
    });
}

void PseudoTerminal::release_client_side() {
    impl_->console_input.reset();
    impl_->console_output.reset();
}

Result<PtyReader> PseudoTerminal::reader() {
    auto impl = std::make_unique<PtyReader::Impl>();
    impl->pipe = KELTO_TRY(duplicate(impl_->output.get()));
    impl->io_event = Handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!impl->io_event.open()) return fail(last_error());
    impl->stop = KELTO_TRY(make_stop());
    return PtyReader(std::move(impl));
}

Result<PtyWriter> PseudoTerminal::writer() {
    auto impl = std::make_unique<PtyWriter::Impl>();
    impl->pipe = KELTO_TRY(duplicate(impl_->input.get()));
    impl->io_event = Handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!impl->io_event.open()) return fail(last_error());
    impl->stop = KELTO_TRY(make_stop());
    return PtyWriter(std::move(impl));
}

Status PseudoTerminal::resize(std::uint16_t rows, std::uint16_t cols) {
    const COORD size{static_cast<SHORT>(cols), static_cast<SHORT>(rows)};
    return impl_->console.with_console([&](HPCON console) -> Status {
        if (!console) return {};  // its program has ended: nothing shows the size any more
        if (const HRESULT hr = ::ResizePseudoConsole(console, size); FAILED(hr)) return fail(hresult_error(hr));
        return {};
    });
}

}  // namespace kelto
#endif

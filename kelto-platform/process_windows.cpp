/*
 * Starts a child process with redirected standard handles and collects its output through blocking
 * pipes. start_process finds the program, builds its command line and environment, and creates it
 * suspended so that it can join a job before it runs. finish then reads standard output on the
 * calling thread while other threads read standard error and write the input, because each pipe
 * call may block. A Watchdog thread shares the time of the last output with the readers and ends
 * the job on a stop request or a stall; that closes the child's pipe ends and so lets the blocked
 * calls return.
 */
#ifdef _WIN32
#include "kelto-platform/process.hpp"

#include "kelto-platform/search_path.hpp"
#include "kelto-platform/windows_support.hpp"
#include "kelto-platform/wtf8.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace kelto {
namespace win {

// Call it directly after the failing function, since a later system call may overwrite the
// thread's error code.
Error last_error() { return Error::from_error_code(std::error_code(static_cast<int>(::GetLastError()), std::system_category())); }

// Texts may be WTF-8 (paths from path_to_utf8), so an unpaired surrogate reaches the child whole.
std::wstring widen(std::string_view text) { return wide_from_wtf8(text); }

// Quotes one argument so that the C runtime's command-line parser hands it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    // An empty argument still needs quotes, or it would vanish from the command line and shift the
    // ones after it.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (auto it = arg.begin();; ++it) {
        // Backslashes are special to the parser only in front of a quote, so each run is counted
        // first and written once the character after it is known.
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // Doubling keeps the backslashes and one more escapes the quote: a single backslash
            // before a quote in the argument is written as three and the quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

std::wstring command_line(const std::wstring& program, const std::vector<std::string>& args) {
    std::wstring line;
    append_quoted(line, program);
    for (const auto& arg : args) {
        line += L' ';
        append_quoted(line, widen(arg));
    }
    return line;
}

Result<AttributeList> AttributeList::one(DWORD_PTR attribute, void* value, SIZE_T size) {
    // The first call is only there to fail and report the size needed for one attribute.
    SIZE_T bytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &bytes);
    AttributeList list;
    std::vector<char> storage(bytes);
    auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attrs, 1, 0, &bytes)) return fail(last_error());
    // Moving a vector hands over its buffer, so the list initialised in place keeps its address.
    // Ownership passes only after initialisation has succeeded, as an uninitialised list must not
    // be deleted.
    list.storage_ = std::move(storage);  // deleted from here on
    if (!::UpdateProcThreadAttribute(list.get(), 0, attribute, value, size, nullptr, nullptr)) return fail(last_error());
    return list;
}

// The program's full path from the folders of "PATH", read as every other lookup reads it.
std::optional<std::wstring> find_program(const std::string& program) {
    // A program given with a separator is not checked for existence here; a wrong one fails later,
    // in CreateProcessW.
    if (program.find_first_of("\\/") != std::string::npos) return widen(program);
    // A bare "git" is looked up as "git.exe", while "tool.exe" is looked up as it stands.
    const bool has_extension = program.find('.') != std::string::npos;
    const auto found = find_on_search_path(has_extension ? program : program + ".exe");
    if (!found) return std::nullopt;
    return found->native();
}

static bool same_name(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The inherited environment with the extra variables added or replaced, as a sorted block.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::wstring> entries;
    std::vector<std::wstring> extra_names;
    for (const auto& kv : extra) extra_names.push_back(widen(kv.first));
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1) {
            const std::wstring_view entry(p);
            // The search for "=" starts at index 1 because Windows keeps per-drive folders in
            // entries such as "=C:=C:\work". The name is then "=C:"; a search from 0 would give an
            // empty one.
            const std::wstring_view name = entry.substr(0, entry.find(L'=', 1));
            // Names match without regard to case, so an extra "Path" replaces an inherited "PATH"
            // instead of standing beside it.
            const bool replaced = std::any_of(extra_names.begin(), extra_names.end(), [&](const auto& n) { return same_name(n, name); });
            if (!replaced) entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : extra) entries.push_back(widen(name) + L"=" + widen(value));
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    std::wstring joined;
    for (const auto& entry : entries) {
        joined += entry;
        // Each entry ends in a null and one more ends the block: A=1 and B=2 become
        // "A=1\0B=2\0\0".
        joined += L'\0';
    }
    joined += L'\0';
    return joined;
}

}  // namespace win

using namespace win;

namespace {

constexpr DWORD kChunk = 64 * 1024;

struct PipeEnds {
    Handle parent;
    Handle child;
};

// A pipe whose child end alone can be inherited.
Result<PipeEnds> make_pipe(bool child_reads) {
    // Both ends are created inheritable, then the parent's end has the flag cleared. A child that
    // inherited the write end of its own input pipe would hold it open and never see the end of
    // its input.
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &sa, 0)) return fail(last_error());
    PipeEnds ends;
    ends.parent = Handle(child_reads ? write : read);
    ends.child = Handle(child_reads ? read : write);
    ::SetHandleInformation(ends.parent.get(), HANDLE_FLAG_INHERIT, 0);
    return ends;
}

using Clock = std::chrono::steady_clock;

// Reads to the end of output, noting when the child last wrote.
bool read_all(HANDLE from, std::string& sink, std::atomic<Clock::rep>& last_output) {
    char buffer[kChunk];
    for (;;) {
        DWORD n = 0;
        // A broken pipe is the normal end of output: the last write handle has been closed. Any
        // other error gives false, with the cause still in GetLastError for the caller.
        if (!::ReadFile(from, buffer, kChunk, &n, nullptr)) return ::GetLastError() == ERROR_BROKEN_PIPE;
        if (n == 0) return true;
        // Stored as a plain tick count so that two reader threads can update it and the watchdog
        // can read it without a lock.
        last_output = Clock::now().time_since_epoch().count();
        sink.append(buffer, n);
    }
}

// Ends the child's job (the child and what it started) when the run's control asks, checking a
// few times a second until the run is over.
class Watchdog {
public:
    Watchdog(const RunControl& control, std::atomic<Clock::rep>& last_output, std::function<void()> end)
        : control_(control), last_output_(last_output), end_(std::move(end)) {
        // With neither a possible stop request nor a stall limit there is nothing to watch, so no
        // thread is started and cutoff() stays None.
        if (control_.stop.stop_possible() || control_.stall_limit) thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        {
            // Setting the flag under the mutex keeps the change from falling between the watcher's
            // check of done_ and its sleep, where the notification would be lost.
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        // After the join, nothing uses the references or the end callback any more, so what they
        // refer to may be destroyed.
        if (thread_.joinable()) thread_.join();
    }
    Cutoff cutoff() const { return cutoff_; }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        // wait_for gives true once done_ is set, which ends the loop, and false after each 50 ms
        // without it, which runs one check.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
            const auto idle = Clock::now() - Clock::time_point(Clock::duration(last_output_.load()));
            // A stop request wins when both conditions hold. With a stall limit of 1000 ms, the
            // cutoff comes at the first check that finds 1000 ms or more of silence, so about 50
            // ms late at worst on an idle machine.
            if (control_.stop.stop_requested()) cutoff_ = Cutoff::Stopped;
            else if (control_.stall_limit && idle >= *control_.stall_limit) cutoff_ = Cutoff::Stalled;
            if (cutoff_ == Cutoff::None) continue;
            // cutoff_ is set before the child is ended, so whoever sees the child end because of
            // this call can already read the reason. The callback runs at most once.
            end_();
            return;
        }
    }

    // Held by reference, as is last_output_: both must outlive the watchdog.
    const RunControl& control_;
    std::atomic<Clock::rep>& last_output_;
    std::function<void()> end_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<Cutoff> cutoff_{Cutoff::None};
    std::thread thread_;
};

}  // namespace

struct ChildProcess::Impl {
    Handle process;
    // The child and what it starts; unset where the system refused one, and only the child ends.
    Handle job;
    RunControl control;
    Handle input;
    Handle out;
    Handle err;
    std::string pending_input;

    // Falls back to ending the child alone when there is no job or the job cannot be terminated.
    // It runs on the watchdog's thread while finish is blocked on the pipes or the process.
    void end_tree() {
        if (!job.open() || !::TerminateJobObject(job.get(), 1)) ::TerminateProcess(process.get(), 1);
    }

    Result<ProcessOutput> finish() {
        ProcessOutput result;
        // The stall clock starts here, so a child that never writes is measured from the start of
        // finish. It is declared before the watchdog, which refers to it.
        std::atomic<Clock::rep> last_output{Clock::now().time_since_epoch().count()};
        std::optional<Watchdog> watchdog;
        watchdog.emplace(control, last_output, [this] { end_tree(); });
        // These plain variables are written by the helper threads and read only after the joins,
        // which makes the unsynchronised access sound.
        bool err_ok = true;
        bool write_ok = true;
        DWORD write_error = 0;
        std::thread err_reader;
        std::thread writer;
        try {
            err_reader = std::thread([&] { err_ok = !err.open() || read_all(err.get(), result.err, last_output); });
            if (input.open()) {
                writer = std::thread([&] {
                    std::size_t written = 0;
                    while (written < pending_input.size()) {
                        const DWORD len = static_cast<DWORD>(std::min<std::size_t>(kChunk, pending_input.size() - written));
                        DWORD n = 0;
                        if (!::WriteFile(input.get(), pending_input.data() + written, len, &n, nullptr)) {
                            const DWORD code = ::GetLastError();
                            // Both codes mean that the child no longer reads its input. That is
                            // recorded in the result and is not a failure of the run, since a
                            // program may exit without reading everything.
                            if (code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA) {
                                result.input_complete = false;
                            } else {
                                write_ok = false;
                                write_error = code;
                            }
                            break;
                        }
                        written += n;
                    }
                    // Closing the pipe is what tells the child that its input has ended; one that
                    // reads to the end would otherwise wait forever, and so would finish.
                    input.reset();
                });
            }
        } catch (const std::system_error& e) {
            input.reset();
            out.reset();
            err.reset();
            // Destroying a joinable std::thread ends the whole program, so a reader that did start
            // is joined before returning. The writer starts last and cannot be running here.
            if (err_reader.joinable()) err_reader.join();
            return fail(Error::from_error_code(e.code()));
        }
        const bool out_ok = !out.open() || read_all(out.get(), result.out, last_output);
        // The error code is saved before the joins, which may make system calls that overwrite it.
        const DWORD out_error = out_ok ? 0 : ::GetLastError();
        if (writer.joinable()) writer.join();
        err_reader.join();
        ::WaitForSingleObject(process.get(), INFINITE);
        result.cutoff = watchdog->cutoff();
        watchdog.reset();
        // A cutoff outranks pipe errors, which ending the child may itself have caused. The output
        // gathered so far is returned and exit_code stays unset, so the code 1 used for
        // termination is not taken for the program's own.
        if (result.cutoff != Cutoff::None) return result;
        if (!write_ok) return fail(Error::from_error_code(std::error_code(static_cast<int>(write_error), std::system_category())));
        if (!out_ok) return fail(Error::from_error_code(std::error_code(static_cast<int>(out_error), std::system_category())));
        if (!err_ok) return fail(Error("failed to read standard error"));
        ::WaitForSingleObject(process.get(), INFINITE);
        DWORD code = 0;
        if (!::GetExitCodeProcess(process.get(), &code)) return fail(last_error());
        // Windows exit codes are unsigned, so large ones turn negative: 0xC0000005 becomes
        // -1073741819.
        result.exit_code = static_cast<int>(code);
        return result;
    }
};

// The special members are defined here because deleting through unique_ptr needs the complete
// Impl, which the header only declares.
ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

namespace {
// The error for an object that was moved from or detached and so has no Impl.
std::unexpected<Error> no_child() {
    return fail(Error::from_error_code(std::error_code(ERROR_INVALID_HANDLE, std::system_category())));
}
}  // namespace

Result<ProcessOutput> ChildProcess::finish() {
    if (!impl_) return no_child();
    return impl_->finish();
}

Result<bool> ChildProcess::has_exited() {
    if (!impl_) return no_child();
    // A zero timeout makes this a poll: WAIT_OBJECT_0 means exited, a timeout means still running.
    const DWORD rc = ::WaitForSingleObject(impl_->process.get(), 0);
    if (rc == WAIT_FAILED) return fail(last_error());
    return rc == WAIT_OBJECT_0;
}

Status ChildProcess::kill() {
    if (!impl_) return no_child();
    // Ends the child alone and not its job, unlike end_tree; what the child started runs on.
    if (!::TerminateProcess(impl_->process.get(), 1)) return fail(last_error());
    return {};
}

Status ChildProcess::wait() {
    if (!impl_) return no_child();
    if (::WaitForSingleObject(impl_->process.get(), INFINITE) == WAIT_FAILED) return fail(last_error());
    return {};
}

// Closing a process handle does not end the process, and the job is created without a
// kill-on-close limit, so the child runs on. Adding that limit to the job would break this.
void ChildProcess::detach() { impl_.reset(); }

long ChildProcess::id() const { return impl_ ? static_cast<long>(::GetProcessId(impl_->process.get())) : -1; }

Result<ChildProcess> start_process(const ProcessSpec& spec) {
    const std::optional<std::wstring> program = find_program(spec.program);
    if (!program) return fail(Error::from_error_code(std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())));

    // An end that is never assigned stays closed; finish tests open() to learn which streams it
    // has to serve.
    PipeEnds input;
    if (spec.input) {
        input = KELTO_TRY(make_pipe(true));
    } else {
        // The null device must be opened inheritable too, as a handle in the inheritance list has
        // to be.
        SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        input.child = Handle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
        if (!input.child.open()) return fail(last_error());
    }
    PipeEnds out;
    PipeEnds err;
    if (spec.capture_output) {
        out = KELTO_TRY(make_pipe(false));
        err = KELTO_TRY(make_pipe(false));
    } else {
        SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        out.child = Handle(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
        if (!out.child.open()) return fail(last_error());
        err.child = Handle(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
        if (!err.child.open()) return fail(last_error());
    }

    // Only these three handles reach the child, even while other threads start programs too.
    HANDLE inherited[3] = {input.child.get(), out.child.get(), err.child.get()};
    // The list stores a pointer to the array and not a copy, so inherited must stay alive until
    // CreateProcessW has returned.
    AttributeList attrs = KELTO_TRY(AttributeList::one(PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited));

    STARTUPINFOEXW startup{};
    // The size is that of the extended structure, which goes with EXTENDED_STARTUPINFO_PRESENT;
    // the attribute list is read only then.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.child.get();
    startup.StartupInfo.hStdOutput = out.child.get();
    startup.StartupInfo.hStdError = err.child.get();
    startup.lpAttributeList = attrs.get();

    // Kept in a non-const string because CreateProcessW may write to the command-line buffer.
    std::wstring line = command_line(*program, spec.args);
    // Suspended until it is in its job, so nothing it starts escapes the job.
    DWORD flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
    std::wstring env;
    // Without extra variables env stays empty and a null pointer is passed, which makes the child
    // inherit this process's environment.
    if (!spec.extra_env.empty()) {
        env = environment_block(spec.extra_env);
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    const std::wstring cwd = spec.working_dir ? spec.working_dir->wstring() : std::wstring();

    PROCESS_INFORMATION info{};
    // Handle inheritance has to be on (TRUE) for the handle list to work; the list then narrows it
    // to the three handles.
    const BOOL created = ::CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                         env.empty() ? nullptr : env.data(), cwd.empty() ? nullptr : cwd.c_str(),
                                         &startup.StartupInfo, &info);
    if (!created) return fail(last_error());
    auto impl = std::make_unique<ChildProcess::Impl>();
    impl->process = Handle(info.hProcess);
    impl->job = Handle(::CreateJobObjectW(nullptr, nullptr));
    // This must come before ResumeThread. If the assignment fails, the empty job is dropped so
    // that end_tree goes straight to the child.
    if (impl->job.open() && !::AssignProcessToJobObject(impl->job.get(), info.hProcess)) impl->job.reset();
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    impl->control = spec.control;
    // Only the parent's ends move into Impl. The child's ends go with the local variables on
    // return; an output write end kept open in this process would stop read_all from ever seeing
    // the end.
    impl->input = std::move(input.parent);
    impl->out = std::move(out.parent);
    impl->err = std::move(err.parent);
    if (spec.input) impl->pending_input = *spec.input;
    return ChildProcess(std::move(impl));
}

}  // namespace kelto
#endif

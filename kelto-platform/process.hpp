#pragma once
// Runs a background program to its end with its output captured. The program gets its arguments
// as a list (no shell ever parses them), no console window on Windows and, elsewhere, a session
// of its own, so it can never reach the user's terminal.

#include "kelto-platform/error.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace kelto {

// How a run may end before the program does. Either way the program's whole process group (the
// program and what it started) is ended, and the output says why. On POSIX the group is asked
// first (SIGTERM), so that git can remove its lock files, and killed about 2 s later if anything
// of it is left; a killed child the kernel does not let go of is reaped by a thread of its own,
// so finish() still returns. On Windows the group is a job object, ended at once.
struct RunControl {
    // Requested when the run's owner no longer wants the result (its job was cancelled, the
    // program quits).
    std::stop_token stop;
    // Unset: no limit. Set: the program is ended once it has written nothing for this long.
    std::optional<std::chrono::milliseconds> stall_limit;
};

// Why a run was ended early.
enum class Cutoff : std::uint8_t { None, Stopped, Stalled };

struct ProcessSpec {
    // A bare name is looked up in the folders of "PATH"; anything with a separator is used as is.
    std::string program;
    std::vector<std::string> args;
    // Unset: the child starts in this program's working folder.
    std::optional<std::filesystem::path> working_dir;
    // Added to (or replacing in) the inherited environment.
    std::vector<std::pair<std::string, std::string>> extra_env;
    // Unset: the child's standard input is the null device. Set: written to a pipe, then closed.
    std::optional<std::string> input;
    // False: standard output and error go to the null device (a server nobody reads from).
    bool capture_output = true;
    // Honoured by ChildProcess::finish.
    RunControl control;
};

struct ProcessOutput {
    std::string out;
    std::string err;
    // Unset when the child was ended by a signal.
    std::optional<int> exit_code;
    int signal = 0;
    // False when the child closed its standard input before taking all of `input`.
    bool input_complete = true;
    // Set when the run's control ended the program (then `exit_code` is unset).
    Cutoff cutoff = Cutoff::None;

    bool succeeded() const { return exit_code == 0 && cutoff == Cutoff::None; }
};

// A started child whose output has not been collected yet.
class ChildProcess {
public:
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    // An unfinished child has its pipes closed and is waited for.
    ~ChildProcess();

    // Writes the input while reading both outputs at once (a child that writes much before it
    // reads cannot deadlock), then waits for the exit. Ends the child's process group early as
    // the run control it was started with asks (stop request, stall limit). Call once.
    Result<ProcessOutput> finish();

    // Whether the child has exited, without blocking.
    Result<bool> has_exited();
    // Ends the child forcibly, with no request to shut down first. A child that has already
    // exited and been waited for is left alone (its id may belong to another process by now).
    Status kill();
    // Waits, with no time limit, until the child has exited.
    Status wait();
    // Lets the child run on by itself: nothing waits for it here any more, and nothing stops it.
    // On POSIX a background thread reaps it when it exits, so it never lingers as a zombie.
    void detach();
    // The operating system's id of the child.
    long id() const;

    struct Impl;

private:
    friend Result<ChildProcess> start_process(const ProcessSpec& spec);
    explicit ChildProcess(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Fails only when the program cannot be started; the cause is the system's error.
Result<ChildProcess> start_process(const ProcessSpec& spec);

// start_process followed by finish.
Result<ProcessOutput> run_process(const ProcessSpec& spec);

}  // namespace kelto

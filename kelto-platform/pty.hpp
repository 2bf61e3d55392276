#pragma once
// A pseudo terminal with one program running in it: forkpty-style on POSIX, the pseudo console
// on Windows. Opening, starting the program, reading and writing are separate steps so that a
// caller can tell which one failed.

#include "kelto-platform/error.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelto {

struct PtyCommand {
    // A bare name is looked up in the folders of "PATH".
    std::string program;
    std::vector<std::string> args;
    std::filesystem::path working_dir;
    // Added to (or replacing in) the inherited environment.
    std::vector<std::pair<std::string, std::string>> extra_env;
};

// The program started in a pseudo terminal. Destroying the handle ends nothing; call kill().
class PtyChild {
public:
    PtyChild(PtyChild&&) noexcept;
    PtyChild& operator=(PtyChild&&) noexcept;
    // Reaps the process on POSIX (after kill() this returns at once).
    ~PtyChild();

    // Ends the program and returns at once; an already ended program is no error. On POSIX its
    // whole session is hung up, as when a terminal goes away, so the jobs it started end unless
    // they ignore the hang-up; the program itself is killed if still there after a short grace.
    Status kill();

    struct Impl;

private:
    friend class PseudoTerminal;
    explicit PtyChild(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Wakes a blocked PtyReader::read from another thread; every later read returns 0 bytes.
class PtyStopSignal {
public:
    virtual ~PtyStopSignal() = default;
    virtual void stop() = 0;
};

// The program's output. Owned by one reading thread.
class PtyReader {
public:
    PtyReader(PtyReader&&) noexcept;
    PtyReader& operator=(PtyReader&&) noexcept;
    ~PtyReader();

    // Blocks until output arrives; 0 bytes once the output has ended or the stop signal fired.
    Result<std::size_t> read(char* buffer, std::size_t size);
    std::shared_ptr<PtyStopSignal> stop_signal() const;

    struct Impl;

private:
    friend class PseudoTerminal;
    explicit PtyReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The program's input. write() waits while the terminal's input buffer is full, unless the
// stop signal fires, so it belongs on a thread of its own.
class PtyWriter {
public:
    PtyWriter(PtyWriter&&) noexcept;
    PtyWriter& operator=(PtyWriter&&) noexcept;
    ~PtyWriter();

    Status write(std::string_view bytes);
    std::shared_ptr<PtyStopSignal> stop_signal() const;

    struct Impl;

private:
    friend class PseudoTerminal;
    explicit PtyWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class PseudoTerminal {
public:
    PseudoTerminal(PseudoTerminal&&) noexcept;
    PseudoTerminal& operator=(PseudoTerminal&&) noexcept;
    // Closes the terminal, which ends the program's output once it has been read.
    ~PseudoTerminal();

    static Result<PseudoTerminal> open(std::uint16_t rows, std::uint16_t cols);

    // Fails when the program cannot be started (a missing program, an unusable folder).
    Result<PtyChild> spawn(const PtyCommand& command);
    // Drops this side's handle on the program's end of the terminal; the program keeps its own,
    // so the output ends when the program and everything it started are gone.
    void release_client_side();

    Result<PtyReader> reader();
    Result<PtyWriter> writer();
    Status resize(std::uint16_t rows, std::uint16_t cols);

    struct Impl;

private:
    explicit PseudoTerminal(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelto

#pragma once
// One shell in a pseudo terminal with the emulator that keeps its screen. Every method is called
// on the UI thread; a reader thread feeds the emulator and sends one wake-up per block of output.

#include "kelto-platform/channel.hpp"
#include "kelto-platform/error.hpp"
#include "kelto-platform/pty.hpp"
#include "kelto-terminal/emulator.hpp"
#include "kelto-terminal/guarded.hpp"
#include "kelto-terminal/shell.hpp"
#include "kelto-terminal/snapshot.hpp"
#include "kelto-terminal/write_queue.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace kelto {

struct TerminalWakeup {};

inline constexpr std::size_t kTerminalScrollback = 2000;

class TerminalSession {
public:
    struct Started {
        std::shared_ptr<TerminalSession> session;
        Receiver<TerminalWakeup> wakeups;  // closes once the reader thread has ended
    };

    // Starts the default shell in `start` (the program's current folder when that is not a folder).
    static Result<Started> spawn(std::filesystem::path start, std::uint16_t rows, std::uint16_t cols);
    static Result<Started> spawn_command(std::filesystem::path start, std::uint16_t rows, std::uint16_t cols, ShellCommand shell);

    // Hangs up the shell's session (jobs that ignore the hang-up live on), ends the shell and the
    // reader thread.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Both clamped to at least 4 rows and 20 columns; an unchanged size costs one comparison.
    void resize(std::uint16_t rows, std::uint16_t cols);
    // Returns the view to the live screen, then queues the bytes for the shell.
    void write_input(std::string_view bytes);

    TerminalSnapshot snapshot();
    void scroll_by(std::int64_t lines);
    void scroll_to_bottom();
    std::string visible_text();

    bool exited() const { return exited_->load(); }
    std::pair<std::uint16_t, std::uint16_t> size();

    const std::filesystem::path cwd;  // the folder the shell started in
    const std::string shell_label;

private:
    struct Parts;
    TerminalSession(std::filesystem::path cwd, std::string shell_label, Parts parts);

    std::shared_ptr<Guarded<TerminalEmulator>> parser_;
    std::shared_ptr<PtyWriteQueue> writer_;
    Guarded<PseudoTerminal> master_;
    Guarded<PtyChild> child_;
    std::shared_ptr<std::atomic<bool>> exited_;
    Guarded<std::pair<std::uint16_t, std::uint16_t>> size_;
    std::shared_ptr<PtyStopSignal> reader_stop_;
    std::thread reader_;
};

}  // namespace kelto

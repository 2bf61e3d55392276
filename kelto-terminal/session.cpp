/*
 * Runs a shell in a pseudo terminal and joins it to a screen emulator. Output flows from the
 * reader thread into the emulator, and a wake-up follows each block so that the receiver can take
 * a new snapshot. Input and the emulator's own replies leave through one shared write queue. The
 * emulator sits behind a Guarded because both threads use it; once that lock is broken, calls that
 * need the emulator skip it. Spawning starts the reader thread last, when the parts it uses exist,
 * and the destructor ends that thread before the members go away.
 */
#include "kelto-terminal/session.hpp"

#include "kelto-platform/thread_name.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace kelto {
namespace {

constexpr std::uint16_t kMinRows = 4;
constexpr std::uint16_t kMinCols = 20;
constexpr std::size_t kReadBlock = 8192;

// Each side is raised on its own: 2 x 100 becomes 4 x 100.
std::pair<std::uint16_t, std::uint16_t> clamp_size(std::uint16_t rows, std::uint16_t cols) {
    return {std::max(rows, kMinRows), std::max(cols, kMinCols)};
}

fs::path usable_start_folder(fs::path start) {
    std::error_code ec;
    if (fs::is_directory(start, ec)) return start;
    fs::path current = fs::current_path(ec);
    // Asking for the current folder can fail too, for instance when it has been deleted.
    return ec ? fs::path(".") : current;
}

// Moves the shell's output into the emulator until it ends or the session stops the reader.
void pty_reader_loop(PtyReader reader, std::shared_ptr<Guarded<TerminalEmulator>> parser,
                     std::shared_ptr<std::atomic<bool>> exited, Sender<TerminalWakeup> wakeups) {
    set_current_thread_name("kelto-pty-reader");
    std::array<char, kReadBlock> buffer{};
    for (;;) {
        const Result<std::size_t> n = reader.read(buffer.data(), buffer.size());
        // An error and a read of zero bytes both count as the end of the output.
        if (!n || *n == 0) break;
        // The result is ignored on purpose of the loop: with a broken lock the output is still
        // read and dropped, so the shell does not stall on a full terminal buffer.
        parser->with([&](TerminalEmulator& emulator) { emulator.feed(std::string_view(buffer.data(), *n)); });
        wakeups.send({});
    }
    // Set before the last wake-up, so that whoever it wakes already sees the session as exited.
    exited->store(true);
    wakeups.send({});
}

}  // namespace

// Carries the finished pieces from spawn_command to the private constructor, which wraps the
// terminal, the child and the size in their Guarded. A Guarded holds a mutex and cannot be moved
// itself.
struct TerminalSession::Parts {
    std::shared_ptr<Guarded<TerminalEmulator>> parser;
    std::shared_ptr<PtyWriteQueue> writer;
    PseudoTerminal master;
    PtyChild child;
    std::shared_ptr<std::atomic<bool>> exited;
    std::pair<std::uint16_t, std::uint16_t> size;
    std::shared_ptr<PtyStopSignal> reader_stop;
    std::thread reader;
};

Result<TerminalSession::Started> TerminalSession::spawn(fs::path start, std::uint16_t rows, std::uint16_t cols) {
    return spawn_command(std::move(start), rows, cols, default_shell());
}

Result<TerminalSession::Started> TerminalSession::spawn_command(fs::path start, std::uint16_t rows, std::uint16_t cols,
                                                                ShellCommand shell) {
    const auto size = clamp_size(rows, cols);
    // Resolved before the spawn and kept as cwd, which therefore names the folder really used and
    // not the one asked for.
    fs::path folder = usable_start_folder(std::move(start));
    PseudoTerminal master = KELTO_TRY(with_context(PseudoTerminal::open(size.first, size.second), "failed to allocate native PTY"));
    const PtyCommand command{shell.program, shell.args, folder, {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}};
    PtyChild child = KELTO_TRY(with_context(master.spawn(command), fmt::format("failed to spawn shell '{}'", shell.program)));
    // Comes after the spawn, which needs that side. On Unix, a copy left open here would keep
    // reads from ending when the shell exits.
    master.release_client_side();
    PtyReader reader = KELTO_TRY(with_context(master.reader(), "failed to clone PTY reader"));
    PtyWriter writer = KELTO_TRY(with_context(master.writer(), "failed to open PTY writer"));

    Parts parts{.master = std::move(master), .child = std::move(child)};
    try {
        parts.writer = std::make_shared<PtyWriteQueue>(std::move(writer));
    } catch (const std::system_error& e) {
        return fail(Error(e.what()).context("failed to open PTY writer"));
    }
    // The callback holds its own share of the queue, so replies do not depend on the session
    // object being alive.
    parts.parser = std::make_shared<Guarded<TerminalEmulator>>(
        size.first, size.second, kTerminalScrollback,
        [writer = parts.writer](std::string_view reply) { writer->push(reply); });
    parts.exited = std::make_shared<std::atomic<bool>>(false);
    parts.size = size;
    auto [sender, receiver] = make_channel<TerminalWakeup>();
    // Taken before the reader moves into its thread; afterwards the destructor has no other way to
    // reach a waiting read.
    parts.reader_stop = reader.stop_signal();
    try {
        // std::thread throws when no thread can be started; the catch turns that into the error
        // Result used by the other steps.
        parts.reader = std::thread(pty_reader_loop, std::move(reader), parts.parser, parts.exited, std::move(sender));
    } catch (const std::system_error& e) {
        return fail(Error(e.what()).context("failed to spawn PTY reader thread"));
    }
    // The constructor is private, so make_shared cannot call it.
    std::shared_ptr<TerminalSession> session(new TerminalSession(std::move(folder), std::move(shell.label), std::move(parts)));
    return Started{std::move(session), std::move(receiver)};
}

TerminalSession::TerminalSession(fs::path cwd_in, std::string shell_label_in, Parts parts)
    : cwd(std::move(cwd_in)),
      shell_label(std::move(shell_label_in)),
      parser_(std::move(parts.parser)),
      writer_(std::move(parts.writer)),
      master_(std::move(parts.master)),
      child_(std::move(parts.child)),
      exited_(std::move(parts.exited)),
      size_(parts.size),
      reader_stop_(std::move(parts.reader_stop)),
      reader_(std::move(parts.reader)) {}

TerminalSession::~TerminalSession() {
    child_.with([](PtyChild& child) { (void)child.kill(); });
    // Closing the terminal does not end a read that is waiting on Linux; the stop signal does.
    reader_stop_->stop();
    // Waits for the loop to finish, so it must follow the stop signal. Destroying a thread that is
    // still joinable would terminate the program.
    reader_.join();
}

void TerminalSession::resize(std::uint16_t rows, std::uint16_t cols) {
    // Clamped before the comparison, so asking for 3 x 10 at a size of 4 x 20 changes nothing.
    const auto wanted = clamp_size(rows, cols);
    // Stays false when the lock on the size is broken, so the resize then goes ahead.
    bool unchanged = false;
    size_.with([&](auto& size) {
        unchanged = size == wanted;
        size = wanted;
    });
    if (unchanged) return;
    // The terminal and the emulator get the same size, or the shell would lay out lines for a
    // width the screen does not have.
    master_.with([&](PseudoTerminal& master) { (void)master.resize(wanted.first, wanted.second); });
    parser_->with([&](TerminalEmulator& emulator) { emulator.resize(wanted.first, wanted.second); });
}

void TerminalSession::write_input(std::string_view bytes) {
    // Empty input leaves a scrolled-back view where it is.
    if (bytes.empty()) return;
    parser_->with([](TerminalEmulator& emulator) { emulator.scroll_to_bottom(); });
    writer_->push(bytes);
}

TerminalSnapshot TerminalSession::snapshot() {
    TerminalSnapshot snap;
    // Read first, so that with a broken lock the snapshot still carries the right flag, with no
    // rows and the default sizes.
    snap.exited = exited();
    parser_->with([&](TerminalEmulator& emulator) { snap = emulator.snapshot(snap.exited); });
    return snap;
}

void TerminalSession::scroll_by(std::int64_t lines) {
    parser_->with([&](TerminalEmulator& emulator) { emulator.scroll_by(lines); });
}

void TerminalSession::scroll_to_bottom() {
    parser_->with([](TerminalEmulator& emulator) { emulator.scroll_to_bottom(); });
}

std::string TerminalSession::visible_text() {
    std::string text;
    parser_->with([&](TerminalEmulator& emulator) { text = emulator.visible_text(); });
    return text;
}

std::pair<std::uint16_t, std::uint16_t> TerminalSession::size() {
    // Gives 0 x 0 when the lock is broken.
    std::pair<std::uint16_t, std::uint16_t> result{};
    size_.with([&](const auto& size) { result = size; });
    return result;
}

}  // namespace kelto

// Prints a file through a terminal session (PTY, reader thread, emulator) and takes one snapshot
// once the output has ended: the program that bench/terminal_compare.sh times beside xterm.
//   bench-terminal-cat FILE
#include "kelto-terminal/session.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-terminal-cat FILE\n");
        return 2;
    }
    auto started = kelto::TerminalSession::spawn_command(std::filesystem::current_path(), 30, 120, {"/bin/cat", {argv[1]}, "cat"});
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().full_text().c_str());
        return 1;
    }
    while (!started->wakeups.is_closed()) {
        while (started->wakeups.try_receive()) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return started->session->snapshot().rows.size() == 30 ? 0 : 1;
}

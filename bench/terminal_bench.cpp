// The terminal core: feeding mixed text and colour escapes to the emulator, a whole session from
// the PTY to the snapshot, one snapshot of a full colourful screen, and the memory a session's
// full scrollback takes.
#include "kelto-terminal/emulator.hpp"
#include "kelto-terminal/session.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace kelto {
namespace {

// Lines of about 100 columns mixing plain words with 16-colour, 256-colour, true-colour and bold runs.
std::string mixed_output(std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 256);
    for (unsigned i = 0; out.size() < bytes; ++i) {
        out += "\x1b[3" + std::to_string(i % 8) + "mbuild\x1b[0m step " + std::to_string(i) + " of the project: ";
        out += "\x1b[38;5;" + std::to_string(i % 256) + "mcompiling\x1b[0m src/module_" + std::to_string(i % 97) + ".cpp ";
        out += "\x1b[1mok\x1b[0m \x1b[38;2;" + std::to_string(i % 256) + ";128;200mtrue\x1b[0m plain text to the end\r\n";
    }
    return out;
}

void BM_EmulatorFeed(benchmark::State& state) {
    const std::string bytes = mixed_output(8 << 20);
    for (auto _ : state) {
        TerminalEmulator emulator(30, 120, kTerminalScrollback, [](std::string_view) {});
        for (std::size_t at = 0; at < bytes.size(); at += 8192)
            emulator.feed(std::string_view(bytes).substr(at, 8192));
        benchmark::DoNotOptimize(emulator.scrollback_len());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_EmulatorFeed)->Unit(benchmark::kMillisecond);

// 50 MB through a real PTY: cat writes, the reader thread feeds, then one snapshot.
void BM_SessionCat50MB(benchmark::State& state) {
    const auto file = std::filesystem::temp_directory_path() / "kelto-terminal-bench.txt";
    const std::string bytes = mixed_output(50 << 20);
    std::ofstream(file, std::ios::binary) << bytes;
    for (auto _ : state) {
        auto started = TerminalSession::spawn_command(std::filesystem::temp_directory_path(), 30, 120,
                                                      {"/bin/cat", {file.string()}, "cat"});
        if (!started) {
            state.SkipWithError("spawn failed");
            break;
        }
        while (!started->wakeups.is_closed()) {
            while (started->wakeups.try_receive()) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        benchmark::DoNotOptimize(started->session->snapshot());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    std::filesystem::remove(file);
}
BENCHMARK(BM_SessionCat50MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SnapshotFullColourScreen(benchmark::State& state) {
    TerminalEmulator emulator(50, 200, kTerminalScrollback, [](std::string_view) {});
    emulator.feed(mixed_output(64 << 10));
    for (auto _ : state) benchmark::DoNotOptimize(emulator.snapshot(false));
}
BENCHMARK(BM_SnapshotFullColourScreen)->Unit(benchmark::kMicrosecond);

// Heap bytes held by an emulator of 30 x 120 whose 2,000-row scrollback is full of coloured rows.
void BM_FullScrollbackMemory(benchmark::State& state) {
    const std::string bytes = mixed_output(2 << 20);
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto emulator = std::make_unique<TerminalEmulator>(30, 120, kTerminalScrollback, [](std::string_view) {});
        // In the blocks the reader thread hands over.
        for (std::size_t at = 0; at < bytes.size(); at += 8192) emulator->feed(std::string_view(bytes).substr(at, 8192));
        const std::size_t after = mallinfo2().uordblks;
        state.counters["scrollback_rows"] = static_cast<double>(emulator->scrollback_len());
        state.counters["heap_MB"] = static_cast<double>(after - before) / (1 << 20);
    }
}
BENCHMARK(BM_FullScrollbackMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kelto

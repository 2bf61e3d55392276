// Highlighting large files in every language: the time from opening a file to the first frame
// with colours on screen, the time until highlighting settles (the whole text parsed, given up,
// or too large for a whole tree), and the CPU time the process spent until then, worker threads
// included.

#include <ctime>
#include <thread>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "bench_app.hpp"
#include "highlight_samples.hpp"
#include "kelto-editor/code_editor.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Longer than any budget the highlighter gives a parse; reached only by one that never ends.
constexpr auto kGiveUpAfter = std::chrono::seconds(60);

double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_FirstColouredFrame(benchmark::State& state, std::string_view kind, std::string_view language,
                           std::size_t size) {
    const std::string text = kelto::bench::make_sample(kind, size);
    double first_colour = -1;
    double settled = -1;
    double cpu = 0;
    bool gave_up = false;
    for (auto _ : state) {
        const double cpu_start = process_cpu_ms();
        const auto start = Clock::now();
        kelto::CodeEditor editor(language, text, false);
        editor.resize(1200, 800);
        editor.show();
        const kelto::TextBuffer& buffer = editor.buffer();
        const std::size_t screen_end = buffer.line_end(std::min<std::size_t>(buffer.line_count() - 1, 50));
        while (Clock::now() - start < kGiveUpAfter) {
            QApplication::processEvents();
            benchmark::DoNotOptimize(editor.grab());
            if (first_colour < 0 && !editor.highlighter().spans(0, screen_end).empty()) {
                first_colour = ms_since(start);
            }
            if (!editor.highlighter().parsing()) {
                settled = ms_since(start);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        cpu = process_cpu_ms() - cpu_start;
        gave_up = editor.highlighter().gave_up();
        state.SetIterationTime(first_colour >= 0 ? first_colour / 1e3 : kGiveUpAfter.count());
    }
    state.counters["first_colour_ms"] = first_colour;
    state.counters["settled_ms"] = settled;  // -1: still parsing after a minute
    state.counters["cpu_ms"] = cpu;
    state.counters["gave_up"] = gave_up ? 1 : 0;  // the whole text got no tree: only what is shown
    state.counters["bytes"] = static_cast<double>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
    kelto::bench_app("kelto-highlight-bench");
    constexpr std::size_t kMegabyte = 1000 * 1000;
    for (const auto& kind : kelto::bench::sample_kinds()) {
        for (std::size_t megabytes : {1, 10}) {
            const std::string name =
                "BM_FirstColouredFrame/" + std::string(kind.name) + "_" + std::to_string(megabytes) + "mb";
            const std::size_t size = megabytes * kMegabyte;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [kind, size](benchmark::State& state) {
                                             BM_FirstColouredFrame(state, kind.name, kind.language, size);
                                         })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

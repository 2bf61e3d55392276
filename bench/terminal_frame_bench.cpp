// One frame of the main view while its terminal streams output as fast as a shell can print it:
// the render (snapshot, tab strip, panel) and the painting of the terminal surface.
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-terminal/session.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace kelto {
namespace {

// The statics outlive the benchmarks because QApplication keeps references to argc and argv. The
// first call builds the one instance a process may have, and later calls return it.
QApplication& app() {
    static int argc = 1;
    static char name[] = "kelto-terminal-frame-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // Qt picks its platform plugin while QApplication is constructed, so this has to come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* created = new QApplication(argc, argv);
        install_kit(*created);
        return created;
    }();
    return *instance;
}

void BM_FrameWhileStreaming(benchmark::State& state) {
    app();
    setenv("SHELL", "/bin/sh", 1);
    const auto config = std::filesystem::temp_directory_path() / "kelto-frame-bench-config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    KeltoAppView view(std::nullopt, system_view_services());
    view.resize(1360, 860);
    view.show();
    view.new_terminal(std::filesystem::temp_directory_path());
    QCoreApplication::processEvents();
    auto& session = *view.terminals.back().session;
    // The doubled backslashes reach the shell as \033, which printf turns into real escape bytes
    // once; yes then repeats that finished row without end. The closing \r acts as the Enter key.
    session.write_input("yes \"$(printf 'building \\033[32mok\\033[0m module \\033[38;5;208m42\\033[0m \\033[1mbold\\033[0m and plain text to fill the row')\"\r");
    while (session.visible_text().find("plain text to fill") == std::string::npos) QCoreApplication::processEvents();
    QWidget* surface = find_element(view, "kelto-terminal-surface");
    QImage image(surface->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Events queued since the last frame are handled off the clock, so only the two calls
        // below are measured.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        view.render();
        // Paints straight into the image, without waiting for a paint event.
        surface->render(&image);
    }
    const auto grid = session.size();
    state.counters["rows"] = grid.first;
    state.counters["cols"] = grid.second;
    std::filesystem::remove_all(config);
}
// Paused time does not count towards the 3 seconds, so a run lasts longer than that.
BENCHMARK(BM_FrameWhileStreaming)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace kelto

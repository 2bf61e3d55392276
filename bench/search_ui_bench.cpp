// Quick open and the search panel in the real window, off screen, with these inputs:
//   KELTO_BENCH_PATHS        one path per line: the index that quick open ranks (at least 100,000)
//   KELTO_BENCH_SEARCH_TREE  the workspace the search panel searches
//   KELTO_BENCH_QUERY        what it searches for
// A keystroke is timed from the key press until the list that it changed has been painted; a
// search from Enter until its hits have been painted.

#include "bench_app.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/virtual_list.hpp"
#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kelto {
namespace {

using Clock = std::chrono::steady_clock;

QApplication& app() { return bench_app("kelto-search-ui-bench"); }

// The first `count` paths as the app indexes them, under one workspace folder "/usr".
WorkspaceFileList indexed_paths(std::size_t count) {
    WorkspaceFileList files({"usr"});
    const char* list = std::getenv("KELTO_BENCH_PATHS");
    if (list == nullptr) return files;
    std::ifstream in(list);
    for (std::string line; files.size() < count && std::getline(in, line);) files.add(0, "/usr/" + line, 5);
    return files;
}

// Counts the paints of one widget, to show that each timed step ends painted.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A shown main view on its own configuration folder.
struct Window {
    testing::TempDir config;
    std::unique_ptr<KeltoAppView> view;

    explicit Window(std::optional<std::filesystem::path> workspace = std::nullopt) {
        app();
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        view = std::make_unique<KeltoAppView>(std::move(workspace), system_view_services());
        view->resize(1360, 860);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        settle();
    }
    // Runs what the last input started: the render it asked for, the layout, the paint.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    template <class W>
    W& element(const char* id) {
        return *view->findChild<W*>(id);
    }
};

double percentile(std::vector<double> values, double p) {
    std::ranges::sort(values);
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * double(values.size())))];
}

void BM_QuickOpenKeystroke(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto files = indexed_paths(count);
    if (files.size() < count) return state.SkipWithError("KELTO_BENCH_PATHS lists too few paths");
    Window window;
    window.view->file_index = std::move(files);
    window.view->on_quick_open();
    Window::settle();
    auto& list = window.element<VirtualList>("quick-open-list");
    PaintCounter painted;
    list.viewport()->installEventFilter(&painted);

    // Queries typed key by key, each cleared again with one key: every prefix is ranked.
    const std::vector<std::string> queries = {"share doc", "include linux usb", "python3 json", "man fr", "zoneinfo"};
    constexpr int kClear = -1;
    std::vector<int> keys;
    for (const auto& query : queries) {
        keys.insert(keys.end(), query.begin(), query.end());
        keys.push_back(kClear);
    }
    TextInput& input = *window.view->quick_open_input;
    std::vector<double> ms;
    std::size_t next = 0;
    for (auto _ : state) {
        const int key = keys[next++ % keys.size()];
        const auto start = Clock::now();
        if (key == kClear) {
            input.selectAll();
            QTest::keyClick(&input, Qt::Key_Backspace);
        } else {
            QTest::keyClick(&input, static_cast<char>(key));
        }
        Window::settle();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        ms.push_back(elapsed.count() * 1000);
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
    state.counters["max_ms"] = percentile(ms, 1.0);
    state.counters["paints_per_key"] = double(painted.paints) / double(ms.size());
}
BENCHMARK(BM_QuickOpenKeystroke)->Arg(25'000)->Arg(100'000)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_SearchEnterToPaint(benchmark::State& state) {
    const char* tree = std::getenv("KELTO_BENCH_SEARCH_TREE");
    const char* query = std::getenv("KELTO_BENCH_QUERY");
    if (tree == nullptr || query == nullptr) return state.SkipWithError("KELTO_BENCH_SEARCH_TREE or KELTO_BENCH_QUERY unset");
    Window window{std::filesystem::path(tree)};
    KeltoAppView& view = *window.view;
    // The index job of the opened workspace finishes first, so it does not share the machine.
    (void)QTest::qWaitFor([&] { return !view.file_index.empty(); }, 60'000);
    view.on_focus_search();
    view.search_input->set_value(QString::fromLocal8Bit(query));
    Window::settle();
    auto& list = window.element<VirtualList>("search-results-scroll");
    PaintCounter painted;
    list.viewport()->installEventFilter(&painted);
    for (auto _ : state) {
        const auto start = Clock::now();
        QTest::keyClick(view.search_input, Qt::Key_Return);
        while (view.search_running) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        Window::settle();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
    }
    state.counters["hits"] = double(view.search_results.size());
    state.counters["list_paints"] = painted.paints;
}
BENCHMARK(BM_SearchEnterToPaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelto

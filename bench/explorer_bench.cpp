// The explorer on a workspace of 50,000 files in 200 expanded folders: one render of the main view
// (tree rows built from the cached listings, row descriptions, the panel updated) and one paint of
// the panel; and one click that expands a folder of 5,000 entries, read from disk.

#include "bench_app.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/virtual_list.hpp"
#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>

namespace kelto {
namespace {

namespace fs = std::filesystem;

// Sizes of the two workspaces; the first holds 200 × 250 = 50,000 files.
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 250;  // 50,000 files
constexpr int kBigFolderEntries = 5'000;

QApplication& app() { return bench_app("kelto-explorer-bench"); }

// Writes a single newline, so the file is not empty. The temporary stream closes it at the end of
// the statement.
void touch(const fs::path& path) { std::ofstream(path).put('\n'); }

// Holds one workspace and a separate configuration folder, so that the views opened on it do not
// write to the user's own settings. The application is made first, since views are widgets and
// need it.
struct Fixture {
    testing::TempDir config;
    testing::TempDir workspace;

    Fixture() {
        app();
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);  // the session write lands here
    }

    std::unique_ptr<KeltoAppView> open_view() {
        auto view = std::make_unique<KeltoAppView>(workspace.path(), system_view_services());
        view->resize(1360, 860);
        view->show();
        // Delivers the events queued while the view was built and shown, so they do not run inside
        // a later measurement.
        QCoreApplication::sendPostedEvents();
        return view;
    }
};

Fixture& large_workspace() {
    // Filled on the first call and reused, since the library may run a benchmark function several
    // times and creating 50,000 files is slow.
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        for (int d = 0; d < kFolders; ++d) {
            const fs::path folder = f->workspace / fmt::format("module_{:03}", d);
            fs::create_directory(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) touch(folder / fmt::format("source_file_{:04}.cpp", i));
        }
        return f;
    }();
    return *fixture;
}

Fixture& big_folder_workspace() {
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        const fs::path big = f->workspace / "big";
        fs::create_directory(big);
        for (int i = 0; i < kBigFolderEntries; ++i) touch(big / fmt::format("entry_{:05}.txt", i));
        // A file beside the big folder, so the tree has another entry.
        touch(f->workspace / "readme.md");
        return f;
    }();
    return *fixture;
}

QWidget& panel(KeltoAppView& view) { return *find_element(view, "explorer-panel"); }

void paint(QWidget& widget, QImage& image) { widget.render(&image); }

void BM_ExplorerRenderFiftyThousandRows(benchmark::State& state) {
    auto view = large_workspace().open_view();
    for (const auto& entry : fs::directory_iterator(large_workspace().workspace.path()))
        view->expanded_dirs.insert(entry.path());
    view->render();  // reads every listing once
    auto* tree = find_element_as<VirtualList>(*view, "explorer-tree-scroll");
    // One image of the panel's size is reused for all frames, so the loop does not allocate a new
    // one.
    QImage image(panel(*view).size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view->render();
        paint(panel(*view), image);
    }
    state.counters["rows"] = tree->row_count();
}
BENCHMARK(BM_ExplorerRenderFiftyThousandRows)->Unit(benchmark::kMillisecond);

void click(QWidget& target, QPoint at) {
    // A click is a press and then a release. The last button argument is the state after the
    // event, so it is the left button for the press and none for the release.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }
}

void BM_ExplorerClickExpandsFiveThousandEntries(benchmark::State& state) {
    Fixture& fixture = big_folder_workspace();
    auto view = fixture.open_view();
    const fs::path big = fixture.workspace / "big";
    auto* tree = find_element_as<VirtualList>(*view, "explorer-tree-scroll");
    QImage image(panel(*view).size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration must start collapsed, because the previous click left the folder open.
        // Undoing that, dropping the cached listings and rendering again are kept out of the time.
        view->expanded_dirs.erase(big);
        view->dir_cache.clear();  // the folder is read from disk, as on its first expansion
        view->render();
        // Measured after the collapsed render, so the position matches the tree that the click
        // will meet.
        const QPoint row = tree->row_rect(1).center();
        state.ResumeTiming();
        click(*tree->viewport(), row);
        QCoreApplication::sendPostedEvents();  // the render the click asked for
        paint(panel(*view), image);
    }
    // The last click left the folder open, so this count includes its entries.
    state.counters["rows"] = tree->row_count();
}
BENCHMARK(BM_ExplorerClickExpandsFiveThousandEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelto

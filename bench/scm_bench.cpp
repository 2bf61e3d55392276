// The source-control panel on a workspace of 32 repositories, one of them with 2,000 changed
// files: the rescan against the inspection of that slowest repository alone, and one frame of
// the panel (state, widgets and paint) with that repository active.
#include "bench_app.hpp"
#include "kelto-git/discovery.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-ui/scm/git_jobs.hpp"
#include "kelto-ui/scm/git_panel.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kelto {
namespace {

constexpr int kRepos = 32;
constexpr int kChangedFiles = 2'000;

void git(const std::filesystem::path& dir, std::vector<std::string> args) {
    ProcessSpec spec{.program = "git", .args = std::move(args), .working_dir = dir};
    const auto output = run_process(spec);
    if (!output || !output->succeeded()) std::abort();
}

struct Workspace {
    testing::TempDir dir;
    std::filesystem::path folder = dir.mkdir("ws");
    std::filesystem::path big;

    Workspace() {
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        for (int r = 0; r < kRepos; ++r) {
            const std::string name = "repo" + std::to_string(r);
            const auto root = dir.mkdir("ws/" + name);
            git(root, {"init", "-q", "-b", "main"});
            git(root, {"config", "user.name", "Bench"});
            git(root, {"config", "user.email", "bench@kelto.invalid"});
            const int files = r == 0 ? kChangedFiles : 20;
            for (int f = 0; f < files; ++f)
                dir.write("ws/" + name + "/src/m" + std::to_string(f % 40) + "/f" + std::to_string(f) + ".txt", "one\n");
            git(root, {"add", "-A"});
            git(root, {"commit", "-q", "-m", "start"});
            for (int b = 0; b < 5; ++b) git(root, {"branch", "topic-" + std::to_string(b)});
            // Repository 0 changes every file, half of them staged; the others change two.
            const int changed = r == 0 ? kChangedFiles : 2;
            for (int f = 0; f < changed; ++f)
                dir.write("ws/" + name + "/src/m" + std::to_string(f % 40) + "/f" + std::to_string(f) + ".txt", "two\n");
            if (r == 0) {
                git(root, {"add", "src/m1", "src/m3", "src/m5"});
                big = std::filesystem::canonical(root);
            }
        }
    }
};

Workspace& workspace() {
    static const auto instance = std::make_unique<Workspace>();
    return *instance;
}

QApplication& app() { return bench_app("kelto-scm-bench"); }

void BM_RescanWorkspace(benchmark::State& state) {
    const std::vector<std::filesystem::path> folders{workspace().folder};
    for (auto _ : state) benchmark::DoNotOptimize(repo_scan_job(folders, {}, {}));
}
BENCHMARK(BM_RescanWorkspace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InspectSlowestRepository(benchmark::State& state) {
    const auto big = workspace().big;
    for (auto _ : state) benchmark::DoNotOptimize(inspect_repo(big));
}
BENCHMARK(BM_InspectSlowestRepository)->Unit(benchmark::kMillisecond)->UseRealTime();

// A view on the scanned workspace with the big repository active and every section open.
std::unique_ptr<KeltoAppView> scanned_view() {
    app();
    auto view = std::make_unique<KeltoAppView>(workspace().folder, system_view_services());
    view->resize(1360, 860);
    view->on_focus_git();
    QElapsedTimer waited;
    waited.start();
    while (view->git_busy() != 0 && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    for (std::size_t i = 0; i < view->repos.size(); ++i)
        if (view->repos[i].path == workspace().big) view->active_repo = i;
    view->commits_expanded = view->branches_expanded = true;
    view->render();
    return view;
}

// One frame: the panel's state from the view, the widgets brought in line, the paint.
void run_frames(benchmark::State& state, bool switch_repository) {
    auto view = scanned_view();
    auto* panel = find_element_as<GitPanel>(*view, "git-panel");
    if (!panel || panel->unstaged_list().entries().size() + panel->staged_list().entries().size() != kChangedFiles) {
        state.SkipWithError("the workspace was not scanned");
        return;
    }
    panel->resize(300, 800);
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    const std::size_t big = view->active_repo, other = big == 0 ? 1 : 0;
    for (auto _ : state) {
        // Switching makes every frame rebuild both change lists, as after a rescan that changed them.
        if (switch_repository) view->active_repo = view->active_repo == big ? other : big;
        view->render_git_panel();
        panel->render(&image);
    }
}

void BM_PanelRenderAndPaint(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_PanelRenderAndPaint)->Unit(benchmark::kMillisecond);

void BM_PanelRenderAndPaintSwitchingRepository(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_PanelRenderAndPaintSwitchingRepository)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelto

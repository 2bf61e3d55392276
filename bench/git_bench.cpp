// Parsing git's status and diff output, and inspecting many repositories at once against one
// after another.
#include "kelto-git/diff.hpp"
#include "kelto-git/discovery.hpp"
#include "kelto-git/status.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string status_output(int entries) {
    std::string text = std::string("# branch.oid 0123456789abcdef") + '\0' + "# branch.head main" + '\0' + "# branch.ab +3 -1" + '\0';
    for (int i = 0; i < entries; ++i) {
        const std::string path = "src/module_" + std::to_string(i % 97) + "/file_" + std::to_string(i) + ".cpp";
        switch (i % 4) {
            case 0: text += "1 MM N... 100644 100644 100644 1111111 2222222 " + path; break;
            case 1: text += "1 .M N... 100644 100644 100644 1111111 1111111 " + path; break;
            case 2: text += "? " + path; break;
            default: text += "1 A. N... 000000 100644 100644 0000000 3333333 " + path; break;
        }
        text += '\0';
    }
    return text;
}

std::string diff_output(int lines) {
    std::string text = "diff --git a/big.txt b/big.txt\nindex 1111111..2222222 100644\n--- a/big.txt\n+++ b/big.txt\n";
    int written = 4;
    for (int hunk = 0; written < lines; ++hunk) {
        const int start = hunk * 20 + 1;
        text += "@@ -" + std::to_string(start) + ",7 +" + std::to_string(start) + ",7 @@ section " + std::to_string(hunk) + "\n";
        text += " context one\n context two\n context three\n-old line\n+new line\n context four\n context five\n context six\n";
        written += 9;
    }
    return text;
}

void BM_ParseStatus10000Entries(benchmark::State& state) {
    const std::string output = status_output(10'000);
    for (auto _ : state) benchmark::DoNotOptimize(kelto::parse_status(output));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_ParseStatus10000Entries)->Unit(benchmark::kMillisecond);

void BM_ParseDiffHunks50000Lines(benchmark::State& state) {
    const std::string diff = diff_output(50'000);
    for (auto _ : state) benchmark::DoNotOptimize(kelto::parse_diff_hunks(diff));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * diff.size()));
}
BENCHMARK(BM_ParseDiffHunks50000Lines)->Unit(benchmark::kMillisecond);

void git(const std::filesystem::path& dir, std::vector<std::string> args) {
    kelto::ProcessSpec spec{.program = "git", .args = std::move(args), .working_dir = dir};
    const auto output = kelto::run_process(spec);
    if (!output || !output->succeeded()) std::abort();
}

// 32 small repositories with history, a branch and changes of every common kind.
struct Workspace {
    kelto::testing::TempDir dir;
    std::vector<std::filesystem::path> roots;

    Workspace() {
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
        for (int r = 0; r < 32; ++r) {
            const auto root = dir.mkdir("repo" + std::to_string(r));
            git(root, {"init", "-q", "-b", "main"});
            git(root, {"config", "user.name", "Bench"});
            git(root, {"config", "user.email", "bench@kelto.invalid"});
            for (int c = 0; c < 5; ++c) {
                for (int f = 0; f < 40; ++f) dir.write("repo" + std::to_string(r) + "/src/f" + std::to_string(f) + ".txt", std::to_string(c * f));
                git(root, {"add", "-A"});
                git(root, {"commit", "-q", "-m", "commit " + std::to_string(c)});
            }
            git(root, {"branch", "topic"});
            dir.write("repo" + std::to_string(r) + "/src/f1.txt", "changed");
            dir.write("repo" + std::to_string(r) + "/new.txt", "new");
            roots.push_back(root);
        }
    }
};

Workspace& workspace() {
    static const auto instance = std::make_unique<Workspace>();
    return *instance;
}

void BM_InspectRepos32Parallel(benchmark::State& state) {
    const auto& roots = workspace().roots;
    for (auto _ : state) benchmark::DoNotOptimize(kelto::inspect_repos(roots));
}
BENCHMARK(BM_InspectRepos32Parallel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InspectRepos32OneByOne(benchmark::State& state) {
    const auto& roots = workspace().roots;
    for (auto _ : state) {
        for (const auto& root : roots) benchmark::DoNotOptimize(kelto::inspect_repo(root));
    }
}
BENCHMARK(BM_InspectRepos32OneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Parsing git's status and diff output, and inspecting many repositories at once against the
// slowest of them inspected alone.
#include "kelto-git/diff.hpp"
#include "kelto-git/discovery.hpp"
#include "kelto-git/status.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Builds status text in git's version 2 porcelain format, where a NUL ends each record. The NULs
// are added as single characters, because a C string literal would be cut at the first one. Three
// branch headers come first, then the entries.
std::string status_output(int entries) {
    std::string text = std::string("# branch.oid 0123456789abcdef") + '\0' + "# branch.head main" + '\0' + "# branch.ab +3 -1" + '\0';
    for (int i = 0; i < entries; ++i) {
        // Spreads the files over 97 folders: entry 100 becomes src/module_3/file_100.cpp.
        const std::string path = "src/module_" + std::to_string(i % 97) + "/file_" + std::to_string(i) + ".cpp";
        // Equal shares of four kinds: changed in both index and work tree, changed in the work
        // tree only, untracked, and added to the index. Entry 100 is of the first kind, entry 101
        // of the second.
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

// Returns at least `lines` lines, since only whole hunks are added. The count starts at 4 for the
// headers and each hunk adds 9: one header and 8 rows. For 50,000 that makes 5,556 hunks and
// 50,008 lines.
std::string diff_output(int lines) {
    std::string text = "diff --git a/big.txt b/big.txt\nindex 1111111..2222222 100644\n--- a/big.txt\n+++ b/big.txt\n";
    int written = 4;
    for (int hunk = 0; written < lines; ++hunk) {
        // Hunks start 20 lines apart, at 1, 21, 41 and so on. One removed and one added line
        // cancel out, so old and new starts are equal.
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

// Runs git in `dir` and waits for it. A failure ends the whole program, so no benchmark can run on
// a half-built repository.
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
            // The branch is named here, so the machine's default branch name does not matter.
            git(root, {"init", "-q", "-b", "main"});
            // The system and global configuration are switched off above, so each repository needs
            // its own identity before it can commit.
            git(root, {"config", "user.name", "Bench"});
            git(root, {"config", "user.email", "bench@kelto.invalid"});
            for (int c = 0; c < 5; ++c) {
                // The content is the product of commit and file number: file 7 holds "21" in
                // commit 3. File 0 holds "0" throughout, so the later commits change 39 of the 40
                // files.
                for (int f = 0; f < 40; ++f) dir.write("repo" + std::to_string(r) + "/src/f" + std::to_string(f) + ".txt", std::to_string(c * f));
                git(root, {"add", "-A"});
                git(root, {"commit", "-q", "-m", "commit " + std::to_string(c)});
            }
            git(root, {"branch", "topic"});
            // Written after the last commit and not added, so each repository ends with one
            // modified tracked file and one untracked file.
            dir.write("repo" + std::to_string(r) + "/src/f1.txt", "changed");
            dir.write("repo" + std::to_string(r) + "/new.txt", "new");
            roots.push_back(root);
        }
    }
};

Workspace& workspace() {
    // Created on first use and shared by later calls; the temporary folder is released at exit.
    static const auto instance = std::make_unique<Workspace>();
    return *instance;
}

// Processor time of this process and of its finished children (the git runs), in seconds.
double processor_seconds() {
    double total = 0;
    // The children's figure includes only processes that have ended and been waited for, so
    // readings belong before and after the git runs, not in the middle.
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime}) total += static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
    }
    return total;
}

// Seconds that all processors of the machine spent busy, from /proc/stat.
double machine_busy_seconds() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    // The fields are clock ticks, so 250 ticks at 100 per second are 2.5 seconds. Idle and iowait
    // must be read to reach the fields behind them, but are left out of the sum because the
    // processors do no work then.
    return (user + nice + system + irq + softirq + steal) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The 32 inspections at once against the slowest of the 32 run alone, alternated pair by pair
// (together first, then alone first, ...). The time reported is that of the 32 at once; the
// counters are the ratios to the slowest single inspection of the same pair, and the least ratio
// the processors allow: the processor time of the 32 spread over every processor ("floor"), or
// over those that other programs left free meanwhile ("floor_loaded"), against the slowest single
// inspection.
void BM_InspectRepos32AgainstSlowestSingle(benchmark::State& state) {
    const auto& roots = workspace().roots;
    std::vector<double> ratios, floors, loaded_floors;
    // hardware_concurrency() may return 0 when the number is unknown; 1 keeps the divisions below
    // valid.
    const double processors = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        double together = 0, slowest = 0, processor_time = 0, others_busy = 0;
        // Measures the parallel run, and how many processors other programs kept busy on average
        // meanwhile. If the machine was busy for 6 s, 4 s of it ours, over 0.5 s, the others used
        // 4 processors. Clock ticks are coarse, so a negative difference is raised to 0.
        const auto run_together = [&] {
            const double ours_before = processor_seconds(), machine_before = machine_busy_seconds();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(kelto::inspect_repos(roots));
            together = seconds_since(start);
            const double ours = processor_seconds() - ours_before;
            others_busy = std::max(0.0, machine_busy_seconds() - machine_before - ours) / together;
        };
        // Inspects the repositories one after another and keeps the longest time. The processor
        // time is the sum over all 32, as an estimate of the work that the parallel run has to
        // spread.
        const auto run_alone = [&] {
            const double before = processor_seconds();
            for (const auto& root : roots) {
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(kelto::inspect_repo(root));
                slowest = std::max(slowest, seconds_since(start));
            }
            processor_time = processor_seconds() - before;
        };
        // The number of finished pairs decides the order: even runs together first, odd runs alone
        // first.
        if (ratios.size() % 2 == 0) run_together(), run_alone();
        else run_alone(), run_together();
        state.SetIterationTime(together);
        ratios.push_back(together / slowest);
        // With 1.6 s of processor time, 8 processors and a slowest inspection of 0.1 s, the floor
        // is 1.6 / 8 / 0.1 = 2.
        floors.push_back(processor_time / processors / slowest);
        // If other programs kept 4 of those 8 busy, the floor rises to 4. At least one processor
        // is always counted as ours.
        loaded_floors.push_back(processor_time / std::max(1.0, processors - others_busy) / slowest);
    }
    // Each list is sorted on its own, so the medians may come from different pairs.
    std::sort(ratios.begin(), ratios.end());
    std::sort(floors.begin(), floors.end());
    std::sort(loaded_floors.begin(), loaded_floors.end());
    state.counters["floor_median"] = floors[floors.size() / 2];
    state.counters["floor_loaded_median"] = loaded_floors[loaded_floors.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
}
// An odd count gives a true middle value, index 10 of 21. Manual time leaves the inspections run
// alone out of the reported time.
BENCHMARK(BM_InspectRepos32AgainstSlowestSingle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

}  // namespace

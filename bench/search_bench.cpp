// The search core in process, over the inputs that make_search_trees.sh makes, named by:
//   KELTO_BENCH_PATHS        one path per line: the index that quick open ranks (100,000 paths)
//   KELTO_BENCH_LIST_TREE    a folder with node_modules folders and .gitignore files to index
//   KELTO_BENCH_SEARCH_TREE  a large folder to search, for a string it does not hold and for
//                            strings with many hits
// The whole-process comparisons with other tools are compare_rg.sh and compare_fzf.sh.

#include "kelto-search/content_search.hpp"
#include "kelto-search/file_index.hpp"
#include "kelto-search/fuzzy_rank.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>

namespace {

const char* const absent_string = "kelto_no_such_string_zq";
constexpr std::size_t shown = 30;  // the rows quick open shows
constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

std::vector<std::string> path_lines() {
    std::vector<std::string> lines;
    if (const char* list = std::getenv("KELTO_BENCH_PATHS")) {
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}

// The first `count` paths as the app indexes them, under one workspace folder "/usr".
kelto::WorkspaceFileList indexed_paths(const std::vector<std::string>& lines, std::size_t count) {
    kelto::WorkspaceFileList files({"usr"});
    for (std::size_t i = 0; i < std::min(count, lines.size()); ++i) files.add(0, "/usr/" + lines[i], 5);
    return files;
}

std::vector<kelto::WorkspaceFolder> tree(const char* variable) {
    const char* path = std::getenv(variable);
    if (path == nullptr) return {};
    return {{"tree", path}};
}

// Processor time of every thread of this process, in milliseconds.
double processor_ms() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) / 1e3;
}

// One keystroke in quick open: the whole index ranked, the best 30 kept. "cpu_ms" is the
// processor time of all threads per keystroke: what a machine with idle processors divides.
void keystroke(benchmark::State& state, std::size_t count, const char* query) {
    const kelto::WorkspaceFileList files = indexed_paths(path_lines(), count);
    if (files.size() < count) return state.SkipWithError("KELTO_BENCH_PATHS lists too few paths");
    std::size_t found = 0;
    const double before = processor_ms();
    for (auto _ : state) found = kelto::fuzzy_rank_file_list(files, query, shown).size();
    state.counters["cpu_ms"] = (processor_ms() - before) / static_cast<double>(state.iterations());
    state.counters["shown"] = static_cast<double>(found);
}

#define KELTO_KEYSTROKE(name, count, query) \
    BENCHMARK_CAPTURE(keystroke, name, count, query)->Unit(benchmark::kMillisecond)->UseRealTime()

KELTO_KEYSTROKE(25k/first_letter, 25000, "d");
KELTO_KEYSTROKE(25k/config, 25000, "config");
KELTO_KEYSTROKE(25k/include_hpp, 25000, "include hpp");
KELTO_KEYSTROKE(25k/share_doc_copy, 25000, "share doc copy");
KELTO_KEYSTROKE(100k/config, 100000, "config");
KELTO_KEYSTROKE(100k/include_hpp, 100000, "include hpp");
KELTO_KEYSTROKE(100k/share_doc_copy, 100000, "share doc copy");

// A query typed a key at a time as quick open ranks it, each keystroke narrowing what the one
// before matched; the time is the whole query's.
void typing(benchmark::State& state, std::size_t count, std::string_view query) {
    const kelto::WorkspaceFileList files = indexed_paths(path_lines(), count);
    if (files.size() < count) return state.SkipWithError("KELTO_BENCH_PATHS lists too few paths");
    for (auto _ : state) {
        kelto::FileListRanking ranking;
        for (std::size_t typed = 1; typed <= query.size(); ++typed)
            benchmark::DoNotOptimize(ranking.rank(files, query.substr(0, typed), shown));
    }
    state.counters["keys"] = static_cast<double>(query.size());
}
BENCHMARK_CAPTURE(typing, 25k/docreadme, 25000, "docreadme")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(typing, 25k/include_hpp, 25000, "include hpp")->Unit(benchmark::kMillisecond)->UseRealTime();

// Freeing a replaced index, which the app does on its UI thread: it has to fit well within a frame.
void free_index(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto lines = path_lines();
    if (lines.size() < count) return state.SkipWithError("KELTO_BENCH_PATHS lists too few paths");
    std::vector<double> us;
    for (auto _ : state) {
        std::optional<kelto::WorkspaceFileList> files(indexed_paths(lines, count));
        const auto start = std::chrono::steady_clock::now();
        files.reset();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        us.push_back(elapsed.count() * 1e6);
    }
    std::ranges::sort(us);
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["max_us"] = us.back();
}
BENCHMARK(free_index)->Arg(25'000)->Arg(100'000)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

// Indexing a workspace and freeing the index again: the app pays both.
void index_and_free(benchmark::State& state) {
    const auto folders = tree("KELTO_BENCH_LIST_TREE");
    if (folders.empty()) return state.SkipWithError("KELTO_BENCH_LIST_TREE is not set");
    std::size_t count = 0;
    for (auto _ : state) {
        auto files = kelto::index_workspace_files(folders, false, unlimited);
        count = files.size();
        files = kelto::WorkspaceFileList();
    }
    state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(index_and_free)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same as records with path objects, also freed.
void list_records_and_free(benchmark::State& state) {
    const auto folders = tree("KELTO_BENCH_LIST_TREE");
    if (folders.empty()) return state.SkipWithError("KELTO_BENCH_LIST_TREE is not set");
    std::size_t count = 0;
    for (auto _ : state) {
        auto files = kelto::list_workspace_files(folders, false, unlimited);
        count = files.size();
        files = {};
    }
    state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(list_records_and_free)->Unit(benchmark::kMillisecond)->UseRealTime();

void search_absent(benchmark::State& state, bool case_sensitive) {
    const auto folders = tree("KELTO_BENCH_SEARCH_TREE");
    if (folders.empty()) return state.SkipWithError("KELTO_BENCH_SEARCH_TREE is not set");
    std::size_t hits = 0;
    for (auto _ : state) hits = kelto::search_in_workspace(folders, absent_string, case_sensitive, false, 250).size();
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(search_absent, case_sensitive, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(search_absent, ignore_case, false)->Unit(benchmark::kMillisecond)->UseRealTime();

// A query with many hits, as the search panel runs it: the first 250 lines in walk order.
void search_capped(benchmark::State& state, const char* query) {
    const auto folders = tree("KELTO_BENCH_SEARCH_TREE");
    if (folders.empty()) return state.SkipWithError("KELTO_BENCH_SEARCH_TREE is not set");
    std::size_t hits = 0;
    for (auto _ : state) hits = kelto::search_in_workspace(folders, query, true, false, 250).size();
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(search_capped, return, "return")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(search_capped, TODO, "TODO")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

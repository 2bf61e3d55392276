// The search core over real trees, timed beside the tools people compare it with; the trees and
// the path list come from search_compare.sh through these variables:
//   KELTO_BENCH_PATHS        one path per line: the index that quick open ranks
//   KELTO_BENCH_LIST_TREE    a folder with node_modules folders and .gitignore files to index
//   KELTO_BENCH_SEARCH_TREE  a folder of at least 150 MB to search for a string it does not hold

#include "kelto-search/content_search.hpp"
#include "kelto-search/file_index.hpp"
#include "kelto-search/fuzzy_rank.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

const char* const absent_string = "kelto_no_such_string_zq";

const std::vector<kelto::WorkspaceFile>& indexed_paths() {
    static const std::vector<kelto::WorkspaceFile> files = [] {
        std::vector<kelto::WorkspaceFile> loaded;
        const char* list = std::getenv("KELTO_BENCH_PATHS");
        if (list == nullptr) return loaded;
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);) loaded.push_back({"usr", "/usr/" + line, line, line});
        return loaded;
    }();
    return files;
}

std::vector<kelto::WorkspaceFolder> tree(const char* variable) {
    const char* path = std::getenv(variable);
    if (path == nullptr) return {};
    return {{"tree", path}};
}

void fuzzy_rank(benchmark::State& state, std::size_t count, const char* query) {
    const auto& all = indexed_paths();
    if (all.size() < count) {
        state.SkipWithError("KELTO_BENCH_PATHS lists too few paths");
        return;
    }
    const std::span<const kelto::WorkspaceFile> files(all.data(), count);
    std::size_t shown = 0;
    for (auto _ : state) shown = kelto::fuzzy_rank_files(files, query, 30).size();
    state.counters["shown"] = static_cast<double>(shown);
}

void list_files(benchmark::State& state) {
    const auto folders = tree("KELTO_BENCH_LIST_TREE");
    if (folders.empty()) return state.SkipWithError("KELTO_BENCH_LIST_TREE is not set");
    std::size_t count = 0;
    for (auto _ : state) {
        auto files = kelto::list_workspace_files(folders, false, std::numeric_limits<std::size_t>::max());
        count = files.size();
        // Dropping the list is the caller's cost (the view drops the old index): timed apart.
        state.PauseTiming();
        files = {};
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(count);
}

void search_absent(benchmark::State& state, bool case_sensitive) {
    const auto folders = tree("KELTO_BENCH_SEARCH_TREE");
    if (folders.empty()) return state.SkipWithError("KELTO_BENCH_SEARCH_TREE is not set");
    std::size_t hits = 0;
    for (auto _ : state) hits = kelto::search_in_workspace(folders, absent_string, case_sensitive, false, 250).size();
    state.counters["hits"] = static_cast<double>(hits);
}

#define KELTO_FUZZY(name, count, query)                                                                   \
    BENCHMARK_CAPTURE(fuzzy_rank, name, count, query)->Unit(benchmark::kMillisecond)   \
        ->ReportAggregatesOnly(true)->UseRealTime()

KELTO_FUZZY(25k/config, 25000, "config");
KELTO_FUZZY(25k/include_hpp, 25000, "include hpp");
KELTO_FUZZY(25k/share_doc_copy, 25000, "share doc copy");
KELTO_FUZZY(100k/config, 100000, "config");
KELTO_FUZZY(100k/include_hpp, 100000, "include hpp");
KELTO_FUZZY(100k/share_doc_copy, 100000, "share doc copy");

void drop_file_list(benchmark::State& state) {
    const auto folders = tree("KELTO_BENCH_LIST_TREE");
    if (folders.empty()) return state.SkipWithError("KELTO_BENCH_LIST_TREE is not set");
    for (auto _ : state) {
        state.PauseTiming();
        auto files = kelto::list_workspace_files(folders, false, std::numeric_limits<std::size_t>::max());
        state.ResumeTiming();
        files = {};
    }
}

BENCHMARK(list_files)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(drop_file_list)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_CAPTURE(search_absent, case_sensitive, true)
    ->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_CAPTURE(search_absent, ignore_case, false)
    ->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

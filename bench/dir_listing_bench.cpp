// Listing a folder of 10,000 entries (9,000 files, 1,000 folders), sorted for the explorer.
#include "kelto-config/dir_listing.hpp"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Creates the 10,000 empty files and folders on construction and removes them all on destruction.
// The process ID in the name keeps two runs at the same time apart.
class ListingFolder {
public:
    ListingFolder() : path_(fs::temp_directory_path() / fmt::format("kelto-bench-listing-{}", ::getpid())) {
        fs::create_directories(path_);
        for (int i = 0; i < 9000; ++i) std::ofstream(path_ / fmt::format("file_{:05}.txt", i));
        for (int i = 0; i < 1000; ++i) fs::create_directory(path_ / fmt::format("Folder{:04}", i));
    }
    ~ListingFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void BM_ReadDirEntries10k(benchmark::State& state) {
    // Static, because the library may call this function several times while it looks for an
    // iteration count; the folder is filled once and removed at exit.
    static const ListingFolder folder;
    for (auto _ : state) {
        auto entries = kelto::read_dir_entries(folder.path(), false);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ReadDirEntries10k)->Unit(benchmark::kMillisecond);

}  // namespace

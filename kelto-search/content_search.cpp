#include "kelto-search/content_search.hpp"

#include "kelto-search/file_index.hpp"
#include "kelto-search/file_searcher.hpp"
#include "kelto-search/walked_path.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace kelto {
namespace {

constexpr std::size_t max_workers = 12;
constexpr std::size_t window = 4096;  // files handed out ahead of the oldest unfinished one, at most

constexpr std::size_t polls_before_sleep = 64;

// The walk hands files out in order; workers search them in any order; the hits are taken back
// strictly in walk order, so the first `max_results` are those a sequential search finds. Files
// are handed over through atomics: a worker sleeps only when it has run out of files.
class OrderedSearch {
public:
    OrderedSearch(std::string_view query, bool case_sensitive, std::size_t max_results)
        : query_(query), case_sensitive_(case_sensitive), max_results_(max_results),
          slots_(std::make_unique<Slot[]>(window)) {
        const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
        for (std::size_t i = 0; i < std::min(hardware, max_workers); ++i) workers_.emplace_back([this] { work(); });
    }

    ~OrderedSearch() { stop(); }

    bool full() const { return hits_.size() >= max_results_; }

    // Every finished file comes before every file not yet claimed, since files are claimed in
    // walk order: once the finished ones hold enough hits, no later file can be among the results.
    bool enough_found() const { return found_.load(std::memory_order_relaxed) >= max_results_; }

    // Queues one walked file; returns false once enough hits are in.
    bool add(std::size_t folder, std::string_view path, std::size_t relative_offset, EntryType type) {
        collect_ready();
        while (!full() && published_ - collected_ == window) collect_next();
        if (full() || enough_found()) return false;
        const std::size_t index = published_.load();
        Slot& slot = slots_[index % window];
        slot.folder = folder;
        slot.path.assign(path);
        slot.relative_offset = relative_offset;
        slot.type = type;
        slot.done.store(0, std::memory_order_relaxed);
        published_.store(index + 1);
        epoch_.fetch_add(1);
        if (sleepers_.load() > 0) epoch_.notify_one();
        return true;
    }

    // Waits for every queued file and returns the hits; `folders` names their roots.
    std::vector<SearchHit> finish(std::span<const WorkspaceFolder> folders) {
        while (!full() && collected_ < published_.load()) collect_next();
        stop();
        std::vector<SearchHit> hits;
        hits.reserve(hits_.size());
        for (Found& found : hits_)
            hits.push_back({folders[found.folder].name, walked_path(found.path),
                            walked_path(std::string_view(found.path).substr(found.relative_offset)),
                            std::move(found.hit.preview), found.hit.line});
        return hits;
    }

private:
    struct Slot {
        std::size_t folder = 0;
        std::string path;
        std::size_t relative_offset = 0;
        EntryType type = EntryType::Other;
        std::vector<LineHit> hits;
        std::atomic<std::uint32_t> done{0};
    };
    struct Found {
        std::size_t folder;
        std::string path;
        std::size_t relative_offset;
        LineHit hit;
    };

    void take(Slot& slot) {
        for (LineHit& hit : slot.hits) {
            if (full()) break;
            hits_.push_back({slot.folder, slot.path, slot.relative_offset, std::move(hit)});
        }
        ++collected_;
    }

    // Takes the finished files that are next in walk order, without waiting.
    void collect_ready() {
        while (!full() && collected_ < published_.load()) {
            Slot& slot = slots_[collected_ % window];
            if (slot.done.load(std::memory_order_acquire) == 0) return;
            take(slot);
        }
    }

    // Waits for the oldest unfinished file and takes it.
    void collect_next() {
        Slot& slot = slots_[collected_ % window];
        slot.done.wait(0, std::memory_order_acquire);
        take(slot);
    }

    void stop() {
        stopping_.store(true);
        epoch_.fetch_add(1);
        epoch_.notify_all();
        workers_.clear();  // joins them
    }

    // Claims the next published file; false when the search stops. A worker that runs dry polls
    // for a short while before it sleeps: the walk usually publishes the next file within
    // microseconds, and waking a sleeper costs the walking thread a system call.
    bool claim(std::size_t& index) {
        for (std::size_t idle = 0;; ++idle) {
            const std::uint32_t epoch = epoch_.load();
            if (stopping_.load() || enough_found()) return false;
            index = claimed_.load();
            while (index < published_.load())
                if (claimed_.compare_exchange_weak(index, index + 1)) return true;
            if (idle < polls_before_sleep) {
                std::this_thread::yield();
                continue;
            }
            idle = 0;
            sleepers_.fetch_add(1);
            epoch_.wait(epoch);  // returns at once if anything was published or stopped since
            sleepers_.fetch_sub(1);
        }
    }

    void work() {
        FileSearcher searcher(query_, case_sensitive_);
        std::size_t index = 0;
        while (claim(index)) {
            Slot& slot = slots_[index % window];
            slot.hits = searcher.search_file(slot.path, slot.type, max_results_);
            const std::size_t hits = slot.hits.size();
            slot.done.store(1, std::memory_order_release);
            slot.done.notify_one();
            found_.fetch_add(hits, std::memory_order_relaxed);
        }
    }

    const std::string query_;
    const bool case_sensitive_;
    const std::size_t max_results_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<std::size_t> published_{0}, claimed_{0};
    std::atomic<std::uint32_t> epoch_{0}, sleepers_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> found_{0};  // hits in the finished files
    std::size_t collected_ = 0;  // the walking thread's alone, like `hits_`
    std::vector<Found> hits_;
    std::vector<std::jthread> workers_;  // last: joined before the state they use goes away
};

}  // namespace

std::vector<SearchHit> search_in_workspace(std::span<const WorkspaceFolder> folders, std::string_view query,
                                           bool case_sensitive, bool show_ignored, std::size_t max_results,
                                           std::stop_token stop) {
    const std::string_view trimmed = text::trim(query);
    if (trimmed.empty() || max_results == 0) return {};
    OrderedSearch search(trimmed, case_sensitive, max_results);
    for (std::size_t folder = 0; folder < folders.size() && !search.full() && !stop.stop_requested(); ++folder) {
        if (!workspace_folder_exists(folders[folder].path)) continue;
        DirectoryWalker walker = workspace_walker(folders[folder].path, show_ignored);
        while (const WalkEntry* entry = walker.next()) {
            if (stop.stop_requested()) break;
            if (entry->type == EntryType::Directory) continue;
            if (!search.add(folder, entry->path, walker.relative_offset(), entry->type)) break;
        }
    }
    return search.finish(folders);
}

}  // namespace kelto

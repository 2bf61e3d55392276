#include "kelto-search/content_search.hpp"

#include "kelto-search/file_index.hpp"
#include "kelto-search/file_searcher.hpp"
#include "kelto-search/text.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelto {
namespace {

constexpr std::size_t max_workers = 12;
constexpr std::size_t window = 1024;  // files handed out ahead of the oldest unfinished one

// The walk hands files out in order; workers search them in any order; the hits are taken back
// strictly in walk order, so the first `max_results` are those a sequential search finds.
class OrderedSearch {
public:
    OrderedSearch(std::string_view query, bool case_sensitive, std::size_t max_results)
        : query_(query), case_sensitive_(case_sensitive), max_results_(max_results), slots_(window) {
        const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
        for (std::size_t i = 0; i < std::min(hardware, max_workers); ++i) workers_.emplace_back([this] { work(); });
    }

    ~OrderedSearch() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
    }

    bool full() const { return hits_.size() >= max_results_; }

    // Queues one walked entry; returns false once enough hits are in.
    bool add(std::size_t folder, std::string path, std::size_t relative_offset, EntryType type) {
        std::unique_lock lock(mutex_);
        collect(lock, [&] { return published_ - collected_ < window; });
        if (full()) return false;
        slots_[published_ % window] = {folder, std::move(path), relative_offset, type, {}, false};
        ++published_;
        lock.unlock();
        work_ready_.notify_one();
        return true;
    }

    // Waits for every queued file and returns the hits; `folders` names their roots.
    std::vector<SearchHit> finish(std::span<const WorkspaceFolder> folders) {
        std::unique_lock lock(mutex_);
        collect(lock, [&] { return collected_ == published_; });
        lock.unlock();
        std::vector<SearchHit> hits;
        hits.reserve(hits_.size());
        for (Found& found : hits_)
            hits.push_back({folders[found.folder].name, std::filesystem::path(found.path),
                            std::filesystem::path(found.path.substr(found.relative_offset)),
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
        bool done = false;
    };
    struct Found {
        std::size_t folder;
        std::string path;
        std::size_t relative_offset;
        LineHit hit;
    };

    // Takes finished files in walk order until `enough` holds or the hits are complete.
    template <class Enough>
    void collect(std::unique_lock<std::mutex>& lock, Enough enough) {
        for (;;) {
            while (!full() && collected_ < published_ && slots_[collected_ % window].done) {
                Slot& slot = slots_[collected_ % window];
                for (LineHit& hit : slot.hits) {
                    if (full()) break;
                    hits_.push_back({slot.folder, slot.path, slot.relative_offset, std::move(hit)});
                }
                ++collected_;
            }
            if (full()) {
                stopping_ = true;  // later files can no longer add anything
                work_ready_.notify_all();
                return;
            }
            if (enough()) return;
            file_done_.wait(lock);
        }
    }

    void work() {
        FileSearcher searcher(query_, case_sensitive_);
        std::unique_lock lock(mutex_);
        for (;;) {
            work_ready_.wait(lock, [&] { return stopping_ || claimed_ < published_; });
            if (stopping_) return;
            const std::size_t index = claimed_++;
            Slot& slot = slots_[index % window];
            lock.unlock();
            std::vector<LineHit> hits = searcher.search_file(slot.path, slot.type, max_results_);
            lock.lock();
            slot.hits = std::move(hits);
            slot.done = true;
            if (index == collected_) file_done_.notify_one();
        }
    }

    const std::string query_;
    const bool case_sensitive_;
    const std::size_t max_results_;
    std::mutex mutex_;
    std::condition_variable work_ready_, file_done_;
    std::vector<Slot> slots_;
    std::size_t published_ = 0, claimed_ = 0, collected_ = 0;
    bool stopping_ = false;
    std::vector<Found> hits_;
    std::vector<std::jthread> workers_;  // last: joined before the state they use goes away
};

}  // namespace

std::vector<SearchHit> search_in_workspace(std::span<const WorkspaceFolder> folders, std::string_view query,
                                           bool case_sensitive, bool show_ignored, std::size_t max_results) {
    const std::string_view trimmed = trim_unicode_whitespace(query);
    if (trimmed.empty() || max_results == 0) return {};
    OrderedSearch search(trimmed, case_sensitive, max_results);
    for (std::size_t folder = 0; folder < folders.size() && !search.full(); ++folder) {
        if (!walk_support::folder_exists(folders[folder].path)) continue;
        DirectoryWalker walker = workspace_walker(folders[folder].path, show_ignored);
        while (const WalkEntry* entry = walker.next()) {
            if (entry->type == EntryType::Directory) continue;
            if (!search.add(folder, std::string(entry->path), walker.relative_offset(), entry->type)) break;
        }
    }
    return search.finish(folders);
}

}  // namespace kelto

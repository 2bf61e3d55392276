#pragma once
// Reads folder listings ahead of a walk on a few threads. A walk spends most of its time waiting
// for the system to list folders; the order in which it visits them, and every decision about
// what to visit, stays with the walking thread, so the result is that of a sequential walk.

#include "kelto-search/directory_listing.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kelto {

class ListingPrefetcher {
public:
    // `worth_listing(path, name, type)` tells which entries of a listed folder are folders that
    // the walk may enter; only those are listed ahead.
    using Filter = std::function<bool(std::string_view path, std::string_view name, EntryType type)>;
    ListingPrefetcher(std::size_t threads, Filter worth_listing);
    ~ListingPrefetcher();
    ListingPrefetcher(const ListingPrefetcher&) = delete;
    ListingPrefetcher& operator=(const ListingPrefetcher&) = delete;

    // Fills `out` with the listing of `dir` (a path ending with a separator), read ahead when it
    // was, else now; false when the folder cannot be listed. The folders below it are queued.
    bool read(const std::string& dir, DirectoryListing& out);

private:
    enum class State : std::uint8_t { Queued, Reading, Done };
    struct Slot {
        std::atomic<State> state = State::Queued;  // written under the lock, polled without it
        bool ok = false;
        bool children_queued = false;
        DirectoryListing listing;
    };

    std::vector<std::string> children_of(const std::string& dir, const DirectoryListing& listing) const;
    bool queue(std::vector<std::string> children);  // under the lock
    void work();

    Filter worth_listing_;
    std::mutex mutex_;
    std::condition_variable queued_, done_;
    std::deque<std::string> queue_;  // the next folder the walk will want first
    std::atomic<std::size_t> queue_size_{0};  // polled without the lock
    std::unordered_map<std::string, std::unique_ptr<Slot>> slots_;
    bool stopping_ = false;
    bool walk_waiting_ = false;
    std::size_t idle_ = 0;  // threads waiting for a folder to list
    std::vector<std::jthread> workers_;  // last: joined before the state they use goes away
};

}  // namespace kelto

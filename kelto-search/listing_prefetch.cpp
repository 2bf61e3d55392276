#include "kelto-search/listing_prefetch.hpp"

#include "kelto-search/walked_path.hpp"

#include <algorithm>

namespace kelto {
namespace {

// Listings read ahead and not yet taken: enough to keep the threads busy ahead of the walk, few
// enough that folders the walk skips cannot fill the memory nor take the time of a walk that
// stops early.
constexpr std::size_t max_slots = 1024;
constexpr std::size_t polls_before_sleep = 32;

}  // namespace

ListingPrefetcher::ListingPrefetcher(std::size_t threads, Filter worth_listing) : worth_listing_(std::move(worth_listing)) {
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ListingPrefetcher::~ListingPrefetcher() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    workers_.clear();
}

std::vector<std::string> ListingPrefetcher::children_of(const std::string& dir, const DirectoryListing& listing) const {
    std::vector<std::string> children;
    for (const auto& entry : listing.entries()) {
        if (entry.type != EntryType::Directory) continue;
        std::string path = dir;
        path.append(listing.name(entry));
        if (!worth_listing_(path, listing.name(entry), entry.type)) continue;
        path += walk_separator;
        children.push_back(std::move(path));
    }
    return children;
}

// Children go to the front in their listing order, so the queue follows the walk depth first.
// False when some were left out to bound the memory.
bool ListingPrefetcher::queue(std::vector<std::string> children) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (slots_.size() >= max_slots) return false;
        if (slots_.try_emplace(*it, std::make_unique<Slot>()).second) queue_.push_front(std::move(*it));
    }
    queue_size_.store(queue_.size());
    // Waking a thread is a system call: only as many as there is new work for.
    for (std::size_t i = 0; i < std::min(children.size(), idle_); ++i) queued_.notify_one();
    return true;
}

bool ListingPrefetcher::read(const std::string& dir, DirectoryListing& out) {
    std::unique_lock lock(mutex_);
    const auto found = slots_.find(dir);
    bool ok;
    bool children_queued = false;
    std::unique_ptr<Slot> taken;  // freed outside the lock
    if (found == slots_.end() || found->second->state == State::Queued) {
        // Not started yet: reading it here is sooner than waiting for a thread to take it.
        if (found != slots_.end()) found->second->state = State::Reading;  // the threads skip it now
        lock.unlock();
        ok = out.read(dir);
        lock.lock();
        slots_.erase(dir);
    } else {
        Slot& slot = *found->second;
        // The listing is usually a few microseconds away: a short poll saves two system calls.
        lock.unlock();
        for (std::size_t poll = 0; poll < polls_before_sleep && slot.state.load() != State::Done; ++poll) std::this_thread::yield();
        lock.lock();
        walk_waiting_ = true;
        done_.wait(lock, [&] { return slot.state == State::Done; });
        walk_waiting_ = false;
        ok = slot.ok;
        children_queued = slot.children_queued;
        std::swap(out, slot.listing);  // `out`'s old buffers go with the slot
        taken = std::move(found->second);
        slots_.erase(found);
    }
    lock.unlock();
    taken.reset();
    if (!ok) return false;
    if (children_queued) return true;
    std::vector<std::string> children = children_of(dir, out);
    lock.lock();
    queue(std::move(children));
    return true;
}

void ListingPrefetcher::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            lock.unlock();
            for (std::size_t poll = 0; poll < polls_before_sleep && queue_size_.load() == 0; ++poll) std::this_thread::yield();
            lock.lock();
        }
        ++idle_;
        queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) return;
        const std::string dir = std::move(queue_.front());
        queue_.pop_front();
        queue_size_.store(queue_.size());
        const auto found = slots_.find(dir);
        if (found == slots_.end() || found->second->state != State::Queued) continue;  // the walk took it
        Slot& slot = *found->second;
        slot.state = State::Reading;
        lock.unlock();
        slot.ok = slot.listing.read(dir);
        std::vector<std::string> children = slot.ok ? children_of(dir, slot.listing) : std::vector<std::string>();
        lock.lock();
        slot.children_queued = queue(std::move(children));
        slot.state = State::Done;  // from here on the walk may take the listing
        if (walk_waiting_) done_.notify_one();
    }
}

}  // namespace kelto

#include "kelto-search/walk_order_search.hpp"

#include "kelto-platform/kept_threads.hpp"
#include "kelto-search/file_access.hpp"
#include "kelto-search/file_index.hpp"
#include "kelto-search/ignore_stack.hpp"
#include "kelto-search/walked_path.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <immintrin.h>
#endif

namespace kelto {
namespace {

// Whether a folder is listed or a file searched: waiting for a thread, being done, or done.
enum class Stage : std::uint8_t { Waiting, Running, Done };

struct Folder;

// One entry of a listed folder that the walk keeps.
struct Item {
    // Defined once `Folder` is complete: they create and destroy the sub-folder's pointer.
    explicit Item(std::uint32_t listed);
    // Moved only while the folder is being listed, before any other thread sees it.
    Item(Item&& other) noexcept;
    ~Item();

    std::uint32_t entry;                       // in the folder's listing
    std::atomic<Stage> stage{Stage::Waiting};  // a file's search; a sub-folder's listing has its own
    std::vector<LineHit> hits;                 // a file's, once searched
    bool counted = false;                      // its hits are in `counted_hits_`
    std::unique_ptr<Folder> folder;            // a sub-folder's
};

struct Folder {
    std::size_t root;                     // the workspace folder it is in
    std::size_t root_size;                // where the part of a path below that folder starts
    std::string path;                     // ending with a separator
    std::vector<std::uint32_t> position;  // the workspace folder's index, then item indexes down to it
    IgnoreStack rules;                    // those above it; its own are added once it is listed
    std::atomic<Stage> stage{Stage::Waiting};  // its listing's
    DirectoryListing listing;
    std::vector<Item> items;  // in listing order; not resized once listed, until all below is taken
};

Item::Item(std::uint32_t listed) : entry(listed) {}
Item::Item(Item&& other) noexcept
    : entry(other.entry), stage(other.stage.load(std::memory_order_relaxed)), hits(std::move(other.hits)),
      counted(other.counted), folder(std::move(other.folder)) {}
Item::~Item() = default;

constexpr std::uint32_t listing_task = static_cast<std::uint32_t>(-1);
constexpr int lock_spins = 100;  // tries at the lock before sleeping on it
constexpr std::size_t max_batch = 8;          // files a thread takes at once
constexpr std::size_t max_listing_batch = 4;  // folders a thread takes at once
constexpr std::size_t tally_every = 64;       // files and folders the caller takes before it counts them under the lock
constexpr std::size_t files_per_thread = 8;   // files known and waiting before one more thread starts
// Files searched ahead of the caller, and lines in them, at most: a caller held up by a slow file
// must not let the other threads fill the memory with the lines of the rest of the workspace.
constexpr std::size_t max_files_ahead = 4096;
constexpr std::size_t max_hits_ahead = 100'000;
// Folders listed ahead of the caller, and entries in their listings, at most, for the same reason:
// a listing is held until the caller has walked through its folder.
constexpr std::size_t max_listings_ahead = 4096;
constexpr std::size_t max_entries_ahead = 100'000;

// Lets a thread spinning on a lock step back for a moment without giving up the processor.
void pause_briefly() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
    _mm_pause();
#endif
}

// Threads to wake once the lock is let go.
struct Wakes {
    std::size_t workers = 0;
    bool caller = false;
};

// Listing a folder, or searching one of its files. In the heaps, the item also stands for the
// folder's waiting sub-folders or files from it on.
struct Task {
    Folder* folder;
    std::uint32_t item;  // `listing_task` for the listing
};

// A place in the walk: the workspace folder's index, then item indexes down to a folder, then
// one of its items, or none for the folder itself.
struct Position {
    std::span<const std::uint32_t> folder;
    std::uint32_t item;
};

Position position_of(const Task& task) { return {task.folder->position, task.item}; }

// Walk order: a folder comes before its items, and a sub-folder's contents come right after the
// sub-folder.
bool walks_before(const Position& a, const Position& b) {
    const std::size_t na = a.folder.size() + (a.item != listing_task), nb = b.folder.size() + (b.item != listing_task);
    for (std::size_t i = 0; i < std::min(na, nb); ++i) {
        const std::uint32_t x = i < a.folder.size() ? a.folder[i] : a.item;
        const std::uint32_t y = i < b.folder.size() ? b.folder[i] : b.item;
        if (x != y) return x < y;
    }
    return na < nb;
}

bool walks_before(const Task& a, const Task& b) { return walks_before(position_of(a), position_of(b)); }

// Tasks waiting for a thread, the first in walk order on top.
class TaskHeap {
public:
    bool empty() const { return tasks_.empty(); }
    const Task& top() const { return tasks_.front(); }
    void push(Task task) {
        tasks_.push_back(task);
        std::push_heap(tasks_.begin(), tasks_.end(), later);
    }
    Task pop() {
        std::pop_heap(tasks_.begin(), tasks_.end(), later);
        const Task task = tasks_.back();
        tasks_.pop_back();
        return task;
    }
    void clear() { tasks_.clear(); }

private:
    static bool later(const Task& a, const Task& b) { return walks_before(b, a); }
    std::vector<Task> tasks_;
};

// The state of one thread doing tasks.
struct Runner {
    Runner(std::string_view query, bool case_sensitive) : searcher(query, case_sensitive) {
        batch.reserve(std::max(max_batch, max_listing_batch));
    }
    FileSearcher searcher;
    std::vector<Task> batch;  // the tasks it has taken
    std::string path, scratch;
};

// The walk as a tree of folders that threads list and whose files they search, each task as soon
// as a thread is free, the first in walk order first; the calling thread takes the results back
// in walk order and does itself a task it needs that no thread has started. Every wait is on a
// condition under the one mutex that guards all changes of stage, so no wake-up can be missed
// (threads are woken once it is let go, which loses none: the change came first), and the caller
// never depends on the threads to go on.
class WalkOrderSearch : public std::enable_shared_from_this<WalkOrderSearch> {
public:
    WalkOrderSearch(std::span<const WorkspaceFolder> folders, std::string_view query, bool case_sensitive,
                    bool show_ignored, std::size_t max_results, std::size_t workers)
        : query_(query), case_sensitive_(case_sensitive), options_(workspace_walk_options(show_ignored)),
          max_results_(max_results), workers_count_(workers) {
        for (std::size_t i = 0; i < folders.size(); ++i) {
            if (!workspace_folder_exists(folders[i].path)) continue;
            auto root = std::make_unique<Folder>();
            root->root = i;
            root->path = walked_text(folders[i].path);
            if (!ends_with_separator(root->path)) root->path += walk_separator;
            root->root_size = root->path.size();
            root->position = {static_cast<std::uint32_t>(i)};
            root->rules = IgnoreStack(folders[i].path, options_.ignore_files, options_.git_ignore);
            listings_.push(Task{root.get(), listing_task});
            roots_.push_back(std::move(root));
        }
    }

    // Starts the first thread; more follow as work piles up (see `threads_wanted`).
    void start() {
        {
            const std::lock_guard lock(mutex_);
            if (roots_.empty() || workers_count_ == 0) return;
            started_ = 1;
        }
        start_workers(shared_from_this(), 1);
    }

    // Sends the threads away: each leaves after the task it is on. None is waited for, as a
    // thread that the system has not run for a while would hold up the result.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            listings_.clear();
            files_.clear();
        }
        work_ready_.notify_all();
    }

    std::vector<WalkedLine> run(const std::stop_token& stop) {
        Runner runner(query_, case_sensitive_);
        struct Level {
            Folder* folder;
            std::size_t next;
        };
        std::vector<Level> levels;
        std::unique_lock lock(mutex_, std::defer_lock);
        const auto wanted_more = [&] { return found_.size() < max_results_ && !stop.stop_requested(); };
        for (std::size_t r = 0; r < roots_.size() && wanted_more(); ++r) {
            settle(Task{roots_[r].get(), listing_task}, runner, lock);
            lock.unlock();
            enter(*roots_[r]);
            levels.assign(1, {roots_[r].get(), 0});
            while (!levels.empty() && wanted_more()) {
                Folder& folder = *levels.back().folder;
                const std::size_t index = levels.back().next++;
                if (index == folder.items.size()) {
                    // Every task below that folder is done: what they found can go.
                    folder.listing = DirectoryListing();
                    folder.items = std::vector<Item>();
                    levels.pop_back();
                    continue;
                }
                // A task seen done needs no lock: what it wrote was written before it was marked so.
                if (Folder* sub = folder.items[index].folder.get()) {
                    if (sub->stage.load(std::memory_order_acquire) != Stage::Done) {
                        settle(Task{sub, listing_task}, runner, lock);
                        lock.unlock();
                    }
                    enter(*sub);
                    levels.push_back({sub, 0});
                    if (untallied_.taken() >= tally_every) tally_now(lock);
                    continue;
                }
                Item& item = folder.items[index];
                if (item.stage.load(std::memory_order_acquire) != Stage::Done) {
                    settle(Task{&folder, static_cast<std::uint32_t>(index)}, runner, lock);
                    lock.unlock();
                }
                untallied_.files += 1;
                untallied_.hits += item.hits.size();
                untallied_.counted += item.counted ? item.hits.size() : 0;
                untallied_.counted_files += item.counted ? 1 : 0;
                take(folder, item);
                if (untallied_.taken() >= tally_every) tally_now(lock);
            }
        }
        return std::move(found_);
    }

private:
    static std::atomic<Stage>& stage_of(const Task& task) {
        return task.item == listing_task ? task.folder->stage : task.folder->items[task.item].stage;
    }

    // Returns with the lock taken once the task is done. The caller does the task itself when no
    // thread has started it (it is then the first of its kind in walk order, so on top of its
    // heap), and while a thread is on it other tasks, one at a time so as to take the lines soon
    // after they are found: the threads run ahead of what it has taken only so far. It sleeps
    // only when there is no task left.
    void settle(const Task& task, Runner& runner, std::unique_lock<std::mutex>& lock) {
        take_lock(lock);
        tally();
        std::atomic<Stage>& stage = stage_of(task);
        while (stage != Stage::Done) {
            if (stage == Stage::Waiting) {
                if (task.item == listing_task) claim_listings(1, runner.batch);
                else claim_files(1, runner.batch);
                run_batch(runner, lock);
            } else if (work_wanted()) {
                take_batch(1, runner.batch);
                run_batch(runner, lock);
            } else {
                awaited_ = &stage;
                settled_.wait(lock, [&] { return stage == Stage::Done || work_wanted(); });
                awaited_ = nullptr;
            }
        }
    }

    // False for a task that comes after `boundary_` once the files up to it hold enough lines:
    // those are all the lines wanted, whatever the tasks before it still find. Under the lock.
    bool wanted(const Task& task) const {
        return taken_hits_ + counted_hits_ < max_results_ ||
               (!boundary_.empty() && walks_before(position_of(task), Position{boundary_, listing_task}));
    }

    // True when a task wanted waits. Under the lock.
    bool work_wanted() const { return listing_wanted() || file_wanted(); }

    // True when the first folder waiting to be listed is wanted and the listings ahead of the
    // caller leave room. Under the lock.
    bool listing_wanted() const { return !listings_.empty() && wanted(listings_.top()) && listing_room_ahead(); }

    // True when the first file waiting is wanted and the files searched ahead of the caller leave
    // room: their lines are held until the caller takes them. Under the lock.
    bool file_wanted() const { return !files_.empty() && wanted(files_.top()) && room_ahead(); }

    bool room_ahead() const { return files_ahead_ < max_files_ahead && hits_ahead_ < max_hits_ahead; }

    bool listing_room_ahead() const { return listings_ahead_ < max_listings_ahead && entries_ahead_ < max_entries_ahead; }

    // After a file is searched, wherever it lies: its hits count towards knowing that the lines
    // wanted all lie up to some point of the walk (`boundary_`), unless it lies past that point
    // already. Under the lock.
    void count_hits(const Task& file) {
        Item& item = file.folder->items[file.item];
        if (item.hits.empty()) return;
        std::vector<std::uint32_t> position = file.folder->position;  // a copy: the folder may go first
        position.push_back(file.item);
        if (!boundary_.empty() && !walks_before(Position{position, listing_task}, Position{boundary_, listing_task}))
            return;
        item.counted = true;
        counted_hits_ += item.hits.size();
        counted_files_.emplace(std::move(position), item.hits.size());
        settle_boundary();
    }

    // Once the lines taken and counted are enough, the lines wanted all lie up to the counted
    // file where they first are: the tasks after it are not wanted, nor the lines counted after
    // it. The caller never takes a file past that point, as it has all it wants before. Under
    // the lock.
    void settle_boundary() {
        // With all it wants taken, the caller is done: there is no point left to find.
        if (taken_hits_ + counted_hits_ < max_results_ || taken_hits_ >= max_results_) return;
        std::size_t lines = taken_hits_;
        auto last = counted_files_.begin();
        while ((lines += last->second) < max_results_) ++last;
        boundary_ = last->first;
        for (auto after = std::next(last); after != counted_files_.end(); after = counted_files_.erase(after))
            counted_hits_ -= after->second;
    }

    // Counts the files and folders the caller took since it last held the lock; under the lock.
    void tally() {
        const bool room_before = room_ahead(), listing_room_before = listing_room_ahead();
        taken_hits_ += untallied_.hits;
        counted_hits_ -= untallied_.counted;
        // The caller takes files in walk order: the counted ones it took are the first.
        counted_files_.erase(counted_files_.begin(), std::next(counted_files_.begin(), static_cast<long>(untallied_.counted_files)));
        hits_ahead_ -= untallied_.hits;
        files_ahead_ -= untallied_.files;
        listings_ahead_ -= untallied_.listings;
        entries_ahead_ -= untallied_.entries;
        untallied_ = {};
        settle_boundary();
        if ((!room_before && room_ahead()) || (!listing_room_before && listing_room_ahead())) work_ready_.notify_all();
    }

    void tally_now(std::unique_lock<std::mutex>& lock) {
        take_lock(lock);
        tally();
        lock.unlock();
    }

    // The caller comes to a folder it has seen listed.
    void enter(const Folder& folder) {
        untallied_.listings += 1;
        untallied_.entries += folder.listing.entries().size();
    }

    void take(const Folder& folder, Item& item) {
        for (LineHit& hit : item.hits) {
            if (found_.size() == max_results_) break;
            std::string path = folder.path;
            path.append(folder.listing.name(folder.listing.entries()[item.entry]));
            found_.push_back({folder.root, std::move(path), folder.root_size, std::move(hit)});
        }
        item.hits = {};
    }

    void work() {
        use_own_descriptor_table();
        Runner runner(query_, case_sensitive_);
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            while (!stopping_ && !work_wanted()) {
                work_ready_.wait(lock);
                // Whichever thread wakes, one fewer is on its way: at worst one more is woken later.
                waking_ -= std::min<std::size_t>(waking_, 1);
            }
            --idle_;
            if (stopping_) return;
            take_batch(max_batch, runner.batch);
            run_batch(runner, lock);
        }
    }

    // Does the tasks taken by this thread into its batch, without the lock, and marks them done.
    void run_batch(Runner& runner, std::unique_lock<std::mutex>& lock) {
        const std::vector<Task>& batch = runner.batch;
        lock.unlock();
        for (const Task& task : batch)
            if (!stopping_.load(std::memory_order_relaxed)) perform(task, runner);  // else the result is not wanted
        take_lock(lock);
        Wakes wakes;
        for (const Task& task : batch) complete(task, wakes);
        const std::size_t more = threads_wanted();
        if (wakes.workers == 0 && !wakes.caller && more == 0) return;
        // Woken under the lock, a thread would only wait for it.
        lock.unlock();
        for (std::size_t i = 0; i < wakes.workers; ++i) work_ready_.notify_one();
        if (wakes.caller) settled_.notify_one();
        if (more > 0) start_workers(shared_from_this(), more);
        take_lock(lock);
    }

    // Takes the lock, trying a while before sleeping on it: it is held for a moment only, and
    // sleeping costs a system call on each side and a wake-up later.
    static void take_lock(std::unique_lock<std::mutex>& lock) {
        for (int attempt = 0; attempt < lock_spins; ++attempt) {
            if (lock.try_lock()) return;
            pause_briefly();
        }
        lock.lock();
    }

    // How many threads to start now, counted as started. A search that settles its lines within a
    // few hundred small files is done sooner by a few threads than by many, which would mostly
    // wait for one another; the threads double while the files known outnumber them. Under the lock.
    std::size_t threads_wanted() {
        if (stopping_ || started_ == workers_count_ || waiting_files_ < files_per_thread * (started_ + 1)) return 0;
        const std::size_t more = std::min(workers_count_ - started_, started_ + 1);
        started_ += more;
        return more;
    }

    // Puts `count` threads to work, kept ones waiting since an earlier search where there are, each
    // holding the search, which goes away with the last holder. Each thread first starts about half
    // of those still to start, so that all are up after a few thread starts one after another
    // rather than one per thread. Fewer threads work when the system refuses more: the caller
    // alone can do every task.
    static void start_workers(const std::shared_ptr<WalkOrderSearch>& search, std::size_t count) {
        try {
            while (count > 0 && !search->stopping_.load()) {
                const std::size_t below = count / 2;
                count -= below + 1;
                run_on_kept_thread([search, below] {
                    start_workers(search, below);
                    search->work();
                });
            }
        } catch (const std::system_error&) {
        }
    }

    // The first file in walk order, unless a listing comes before it or too few files are known
    // to keep the threads busy: listings are quick, and each one makes more work known. When many
    // files are known, a few more of the same folder come along: each file is then one turn of
    // the lock rather than two. At most `most` tasks, into `batch`; under the lock, with a task
    // waiting.
    void take_batch(std::size_t most, std::vector<Task>& batch) {
        const bool listing = listing_wanted();
        const bool file = file_wanted();
        const bool few_files = waiting_files_ < 2 * (workers_count_ + 1);
        const std::size_t threads = workers_count_ + 1;
        if (!file || (listing && (few_files || walks_before(listings_.top(), files_.top()))))
            claim_listings(std::min(max_listing_batch, most), batch);
        else
            claim_files(std::clamp<std::size_t>(waiting_files_ / threads, 1, most), batch);
    }

    // Up to `count` folders waiting to be listed, the first in walk order and those after it in
    // the same folder. Into `batch`, which the thread reuses: nothing is allocated under the lock.
    void claim_listings(std::size_t count, std::vector<Task>& batch) {
        batch.clear();
        const Task first = listings_.pop();
        if (first.item == listing_task) {  // a workspace folder
            first.folder->stage = Stage::Running;
            batch.push_back(first);
            return;
        }
        Folder& folder = *first.folder;
        std::uint32_t item = first.item;
        for (; item < folder.items.size() && batch.size() < count; item = first_waiting_folder(folder, item + 1)) {
            Folder& sub = *folder.items[item].folder;
            if (!batch.empty() && !wanted(Task{&sub, listing_task})) break;
            sub.stage = Stage::Running;
            batch.push_back(Task{&sub, listing_task});
        }
        if (item < folder.items.size()) listings_.push(Task{&folder, item});
    }

    // Up to `count` files from the first folder in walk order with files waiting, in order, into
    // `batch`.
    void claim_files(std::size_t count, std::vector<Task>& batch) {
        batch.clear();
        const Task first = files_.pop();
        Folder& folder = *first.folder;
        std::uint32_t item = first.item;
        for (; item < folder.items.size() && batch.size() < count && (batch.empty() || wanted(Task{&folder, item}));
             item = first_waiting_file(folder, item + 1)) {
            batch.push_back(Task{&folder, item});
            folder.items[item].stage = Stage::Running;
            --waiting_files_;
        }
        if (item < folder.items.size()) files_.push(Task{&folder, item});
    }

    static std::uint32_t first_waiting_file(const Folder& folder, std::uint32_t from) {
        while (from < folder.items.size() && (folder.items[from].folder || folder.items[from].stage != Stage::Waiting)) ++from;
        return from;
    }

    static std::uint32_t first_waiting_folder(const Folder& folder, std::uint32_t from) {
        while (from < folder.items.size() && !(folder.items[from].folder && folder.items[from].folder->stage == Stage::Waiting)) ++from;
        return from;
    }

    // Lists the folder or searches the file, without the lock: the task is this thread's alone.
    void perform(const Task& task, Runner& runner) {
        Folder& folder = *task.folder;
        if (task.item != listing_task) {
            const DirectoryListing::Entry& entry = folder.listing.entries()[folder.items[task.item].entry];
            runner.path.assign(folder.path).append(folder.listing.name(entry));
            folder.items[task.item].hits = runner.searcher.search_file(runner.path, entry.type, max_results_);
            return;
        }
        if (!folder.listing.read(folder.path)) return;
        folder.rules.enter(folder.path, folder.listing, options_.ignore_files, options_.git_ignore);
        const auto& entries = folder.listing.entries();
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            const std::string_view name = folder.listing.name(entries[i]);
            const bool is_dir = entries[i].type == EntryType::Directory;
            runner.path.assign(folder.path).append(name);
            if (options_.entry_filter && !options_.entry_filter(WalkEntry{runner.path, name, entries[i].type})) continue;
            if (folder.rules.ignores(runner.path, name, is_dir, folder.root_size, runner.scratch)) continue;
            Item& item = folder.items.emplace_back(i);
            if (!is_dir) continue;
            item.folder = std::make_unique<Folder>();
            Folder& sub = *item.folder;
            sub.root = folder.root;
            sub.root_size = folder.root_size;
            sub.path = runner.path + walk_separator;
            sub.position = folder.position;
            sub.position.push_back(static_cast<std::uint32_t>(folder.items.size() - 1));
            sub.rules = folder.rules;
        }
    }

    // Hands out the work the task made known, counting in `wakes` the threads to wake for it, and
    // marks it done; under the lock.
    void complete(const Task& task, Wakes& wakes) {
        if (task.item != listing_task) {
            ++files_ahead_;
            hits_ahead_ += task.folder->items[task.item].hits.size();
            count_hits(task);
        } else {
            ++listings_ahead_;
            entries_ahead_ += task.folder->listing.entries().size();
            if (!stopping_) hand_out(*task.folder, wakes);
        }
        std::atomic<Stage>& stage = stage_of(task);
        wakes.caller = wakes.caller || awaited_ == &stage;
        // Last: the caller reads the stage without the lock, and once it sees the task done it
        // may walk past the folder and free it.
        stage.store(Stage::Done, std::memory_order_release);
    }

    // Puts the files and sub-folders of a folder just listed in the heaps; under the lock.
    void hand_out(Folder& folder, Wakes& wakes) {
        for (const Item& item : folder.items) waiting_files_ += item.folder ? 0 : 1;
        // One entry for all of the folder's files and one for all its sub-folders, each at the
        // first that waits.
        if (const std::uint32_t first = first_waiting_file(folder, 0); first < folder.items.size())
            files_.push(Task{&folder, first});
        if (const std::uint32_t first = first_waiting_folder(folder, 0); first < folder.items.size())
            listings_.push(Task{&folder, first});
        // Waking a thread is a system call: only as many as there is new work for.
        const std::size_t asleep = idle_ - std::min(idle_, waking_);
        const std::size_t woken = std::min(folder.items.size(), asleep);
        wakes.workers += woken;
        waking_ += woken;
        wakes.caller = wakes.caller || (awaited_ && folder.items.size() > asleep);  // the caller helps
    }

    const std::string query_;
    const bool case_sensitive_;
    const WalkOptions options_;
    const std::size_t max_results_;
    const std::size_t workers_count_;  // threads besides the caller, at most
    std::vector<std::unique_ptr<Folder>> roots_;
    std::vector<WalkedLine> found_;  // the caller's alone
    struct Tally {
        std::size_t files = 0, hits = 0, counted = 0, counted_files = 0, listings = 0, entries = 0;
        std::size_t taken() const { return files + listings; }
    } untallied_;  // the caller's: the files and folders it took since it last held the lock

    std::mutex mutex_;  // guards everything below, and every stage
    std::condition_variable work_ready_, settled_;
    // Tasks by folder: workspace folders to list, and folders with sub-folders to list or files
    // to search, each at the first such item.
    TaskHeap listings_;
    TaskHeap files_;
    std::size_t waiting_files_ = 0;
    std::size_t started_ = 0;       // threads
    std::size_t idle_ = 0;          // threads waiting for work
    std::size_t waking_ = 0;        // of those, woken and not yet back
    std::size_t files_ahead_ = 0;   // searched and not yet taken by the caller
    std::size_t hits_ahead_ = 0;    // in those files
    std::size_t listings_ahead_ = 0;  // folders listed and not yet taken by the caller
    std::size_t entries_ahead_ = 0;   // in their listings
    std::size_t taken_hits_ = 0;    // by the caller
    std::size_t counted_hits_ = 0;  // in files done and not yet taken, up to `boundary_` once it is known
    // Those files by position, and their hits: the positions of files sort in walk order.
    std::map<std::vector<std::uint32_t>, std::size_t> counted_files_;
    std::vector<std::uint32_t> boundary_;  // the last position where the lines wanted may lie, once known
    const std::atomic<Stage>* awaited_ = nullptr;  // what the caller waits for
    std::atomic<bool> stopping_{false};  // set under the lock; read without it only to skip work
};

}  // namespace

std::vector<WalkedLine> search_in_walk_order(std::span<const WorkspaceFolder> folders, std::string_view query,
                                             bool case_sensitive, bool show_ignored, std::size_t max_results,
                                             std::size_t workers, std::stop_token stop) {
    if (query.empty() || max_results == 0) return {};
    const auto search = std::make_shared<WalkOrderSearch>(folders, query, case_sensitive, show_ignored, max_results, workers);
    search->start();
    const struct StopThreads {
        WalkOrderSearch& search;
        ~StopThreads() { search.stop(); }
    } stop_threads{*search};
    return search->run(stop);
}

}  // namespace kelto

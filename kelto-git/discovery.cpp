/*
 * Finds git repositories in a list of folders and reads their statuses in parallel. Discovery
 * yields canonical roots without repeats; inspection takes such a list, gives each root a thread
 * of its own and returns one status per root in the same order. A root that cannot be read gets a
 * placeholder status instead of failing the whole call.
 */
#include "kelto-git/discovery.hpp"

#include "kelto-platform/paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>

namespace kelto {
namespace fs = std::filesystem;
namespace {

// Accepts .git as a folder or a file, since linked worktrees and submodules have a file there. An
// error counts as no.
bool holds_git_entry(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(folder / ".git", ec);
}

bool is_directory_following_links(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec));
}

void add_root(std::vector<fs::path>& roots, const fs::path& folder) {
    fs::path root = canonical_or_unchanged(folder);
    // Compared after canonicalising, so a repository reached by two paths is kept once, where
    // first found.
    if (std::none_of(roots.begin(), roots.end(), [&](const fs::path& known) { return path_equal(known, root); })) {
        roots.push_back(std::move(root));
    }
}

}  // namespace

std::vector<fs::path> discover_repos(const std::vector<fs::path>& folders) {
    std::vector<fs::path> roots;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        if (!fs::exists(folder, ec)) continue;
        if (holds_git_entry(folder)) {
            add_root(roots, folder);
            // A folder that is itself a repository is not searched for nested ones; otherwise only
            // its direct children are looked at.
            continue;
        }
        fs::directory_iterator it(folder, ec);
        if (ec) continue;
        // A failing increment turns the iterator into the end, which keeps the roots found so far.
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            const fs::path entry = folder / it->path().filename();
            if (is_directory_following_links(entry) && holds_git_entry(entry)) add_root(roots, entry);
        }
    }
    return roots;
}

RepoStatus inspect_repo(const fs::path& root, const RunControl& control) {
    auto status = read_repo_status(root, control);
    if (status) return std::move(*status);
    // A scan whose result nobody wants any more has nothing to report.
    if (control.stop.stop_requested()) return unreadable_repo_status(root);
    const std::string line = fmt::format("[kelto-git] failed to inspect {}: {}\n", path_display(root), status.error().outermost());
    std::fwrite(line.data(), 1, line.size(), stderr);
    return unreadable_repo_status(root);
}

std::vector<RepoStatus> inspect_repos(const std::vector<fs::path>& roots, const RunControl& control) {
    // Sized once and never resized: each thread writes only its own slot, so no lock is needed.
    std::vector<std::optional<RepoStatus>> results(roots.size());
    std::vector<std::thread> threads;
    threads.reserve(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        try {
            threads.emplace_back([&root = roots[i], &slot = results[i], &control] {
                try {
                    slot = inspect_repo(root, control);
                } catch (const std::exception&) {
                    // Out of memory or similar: the root keeps its placeholder.
                }
            });
        } catch (const std::system_error&) {
            // The empty entry keeps threads[i] in step with roots[i]; it is not joinable, so the
            // loop below skips the join.
            threads.emplace_back();  // could not start: the placeholder stands in
        }
    }
    std::vector<RepoStatus> statuses;
    statuses.reserve(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        // The slot may be read only after the join, which also ends the thread's use of the
        // references it captured.
        if (threads[i].joinable()) threads[i].join();
        statuses.push_back(results[i] ? std::move(*results[i]) : unreadable_repo_status(roots[i]));
    }
    return statuses;
}

}  // namespace kelto

// Diff tabs: the working-tree or staged diff of one file, the patch of one commit (read in the
// background), the unified / split switch shared by all of them, and the header's buttons.

#include "kelto-git/diff.hpp"
#include "kelto-git/operations.hpp"
#include "kelto-text/diff_model.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QString>

#include <fmt/format.h>

#include <algorithm>

namespace kelto {
namespace {

// Counted in Unicode code points, since the subject is converted to UCS-4 before it is measured.
constexpr qsizetype kCommitTitleSubjectLength = 24;

// The last name of a repository-relative path, where "/" and "\" both separate and a trailing
// separator or "." is ignored; the whole path when it has no such name.
std::string last_component(const std::string& path) {
    // Walks from the right, dropping one empty or "." name per turn: "src/app/" first gives an
    // empty name, then "app". A path ending in ".." is returned whole, because ".." alone would
    // name nothing useful, and so are "/" and ".", which run out of names.
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto cut = rest.find_last_of("/\\");
        const std::string_view name = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
        if (!name.empty() && name != ".") return name == ".." ? path : std::string(name);
        if (cut == std::string_view::npos) break;
        rest = rest.substr(0, cut);
    }
    return path;
}

std::string file_diff_title(const std::string& path, bool staged) {
    return fmt::format("{} ({})", last_component(path), staged ? "Staged" : "Working");
}

// The short hash, then at most 24 characters of the subject, cut between characters.
std::string commit_diff_title(const CommitInfo& commit) {
    // In UTF-16 a cut could fall inside a surrogate pair; in UCS-4 each element is a whole code
    // point. A subject of 24 is shown in full, one of 25 loses its last and gains "…".
    const auto subject = QString::fromStdString(commit.subject).toUcs4();
    const bool cut = subject.size() > kCommitTitleSubjectLength;
    const auto shown = subject.mid(0, kCommitTitleSubjectLength);
    return fmt::format("{} \u00b7 {}{}", commit.short_sha,
                       QString::fromUcs4(shown.data(), shown.size()).toStdString(), cut ? "\u2026" : "");
}

// The position of the open file-diff tab of this file and side, if any.
std::optional<std::size_t> find_file_diff_tab(const std::vector<Tab>& tabs, const std::filesystem::path& repo_path,
                                              const std::string& path, bool staged) {
    // The side is part of the key, so one file can have a working-tree tab and a staged tab open
    // together. Repositories are matched with path_equal, the file's path as an exact string.
    const auto it = std::ranges::find_if(tabs, [&](const Tab& tab) {
        const auto* d = std::get_if<FileDiffTab>(&tab);
        return d && path_equal(d->repo_path, repo_path) && d->path == path && d->staged == staged;
    });
    if (it == tabs.end()) return std::nullopt;
    return static_cast<std::size_t>(it - tabs.begin());
}

// Refreshes a tab in place: its id, title and widget stay. Hunks and patches must come from the
// same read, because stage_hunk picks a hunk by its index in `hunks` while the user sees the
// widget's patches. The unified flag is left to the caller.
void replace_file_diff(FileDiffTab& tab, FileDiff diff, bool untracked) {
    tab.hunks = std::move(diff.hunks);
    tab.untracked = untracked;
    tab.diff->set_patches(patches_from_text(diff.text));
}

WidgetHandle<DiffView> make_diff_view(std::string_view text, bool unified) {
    WidgetHandle<DiffView> view(new DiffView);
    view->set_patches(patches_from_text(text));
    view->set_unified(unified);
    return view;
}

}  // namespace

// Reads the diff before looking for a tab, so a failed read only sets the status and leaves an
// open tab and the active one as they were. On success the tab for this file and side is reused,
// or a new one is appended, and becomes active.
void KeltoAppView::open_file_diff(const std::filesystem::path& repo_path, const std::string& path, bool staged,
                                  bool untracked) {
    auto diff = read_file_diff(repo_path, path, staged, untracked);
    if (!diff) {
        set_status(fmt::format("Diff error: {}", diff.error().outermost()), true);
        return;
    }
    if (const auto open = find_file_diff_tab(tabs, repo_path, path, staged)) {
        auto& tab = std::get<FileDiffTab>(tabs[*open]);
        replace_file_diff(tab, std::move(*diff), untracked);
        tab.unified = diff_unified;
        tab.diff->set_unified(diff_unified);
        active_tab = *open;
    } else {
        // The view is built from `diff->text` before the hunks are moved out, and hosted before
        // its handle is moved into the tab.
        auto view = make_diff_view(diff->text, diff_unified);
        host_tab_widget(*view);
        tabs.push_back(FileDiffTab{.repo_path = repo_path,
                                   .path = path,
                                   .title = file_diff_title(path, staged),
                                   .hunks = std::move(diff->hunks),
                                   .diff = std::move(view),
                                   .id = next_tab_id++,
                                   .staged = staged,
                                   .untracked = untracked,
                                   .unified = diff_unified});
        active_tab = tabs.size() - 1;
    }
    notify();
}

// The mode is one setting for the whole view: tabs already open are switched here, and later ones
// take `diff_unified` when they are created.
void KeltoAppView::toggle_diff_mode() {
    diff_unified = !diff_unified;
    for (auto& tab : tabs) {
        std::visit(
            [this](auto& t) {
                // Editor tabs have neither a mode nor a diff widget. Any other alternative of the
                // variant must have both `unified` and `diff`, or this stops compiling.
                if constexpr (!std::is_same_v<std::decay_t<decltype(t)>, EditorTab>) {
                    t.unified = diff_unified;
                    t.diff->set_unified(diff_unified);
                }
            },
            tab);
    }
    notify();
}

namespace {

std::optional<std::size_t> find_commit_diff_tab(const std::vector<Tab>& tabs, const std::filesystem::path& repo_path,
                                                const std::string& short_sha) {
    const auto it = std::ranges::find_if(tabs, [&](const Tab& tab) {
        const auto* d = std::get_if<CommitDiffTab>(&tab);
        return d && path_equal(d->repo_path, repo_path) && d->commit.short_sha == short_sha;
    });
    if (it == tabs.end()) return std::nullopt;
    return static_cast<std::size_t>(it - tabs.begin());
}

}  // namespace

// A commit's patch doesn't change, so an open tab is activated without reading again. Otherwise
// the job gets copies of the path and hash, which stay valid after this call returns, and
// apply_commit_diff receives the result.
void KeltoAppView::open_commit_diff(const std::filesystem::path& repo_path, const CommitInfo& commit) {
    if (const auto open = find_commit_diff_tab(tabs, repo_path, commit.short_sha)) {
        active_tab = *open;
        notify();
        return;
    }
    jobs.start(
        kCommitDiffJob,
        [repo_path, sha = commit.short_sha](const RunControl& control) { return read_commit_diff(repo_path, sha, control); },
        [this, repo_path, commit](Result<std::string> output) { apply_commit_diff(repo_path, commit, std::move(output)); });
}

void KeltoAppView::apply_commit_diff(const std::filesystem::path& repo_path, const CommitInfo& commit,
                                     Result<std::string> output) {
    if (!output) {
        set_status(fmt::format("Commit diff failed: {}", output.error().outermost()), true);
        return;
    }
    // Two jobs for one commit: the first result opens the tab, a later one only activates it.
    if (const auto open = find_commit_diff_tab(tabs, repo_path, commit.short_sha)) {
        active_tab = *open;
        notify();
        return;
    }
    // The mode is taken when the result arrives, so a switch made while the job was running is
    // honoured.
    auto view = make_diff_view(*output, diff_unified);
    host_tab_widget(*view);
    tabs.push_back(CommitDiffTab{.repo_path = repo_path,
                                 .commit = commit,
                                 .title = commit_diff_title(commit),
                                 .diff = std::move(view),
                                 .id = next_tab_id++,
                                 .unified = diff_unified});
    active_tab = tabs.size() - 1;
    notify();
}

// Stages the hunk from a working-tree tab, or unstages it from a staged one. The tab is found by
// id, not position; a closed tab, another kind of tab or an index past the end is ignored.
void KeltoAppView::stage_hunk(std::uint64_t tab_id, std::size_t hunk) {
    const auto it = std::ranges::find_if(tabs, [&](const Tab& tab) { return kelto::tab_id(tab) == tab_id; });
    auto* tab = it == tabs.end() ? nullptr : std::get_if<FileDiffTab>(&*it);
    if (!tab || hunk >= tab->hunks.size()) return;
    // The tab may show an older state than the repository's (a commit, a command in a terminal):
    // its hunk is applied only while it is still the same.
    auto fresh = read_file_diff(tab->repo_path, tab->path, tab->staged, tab->untracked);
    if (!fresh) {
        set_status(fmt::format("Diff error: {}", fresh.error().outermost()), true);
        return;
    }
    // The index is checked first, as the fresh diff may have fewer hunks: with index 2 and only
    // two left, the tab is refreshed and the message names hunk #3. Nothing is applied in that
    // case.
    if (hunk >= fresh->hunks.size() || fresh->hunks[hunk].patch != tab->hunks[hunk].patch) {
        replace_file_diff(*tab, std::move(*fresh), tab->untracked);
        set_status(fmt::format("Hunk #{} has changed since it was shown; the diff now shows the current changes.", hunk + 1),
                   true);
        return;
    }
    if (auto applied = apply_hunk_patch(tab->repo_path, tab->hunks[hunk].patch, tab->staged); !applied) {
        set_status(fmt::format("Hunk apply failed: {}", applied.error().outermost()), true);
        return;
    }
    // Set before the reread, so that an error from open_file_diff replaces this message instead of
    // being hidden by it.
    set_status(fmt::format("{} hunk #{}", tab->staged ? "Unstaged" : "Staged", hunk + 1), false);
    // Copies: the refresh replaces the tab's hunks.
    const auto repo_path = tab->repo_path;
    const auto path = tab->path;
    // This finds the same tab by its key, refreshes it and makes it active. Once a hunk has been
    // applied the file is read as tracked, hence the false.
    open_file_diff(repo_path, path, tab->staged, false);
    refresh_git();
}

// Keys rather than positions or pointers, so they still identify a tab after others are opened or
// closed; show_fresh_diff takes one back.
std::vector<DiffTabKey> KeltoAppView::open_file_diff_keys() const {
    std::vector<DiffTabKey> keys;
    for (const Tab& tab : tabs)
        if (const auto* d = std::get_if<FileDiffTab>(&tab)) keys.push_back({d->repo_path, d->path, d->staged});
    return keys;
}

// If the tab has been closed since its key was taken, the diff is dropped. Unlike open_file_diff,
// this neither opens nor activates a tab, so a refresh doesn't move the user away from the current
// one.
void KeltoAppView::show_fresh_diff(const DiffTabKey& key, bool untracked, FileDiff diff) {
    if (const auto open = find_file_diff_tab(tabs, key.repo, key.path, key.staged)) {
        replace_file_diff(std::get<FileDiffTab>(tabs[*open]), std::move(diff), untracked);
        notify();
    }
}

void KeltoAppView::on_toggle_diff_mode() { toggle_diff_mode(); }

void KeltoAppView::on_hunk_action(std::uint64_t tab_id, std::size_t hunk) { stage_hunk(tab_id, hunk); }

void KeltoAppView::on_copy_commit_hash(const std::string& hash) {
    services_.desktop->set_clipboard_text(QString::fromStdString(hash));
    set_status(fmt::format("Copied {}", hash), false);
}

}  // namespace kelto

// One frame of the source-control panel: the panel's state, made from the view's fields.

#include "kelto-ui/scm/git_panel.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kelto {
namespace {

// Passes the length explicitly because a string_view need not end in a null byte. The returned
// QString holds its own decoded copy, so it does not depend on how long the source text lives.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Keeps the order of `changes`. Each row carries the full path, which identifies the file, next to
// the split name and folder, which are display text only.
ChangeListState change_list_state(const char* title, const std::vector<FileChange>& changes) {
    ChangeListState list{.title = title};
    list.rows.reserve(changes.size());
    for (const FileChange& change : changes) {
        const ChangePathParts parts = split_change_path(change.path);
        list.rows.push_back({.path = change.path, .kind = change.kind, .name = qt(parts.name), .folder = qt(parts.folder)});
    }
    return list;
}

void fill_active_section(GitPanelState& state, const KeltoAppView& view, const RepoStatus& repo) {
    state.repo_path = repo.path;
    state.repo_name = qt(repo.name);
    state.style_label = qt(commit_style_label(view.commit_style));
    state.language_label = qt(commit_language_label(view.commit_language));
    state.ai_generating = view.ai_generating;
    state.ai_status = qt(view.ai_status);
    // The staged list is filled only when something is staged; otherwise `state.staged` keeps its
    // default. The unstaged list is always assigned, so it has its title even with no rows.
    if (!repo.staged.empty()) state.staged = change_list_state("STAGED CHANGES", repo.staged);
    state.unstaged = change_list_state("CHANGES", repo.unstaged);
    state.branch = qt(repo.branch);
    state.branches_expanded = view.branches_expanded;
    if (view.branches_expanded) {
        // Clamped before the iterator arithmetic below, so the end position cannot pass the last
        // branch when there are fewer than `kMaxBranchChips`.
        const auto shown = std::min(repo.branches.size(), kMaxBranchChips);
        state.branches.assign(repo.branches.begin(), repo.branches.begin() + static_cast<std::ptrdiff_t>(shown));
    }
    state.pull = pull_button_look(repo.ahead, repo.behind);
    state.push = push_button_look(repo.ahead, repo.behind);
    state.commits_expanded = view.commits_expanded;
    state.commit_count = repo.commits.size();
    if (view.commits_expanded) {
        // Read once before the loop so that all ages in a frame are measured from the same moment.
        // A commit whose age has no text gets a blank one.
        const std::int64_t now = unix_now();
        for (const CommitInfo& commit : repo.commits)
            state.commits.push_back({.commit = commit, .age = qt(commit_age_text(commit.timestamp, now).value_or(""))});
    }
}

GitPanelState git_panel_state(const KeltoAppView& view) {
    GitPanelState state{.busy = view.git_busy() != 0};
    // Without a displayable repository only the busy flag and the message are set. Everything
    // after the early return may dereference `shown`.
    const auto shown = display_index(view.active_repo, view.repos.size());
    if (!shown) {
        state.empty_message = qt(repo_empty_message(state.busy, view.repo_roots.size()));
        return state;
    }
    state.empty = false;
    state.dirty_count = dirty_repo_count(view.repos);
    state.repo_count = view.repos.size();
    // Needs `dirty_count`, so the count has to be assigned first.
    state.filter_on = repo_filter_on(view.repo_filter_dirty, state.dirty_count);
    for (std::size_t index : visible_repo_rows(view.repos, view.active_repo, view.repo_filter_dirty)) {
        const RepoStatus& repo = view.repos[index];
        // `index` is the position in `view.repos`, not in the visible rows: if only repositories 0
        // and 3 are visible, the rows carry 0 and 3. `change_count` adds both lists, so a file
        // that appears in each counts twice.
        state.repo_rows.push_back({.index = index,
                                   .path = repo.path,
                                   .name = qt(repo.name),
                                   .branch_line = qt(repo.branch + ahead_behind_mark(repo.ahead, repo.behind)),
                                   .change_count = repo.staged.size() + repo.unstaged.size(),
                                   .active = index == *shown});
    }
    fill_active_section(state, view, view.repos[*shown]);
    return state;
}

}  // namespace

void KeltoAppView::render_git_panel() {
    // Built on the first render and reused afterwards. The page becomes the panel's Qt parent and
    // so owns it.
    if (!git_panel_) {
        QWidget* page = layout_->side_body->widget(static_cast<int>(SidebarTab::SourceControl));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        git_panel_ = new GitPanel(*this, page);
        column->addWidget(git_panel_);
    }
    git_panel_->show_state(git_panel_state(*this));
}

}  // namespace kelto

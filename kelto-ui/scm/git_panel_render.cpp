// One frame of the source-control panel: each section's state, made from the view's fields.

#include "kelto-ui/scm/git_panel.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kelto {
namespace {

ChangeListState change_list_state(const char* title, const std::vector<FileChange>& changes) {
    ChangeListState list{.title = title};
    list.rows.reserve(changes.size());
    for (const FileChange& change : changes) {
        const ChangePathParts parts = split_change_path(change.path);
        list.rows.push_back({.path = change.path, .kind = change.kind, .name = to_qstring(parts.name), .folder = to_qstring(parts.folder)});
    }
    return list;
}

CommitBoxState commit_box_state(const KeltoAppView& view, const RepoStatus& repo) {
    return {.busy = view.git_busy() != 0,
            .repo_name = to_qstring(repo.name),
            .style_label = to_qstring(commit_style_label(view.commit_style)),
            .language_label = to_qstring(commit_language_label(view.commit_language)),
            .ai_generating = view.ai_generating,
            .ai_status = to_qstring(view.ai_status)};
}

ChangeListsState change_lists_state(const RepoStatus& repo) {
    ChangeListsState state{.repo_path = repo.path};
    if (!repo.staged.empty()) state.staged = change_list_state("STAGED CHANGES", repo.staged);
    state.unstaged = change_list_state("CHANGES", repo.unstaged);
    return state;
}

BranchesState branches_state(const KeltoAppView& view, const RepoStatus& repo) {
    BranchesState state{.busy = view.git_busy() != 0,
                        .repo_path = repo.path,
                        .branch = to_qstring(repo.branch),
                        .expanded = view.branches_expanded,
                        .pull = pull_button_look(repo.ahead, repo.behind),
                        .push = push_button_look(repo.ahead, repo.behind)};
    if (view.branches_expanded) {
        const auto shown = std::min(repo.branches.size(), kMaxBranchChips);
        state.branches.assign(repo.branches.begin(), repo.branches.begin() + static_cast<std::ptrdiff_t>(shown));
    }
    return state;
}

HistoryState history_state(const KeltoAppView& view, const RepoStatus& repo) {
    HistoryState state{.repo_path = repo.path, .expanded = view.commits_expanded, .commit_count = repo.commits.size()};
    if (view.commits_expanded) {
        const std::int64_t now = unix_now();
        for (const CommitInfo& commit : repo.commits)
            state.commits.push_back({.commit = commit, .age = to_qstring(commit_age_text(commit.timestamp, now).value_or(""))});
    }
    return state;
}

RepoListState repo_list_state(const KeltoAppView& view, std::size_t shown) {
    RepoListState state{.busy = view.git_busy() != 0,
                        .dirty_count = dirty_repo_count(view.repos),
                        .repo_count = view.repos.size()};
    state.filter_on = repo_filter_on(view.repo_filter_dirty, state.dirty_count);
    for (std::size_t index : visible_repo_rows(view.repos, view.active_repo, view.repo_filter_dirty)) {
        const RepoStatus& repo = view.repos[index];
        state.rows.push_back({.index = index,
                              .path = repo.path,
                              .name = to_qstring(repo.name),
                              .branch_line = to_qstring(repo.branch + ahead_behind_mark(repo.ahead, repo.behind)),
                              .change_count = repo.staged.size() + repo.unstaged.size(),
                              .active = index == shown});
    }
    return state;
}

GitPanelState git_panel_state(const KeltoAppView& view) {
    GitPanelState state{.busy = view.git_busy() != 0};
    const auto shown = display_index(view.active_repo, view.repos.size());
    if (!shown) {
        state.empty_message = to_qstring(repo_empty_message(state.busy, view.repo_roots.size()));
        return state;
    }
    const RepoStatus& active = view.repos[*shown];
    state.empty = false;
    state.repos = repo_list_state(view, *shown);
    state.commit_box = commit_box_state(view, active);
    state.changes = change_lists_state(active);
    state.branches = branches_state(view, active);
    state.history = history_state(view, active);
    return state;
}

}  // namespace

void KeltoAppView::render_git_panel() {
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

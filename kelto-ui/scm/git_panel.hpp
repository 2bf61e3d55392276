#pragma once
// The source-control side panel: the empty state, or the repository section over the active
// repository's sections (commit box, change lists, branches and recent commits). Each section is
// its own widget, built once; `show_state` hands each the part of the state that
// `KeltoAppView::render_git_panel` makes from the view's fields on every frame, and each section's
// listeners act on the values it last drew.

#include "kelto-ui/scm/git_branches.hpp"
#include "kelto-ui/scm/git_change_lists.hpp"
#include "kelto-ui/scm/git_commit_box.hpp"
#include "kelto-ui/scm/git_history.hpp"
#include "kelto-ui/scm/git_repo_list.hpp"

#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace kelto {

class Button;
class KeltoAppView;

struct GitPanelState {
    bool busy = false;
    // Empty state: no repository inspected yet.
    bool empty = true;
    QString empty_message;

    RepoListState repos;
    // The active repository.
    CommitBoxState commit_box;
    ChangeListsState changes;
    BranchesState branches;
    HistoryState history;
};

class GitPanel : public QWidget {
public:
    GitPanel(KeltoAppView& view, QWidget* parent);

    void show_state(GitPanelState state);

    const GitRepoList& repo_list() const { return *repo_list_; }
    const GitCommitBox& commit_box() const { return *commit_box_; }
    ChangeList& staged_list() const { return changes_->staged_list(); }
    ChangeList& unstaged_list() const { return changes_->unstaged_list(); }

private:
    QWidget* build_empty_page(KeltoAppView& view);
    QWidget* build_main_page(KeltoAppView& view);

    QStackedWidget* pages_;
    QLabel* empty_message_;
    Button* empty_refresh_;
    GitRepoList* repo_list_;
    GitCommitBox* commit_box_;
    GitChangeLists* changes_;
    GitBranches* branches_;
    GitHistory* history_;
};

}  // namespace kelto

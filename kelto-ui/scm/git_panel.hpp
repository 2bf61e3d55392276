#pragma once
// The source-control side panel: the empty state, or the toolbar with the repository filter, the
// repository list and the active repository's section (commit box, change lists, branches and
// recent commits). The widgets are built once; `show_state` brings them in line with a state that
// `KeltoAppView::render_git_panel` makes from the view's fields on every frame. A click reaches
// the view through a weak reference and acts on the values of the state it was drawn with.

#include "kelto-git/status.hpp"
#include "kelto-ui/scm/change_list.hpp"
#include "kelto-ui/scm/scm_rules.hpp"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace kelto {

class Button;
class ElidedLabel;
class FilterChip;
class IconView;
class KeltoAppView;
class VerticalScroll;

struct RepoRowState {
    std::size_t index = 0;  // in the view's `repos`
    std::filesystem::path path;
    QString name;
    QString branch_line;
    std::size_t change_count = 0;  // no badge at 0
    bool active = false;
};

struct ChangeListState {
    QString title;
    std::vector<ChangeRowState> rows;
};

struct CommitRowState {
    CommitInfo commit;
    QString age;  // empty when the commit's time is unknown
};

struct GitPanelState {
    bool busy = false;
    // Empty state: no repository inspected yet.
    bool empty = true;
    QString empty_message;

    std::size_t dirty_count = 0;
    std::size_t repo_count = 0;
    bool filter_on = false;
    std::vector<RepoRowState> repo_rows;

    // The active repository.
    std::filesystem::path repo_path;
    QString repo_name;
    QString style_label;
    QString language_label;
    bool ai_generating = false;
    QString ai_status;
    std::optional<ChangeListState> staged;
    ChangeListState unstaged;
    QString branch;
    bool branches_expanded = false;
    std::vector<BranchInfo> branches;  // the chips: at most kMaxBranchChips
    RemoteButtonLook pull;
    RemoteButtonLook push;
    bool commits_expanded = false;
    std::size_t commit_count = 0;
    std::vector<CommitRowState> commits;  // drawn while expanded
};

inline constexpr std::size_t kMaxBranchChips = 12;

class GitPanel : public QWidget {
public:
    GitPanel(KeltoAppView& view, QWidget* parent);
    ~GitPanel() override;

    void show_state(GitPanelState state);
    const GitPanelState& state() const { return state_; }

    ChangeList& staged_list() const { return *staged_list_; }
    ChangeList& unstaged_list() const { return *unstaged_list_; }

private:
    struct Rows;
    QWidget* build_empty_page();
    QWidget* build_main_page();
    QWidget* build_toolbar(QWidget* parent);
    QWidget* build_commit_box(QWidget* parent);
    QWidget* build_change_lists(QWidget* parent);
    QWidget* build_change_section(bool staged, QWidget* parent);
    QWidget* build_branches(QWidget* parent);
    QWidget* build_commits(QWidget* parent);

    void show_repo_rows();
    void show_active_section();
    void show_change_section(bool staged);
    void show_branches();
    void show_commits();

    QPointer<KeltoAppView> view_;
    GitPanelState state_;
    std::unique_ptr<Rows> rows_;

    QStackedWidget* pages_;
    QLabel* empty_message_;
    Button* empty_refresh_;

    FilterChip* filter_dirty_;
    FilterChip* filter_all_;
    Button* refresh_all_;
    VerticalScroll* repo_list_;

    ElidedLabel* repo_name_;
    Button* ai_style_;
    Button* ai_lang_;
    ElidedLabel* ai_status_;
    Button* ai_gen_;
    Button* commit_btn_;
    Button* commit_push_btn_;

    QWidget* staged_section_;
    QLabel* staged_title_;
    Button* unstage_all_;
    QLabel* staged_clean_;
    ChangeList* staged_list_;
    QLabel* unstaged_title_;
    Button* stage_all_;
    QLabel* unstaged_clean_;
    ChangeList* unstaged_list_;

    ElidedLabel* branch_name_;
    IconView* branch_chevron_;
    Button* pull_;
    Button* push_;
    Button* fetch_;
    QWidget* branch_body_;
    QWidget* chip_box_;
    std::vector<Button*> chips_;

    QLabel* commits_title_;
    IconView* commits_chevron_;
    QWidget* commit_rows_box_;
    QVBoxLayout* commit_rows_layout_;
};

}  // namespace kelto

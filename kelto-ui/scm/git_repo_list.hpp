#pragma once
// The source-control panel's repository section: the filter ("Dirty (n)" / "All (n)") and the
// refresh button over the list of repositories. A row's click selects its repository and its
// right press opens the repository's menu, with the values the last render drew the row with.

#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace kelto {

class Button;
class FilterChip;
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

struct RepoListState {
    bool busy = false;
    std::size_t dirty_count = 0;
    std::size_t repo_count = 0;
    bool filter_on = false;
    std::vector<RepoRowState> rows;
};

class GitRepoList : public QWidget {
public:
    GitRepoList(KeltoAppView& view, QWidget* parent);
    ~GitRepoList() override;

    void show_state(RepoListState state);
    const RepoListState& drawn() const { return drawn_; }

private:
    struct RepoRow;
    QWidget* build_toolbar();
    void add_row();

    KeltoAppView& view_;
    RepoListState drawn_;
    FilterChip* filter_dirty_;
    FilterChip* filter_all_;
    Button* refresh_all_;
    VerticalScroll* list_;
    std::vector<RepoRow> rows_;
};

}  // namespace kelto

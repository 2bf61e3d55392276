#pragma once
// The source-control panel's history: "RECENT COMMITS (n)", a toggle that opens the list of the
// active repository's recent commits. A row opens its commit's diff and its button copies the
// hash, of the commit the last render drew on the row.

#include "kelto-git/status.hpp"
#include "kelto-kit/surface.hpp"

#include <QString>

#include <filesystem>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelto {

class IconView;
class KeltoAppView;

struct CommitRowState {
    CommitInfo commit;
    QString age;  // empty when the commit's time is unknown
};

struct HistoryState {
    std::filesystem::path repo_path;
    bool expanded = false;
    std::size_t commit_count = 0;
    std::vector<CommitRowState> commits;  // drawn while expanded
};

class GitHistory : public Surface {
public:
    GitHistory(KeltoAppView& view, QWidget* parent);
    ~GitHistory() override;

    void show_state(HistoryState state);

private:
    struct CommitRow;
    void add_row();

    KeltoAppView& view_;
    HistoryState drawn_;
    QLabel* title_;
    IconView* chevron_;
    QWidget* rows_box_;
    QVBoxLayout* rows_layout_;
    std::vector<CommitRow> rows_;
};

}  // namespace kelto

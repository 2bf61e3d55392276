#pragma once
// The source-control panel's change lists: the staged changes (shown while there are any) and
// the unstaged ones, each with its title and count, its "Unstage All" / "Stage All" button and
// "Clean" when empty. A row or a row's button acts on the entry the list last drew, in the
// repository the last render named.

#include "kelto-ui/scm/change_list.hpp"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QLabel;

namespace kelto {

class Button;
class KeltoAppView;

struct ChangeListState {
    QString title;
    std::vector<ChangeRowState> rows;
};

struct ChangeListsState {
    std::filesystem::path repo_path;
    std::optional<ChangeListState> staged;
    ChangeListState unstaged;
};

class GitChangeLists : public QWidget {
public:
    GitChangeLists(KeltoAppView& view, QWidget* parent);

    void show_state(ChangeListsState state);
    ChangeList& staged_list() const { return *staged_.list; }
    ChangeList& unstaged_list() const { return *unstaged_.list; }

private:
    struct Section {
        QWidget* box;
        QLabel* title;
        Button* all;
        QLabel* clean;
        ChangeList* list;
    };
    Section build_section(KeltoAppView& view, bool staged);
    static void show_section(const Section& section, const ChangeListState& list);

    std::filesystem::path repo_path_;
    Section staged_;
    Section unstaged_;
};

}  // namespace kelto

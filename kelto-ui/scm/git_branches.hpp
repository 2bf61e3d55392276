#pragma once
// The source-control panel's branch section: the current branch (a toggle that opens the section)
// with pull, push and fetch, and when open the chips of the local branches and the input that
// creates one. A chip checks out the branch the last render drew on it.

#include "kelto-git/status.hpp"
#include "kelto-kit/surface.hpp"
#include "kelto-ui/scm/scm_rules.hpp"

#include <QString>

#include <filesystem>
#include <vector>

namespace kelto {

class Button;
class ElidedLabel;
class IconView;
class KeltoAppView;

inline constexpr std::size_t kMaxBranchChips = 12;

struct BranchesState {
    bool busy = false;
    std::filesystem::path repo_path;
    QString branch;
    bool expanded = false;
    std::vector<BranchInfo> branches;  // the chips: at most kMaxBranchChips
    RemoteButtonLook pull;
    RemoteButtonLook push;
};

class GitBranches : public Surface {
public:
    GitBranches(KeltoAppView& view, QWidget* parent);

    void show_state(BranchesState state);

private:
    QWidget* build_body(KeltoAppView& view);

    BranchesState drawn_;
    ElidedLabel* branch_name_;
    IconView* chevron_;
    Button* pull_;
    Button* push_;
    Button* fetch_;
    QWidget* body_;
    std::vector<Button*> chips_;
};

}  // namespace kelto

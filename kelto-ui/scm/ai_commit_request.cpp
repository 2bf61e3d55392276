// The AI commit-message request of the source-control panel.

#include "kelto-ui/shell/view.hpp"

namespace kelto {

void KeltoAppView::generate_ai_commit() {
    if (ai_generating) return;
    if (active_repo >= repos.size()) {
        set_status_text("No active repository selected.", true);
        return;
    }
    // Left out until the commit-message engine lands: collect_commit_diff, then the streamed request.
}

}  // namespace kelto

// The AI commit-message request of the source-control panel.

#include "kelto-ai/engine.hpp"
#include "kelto-git/commit_diff.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-ui/shell/view.hpp"

#include <fmt/format.h>

namespace kelto {

void KeltoAppView::generate_ai_commit() {
    if (ai_generating) return;
    // With an empty repository list even index 0 fails this test, so the access to repos below
    // stays in range.
    if (active_repo >= repos.size()) {
        set_status_text("No active repository selected.", true);
        return;
    }
    auto context = collect_commit_diff(repos[active_repo].path);
    if (!context) {
        set_status(fmt::format("Cannot inspect diff: {}", context.error().outermost()), true);
        return;
    }
    // Set only once the diff is in hand, so a failed inspection leaves the typed message and the
    // panel's state as they were. From here further calls return at the top until
    // apply_ai_commit_stream handles Done or Failed and clears the flag.
    ai_generating = true;
    ai_status = "Preparing diff...";
    commit_input->set_value({});  // the answer replaces whatever had been typed
    auto [events, receiver] = make_channel<AiEvent>();
    CommitRequest request{.hardware = hardware,
                          .diff = std::move(context->diff),
                          .untracked_files = std::move(context->untracked_files),
                          .ollama_url = settings.ollama_url,
                          .model = settings.ai_model,
                          .keep_alive_secs = settings.keep_alive_secs,
                          .language = commit_language,
                          .style = commit_style,
                          .backend = settings.backend_mode,
                          .events = events,
                          .sidecar = sidecar,
                          .config = services_.ai};
    // The closure gives its request away to the job, which is why the lambda is mutable. The
    // sender can be moved in here because request.events was filled with a copy.
    runtime.spawn([request = std::move(request), job_events = std::move(events)](const TaskContext& ctx) mutable {
        ai_commit_job(std::move(request), job_events, ctx);
    });
    spawn_ai_commit_receiver(std::move(receiver));
    notify();
}

}  // namespace kelto

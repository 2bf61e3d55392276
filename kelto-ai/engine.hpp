#pragma once
// The one entry of the AI commit-message engine: a repository's pending changes in, a commit
// message out, with progress and every streamed piece sent to the UI on the way.

#include "kelto-ai/commit_request.hpp"
#include "kelto-platform/error.hpp"
#include "kelto-platform/runtime.hpp"

#include <cstddef>
#include <string>

namespace kelto {

inline constexpr std::size_t kPromptDiffBudget = 10000;

// The diff the prompt is made from: the request's, or the list of untracked paths when the diff
// is blank.
std::string diff_for_prompt(const CommitRequest& request);

// Prepares the prompt, picks the model server by the backend mode, streams the answer and sends
// the cleaned message as Done before returning it. An answer that cleans to nothing is an error.
// Never sends Failed: the job that runs it does.
Result<std::string> generate_commit_message(CommitRequest request, const TaskContext& ctx);

// The generation job: runs the engine and sends Failed with the error's outermost text when it
// fails; then drops the request (and with it its holder of the managed server's handle).
void ai_commit_job(CommitRequest request, const AiEventSender& job_events, const TaskContext& ctx);

}  // namespace kelto

/*
 * Turns a commit request into a commit message through one of several model servers.
 * generate_commit_message picks the diff text, shrinks it, builds the prompt and hands it to the
 * path for the backend mode; that path returns the raw answer, which is then cleaned and checked.
 * Errors travel back as results, and ai_commit_job turns them into a Failed event.
 */
#include "kelto-ai/engine.hpp"

#include "kelto-ai/diff_prep.hpp"
#include "kelto-ai/managed_server.hpp"
#include "kelto-ai/ollama.hpp"
#include "kelto-ai/openai_chat.hpp"
#include "kelto-ai/prompt.hpp"
#include "kelto-platform/text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace kelto {

// With a blank diff and the untracked files "a.txt" and "b.txt" this gives "New untracked
// files:\na.txt\nb.txt". When there are no untracked files either, the blank diff goes back and
// generate_commit_message refuses it.
std::string diff_for_prompt(const CommitRequest& request) {
    if (text::trim(request.diff).empty() && !request.untracked_files.empty())
        return fmt::format("New untracked files:\n{}", fmt::join(request.untracked_files, "\n"));
    return request.diff;
}

namespace {

Result<std::string> chat_with_ollama(const CommitRequest& request, const CommitPrompt& prompt, std::string model,
                                     const TaskContext& ctx) {
    const OllamaChat chat{.base_url = request.ollama_url,
                          .model = std::move(model),
                          .keep_alive_secs = request.keep_alive_secs,
                          .system = prompt.system,
                          .user = prompt.user};
    return stream_ollama_chat(chat, request.events, request.config.timings, ctx.stop_token());
}

// Tries a running Ollama, then one it starts itself, then the managed server. The managed server
// is the fallback only while the model list cannot be had; once the list is there, a failed chat
// is returned as the error.
Result<std::string> auto_chain(const CommitRequest& request, const CommitPrompt& prompt, const TaskContext& ctx) {
    const auto& config = request.config;
    auto models = list_ollama_models(request.ollama_url, config.timings, ctx.stop_token());
    if (!models) {
        if (!find_ollama_exe(config.places)) return generate_via_managed_server(request, prompt, ctx);
        send_status(request.events, "Starting local Ollama...");
        models = ensure_ollama_running(request.ollama_url, config, ctx);
        if (!models) return generate_via_managed_server(request, prompt, ctx);
    }
    std::string model = request.model;
    // The requested model stays when it is listed or when the list is empty. Otherwise the first
    // listed model stands in: a request for "a" against the list "b", "c" runs "b".
    if (!models->empty() && std::find(models->begin(), models->end(), request.model) == models->end()) model = models->front();
    send_status(request.events, fmt::format("Ollama \u00B7 {} \u00B7 {}", hardware_label(request.hardware), model));
    return chat_with_ollama(request, prompt, std::move(model), ctx);
}

// Unlike auto_chain this has no fallback: if Ollama cannot be started, that error is the result,
// and the requested model is used without checking it against the list.
Result<std::string> ollama_path(const CommitRequest& request, const CommitPrompt& prompt, const TaskContext& ctx) {
    if (!list_ollama_models(request.ollama_url, request.config.timings, ctx.stop_token())) {
        send_status(request.events, "Starting local Ollama...");
        KELTO_TRY(ensure_ollama_running(request.ollama_url, request.config, ctx));
    }
    send_status(request.events,
                fmt::format("Streaming via Ollama ({}) \u00B7 {}", request.model, hardware_label(request.hardware)));
    return chat_with_ollama(request, prompt, request.model, ctx);
}

}  // namespace

Result<std::string> generate_commit_message(CommitRequest request, const TaskContext& ctx) {
    const std::string diff = diff_for_prompt(request);
    if (text::trim(diff).empty()) return fail("No staged or working-tree changes found to summarize.");
    const PreparedDiff prepared = prepare_diff_for_prompt(diff, kPromptDiffBudget);
    const CommitPrompt prompt = build_commit_prompt(prepared, request.style, request.language);

    // This error remains when the backend holds a value that no case matches.
    Result<std::string> raw = fail("unknown backend");
    switch (request.backend) {
        case BackendMode::Auto: raw = auto_chain(request, prompt, ctx); break;
        case BackendMode::Ollama: raw = ollama_path(request, prompt, ctx); break;
        case BackendMode::ManagedSidecar: raw = generate_via_managed_server(request, prompt, ctx); break;
        case BackendMode::OpenAiCompatible:
            send_status(request.events, fmt::format("Streaming via Local API ({})", request.model));
            raw = stream_openai_chat({.base_url = request.ollama_url, .model = request.model, .system = prompt.system, .user = prompt.user},
                                     request.events, request.config.timings, ctx.stop_token());
            break;
    }
    if (!raw) return fail(std::move(raw).error());
    std::string message = clean_commit_message(*raw);
    // An empty message would wipe the commit box while looking like a success.
    if (message.empty()) return fail("The model returned an empty commit message");
    // Sent only for a non-empty message, just before the function succeeds.
    send_ai_event(request.events, AiEvent::done(message));
    return message;
}

void ai_commit_job(CommitRequest request, const AiEventSender& job_events, const TaskContext& ctx) {
    auto result = generate_commit_message(std::move(request), ctx);
    // The request has been moved from by now, so the failure goes out through the separate
    // job_events.
    if (!result) send_ai_event(job_events, AiEvent::failed(result.error().outermost()));
}

}  // namespace kelto

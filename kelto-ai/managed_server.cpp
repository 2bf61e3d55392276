/*
 * Runs a local llama.cpp server process and gets generated text from it over loopback HTTP. A
 * request first makes sure that the runtime and the model file exist, then takes a lease on a
 * server, streams the chat and finally starts the watchdog. The process lives in the slot of the
 * SidecarHandle, which requests share: a recorded server with the same model is reused, another is
 * killed and replaced. A new process is recorded before it is probed, so a failed start still
 * leaves it where stop_sidecar can find it.
 */
#include "kelto-ai/managed_server.hpp"

#include "kelto-ai/catalog.hpp"
#include "kelto-ai/http.hpp"
#include "kelto-ai/model_download.hpp"
#include "kelto-ai/openai_chat.hpp"
#include "kelto-ai/runtime_download.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/process.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

namespace kelto {
namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// The thread count is forced into 1 to 16: 0 becomes 1, 8 stays 8 and 40 becomes 16. The host is
// fixed to loopback, the address that the health probe and the chat use as well.
std::vector<std::string> managed_server_args(const fs::path& model, std::uint16_t port, bool use_gpu, unsigned threads) {
    const unsigned effective = std::min(threads == 0 ? 1u : threads, 16u);
    return {"-m", model.string(), "--host", "127.0.0.1", "--port", std::to_string(port),
            "-ngl", use_gpu ? "99" : "0", "-t", std::to_string(effective), "-c", "4096"};
}

Result<SidecarLease> start_managed_server(const fs::path& server, const fs::path& model, bool use_gpu, unsigned threads,
                                          const SidecarHandle& handle, const AiTimings& timings, const TaskContext& ctx) {
    // When no free port can be picked, the fixed fallback port is tried.
    const std::uint16_t port = pick_free_port().value_or(kFallbackServerPort);
    ProcessSpec spec{.program = server.string(), .args = managed_server_args(model, port, use_gpu, threads), .capture_output = false};
#ifndef _WIN32
    // The server's shared libraries lie beside it.
    std::string library_path = server.parent_path().string();
    // The server's own folder comes first, so its libraries win over inherited ones. An empty
    // inherited value is skipped, since the loader reads an empty entry as the current folder.
    if (const char* inherited = std::getenv("LD_LIBRARY_PATH"); inherited && *inherited) library_path += std::string(":") + inherited;
    spec.extra_env.emplace_back("LD_LIBRARY_PATH", library_path);
#endif
    auto child = start_process(spec);
    if (!child) return fail(std::move(child).error().context(fmt::format("failed to launch {}", path_display(server))));

    // Recorded before the first probe, so that each failure below leaves the child reachable
    // through the handle. The use count starts at 1 for the lease made next.
    const std::uint64_t serial =
        handle.record(SidecarProcess{.child = std::move(*child), .model_path = model, .last_used = Clock::now(), .port = port, .in_use = 1});
    SidecarLease lease(handle, serial, port);

    // The time-out bounds a single probe, not the whole wait. Proxies are ignored because the
    // address is this machine's loopback.
    auto client = KELTO_TRY(HttpClient::create({.total_timeout = timings.probe_timeout, .ignore_proxies = true}));
    const HttpRequest probe{.url = fmt::format("http://127.0.0.1:{}/health", port)};
    // A refused connection, a time-out and a status outside 2xx all count as not ready yet. The
    // pause also follows the last attempt, and a cancelled pause ends the wait at once.
    for (int attempt = 0; attempt < timings.probe_attempts; ++attempt) {
        if (const auto answer = client.fetch(probe, ctx.stop_token()); answer && answer->head.success()) return lease;
        if (!ctx.sleep_for(timings.probe_pause)) return fail("the managed server start was cancelled");
    }
    return fail(fmt::format("managed llama-server did not become ready on port {}", port));
}

// Decides inside with_slot whether the recorded server can be kept, and carries the decision out
// through the local variables. The start itself comes after with_slot has returned, because it
// goes back to the handle to record the new process.
Result<SidecarLease> ensure_managed_server(const SidecarHandle& handle, const fs::path& server, const fs::path& model,
                                           bool use_gpu, unsigned threads, const AiTimings& timings, const TaskContext& ctx) {
    std::optional<Error> query_error;
    std::uint64_t reused_serial = 0;
    std::uint16_t reused_port = 0;
    handle.with_slot([&](std::optional<SidecarProcess>& slot) {
        if (!slot) return;
        // When the state of the process cannot be read, the slot is left as it is and the error is
        // returned, rather than starting a second server beside it.
        const auto exited = slot->child.has_exited();
        if (!exited) {
            query_error = exited.error();
            return;
        }
        if (!*exited && path_equal(slot->model_path, model)) {
            // The count is raised while the slot is still held by the callback, before the lease
            // object is built from the copied serial and port.
            slot->last_used = Clock::now();
            ++slot->in_use;
            reused_serial = slot->serial;
            reused_port = slot->port;
            return;
        }
        // Exited, or serving another model file: ended and cleared before a new start.
        (void)slot->child.kill();
        (void)slot->child.wait();
        slot.reset();
    });
    if (query_error) return fail(std::move(*query_error));
    // Serial 0 stands for no reuse, so a recorded server must not have that serial.
    if (reused_serial != 0) return SidecarLease(handle, reused_serial, reused_port);

    auto started = start_managed_server(server, model, use_gpu, threads, handle, timings, ctx);
    // A failed GPU start leaves its process in the slot, so it is stopped before the second start
    // records another one. The retry passes "-ngl" "0"; a start that was already without GPU is
    // not repeated.
    if (started || !use_gpu) return started;
    (void)stop_sidecar(handle);
    return start_managed_server(server, model, false, threads, handle, timings, ctx);
}

// Each step needs the one before: the runtime gives the server's path, the model file must be on
// disk before the server is started with it, and the chat needs the lease's port.
Result<std::string> generate_via_managed_server(const CommitRequest& request, const CommitPrompt& prompt, const TaskContext& ctx) {
    const auto& config = request.config;
    const fs::path server = KELTO_TRY(ensure_llama_runtime(request.events, config, ctx));
    const CatalogModel& model = find_catalog_model(request.model);
    const fs::path model_path = models_dir(config.places) / fs::path(std::string(model.file));
    if (!model_file_present(model_path)) {
        send_status(request.events, fmt::format("Downloading AI model (one-time, {} MB)...", model.size_mb));
        unsigned last_percent = 999;
        const DownloadProgress progress = [&](std::uint64_t downloaded, std::uint64_t total) {
            report_download_progress(last_percent, request.events, model, downloaded, total);
        };
        // The returned path is not needed: the download builds it from the same folder and file
        // name as model_path.
        KELTO_TRY(download_model_file(model, progress, config, ctx.stop_token()));
    }
    const bool use_gpu = request.hardware.gpu_name.has_value();
    send_status(request.events, fmt::format("Starting {} runtime ({})...", use_gpu ? "Vulkan GPU" : "CPU", model.id));
    // Declared outside the block so that the lease ends with the block, before the watchdog is
    // started, while the text lives on.
    std::string answer;
    {
        const SidecarLease lease = KELTO_TRY(ensure_managed_server(request.sidecar, server, model_path, use_gpu,
                                                                   request.hardware.cpu_threads, config.timings, ctx));
        send_status(request.events, fmt::format("Generating via {} ({})...", use_gpu ? "GPU" : "CPU", model.id));
        const OpenAiChat chat{.base_url = fmt::format("http://127.0.0.1:{}", lease.port()),
                              .model = std::string(model.id),
                              .system = prompt.system,
                              .user = prompt.user};
        answer = KELTO_TRY(stream_openai_chat(chat, request.events, config.timings, ctx.stop_token()));
    }
    spawn_sidecar_watchdog(request.sidecar, request.keep_alive_secs, config.timings, ctx);
    return answer;
}

}  // namespace kelto

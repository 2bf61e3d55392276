#pragma once
// The managed llama.cpp server: its start on a free loopback port with readiness probes, its
// reuse, and the generation path through it.

#include "kelto-ai/commit_request.hpp"
#include "kelto-ai/prompt.hpp"
#include "kelto-ai/sidecar.hpp"
#include "kelto-platform/error.hpp"
#include "kelto-platform/runtime.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelto {

inline constexpr std::uint16_t kFallbackServerPort = 11439;

// The server's arguments: "-m" model "--host" "127.0.0.1" "--port" port "-ngl" 99|0 "-t" threads
// (1 to 16) "-c" "4096".
std::vector<std::string> managed_server_args(const std::filesystem::path& model, std::uint16_t port, bool use_gpu,
                                             unsigned threads);

// Starts the server, records it in the handle at once (marked in use by the returned lease) and
// waits until GET "/health" answers 2xx. On failure the process stays recorded.
Result<SidecarLease> start_managed_server(const std::filesystem::path& server, const std::filesystem::path& model,
                                          bool use_gpu, unsigned threads, const SidecarHandle& handle,
                                          const AiTimings& timings, const TaskContext& ctx);

// A ready server for the model: the recorded one when it still runs with that model file, else a
// new one (GPU first, one retry on the processor).
Result<SidecarLease> ensure_managed_server(const SidecarHandle& handle, const std::filesystem::path& server,
                                           const std::filesystem::path& model, bool use_gpu, unsigned threads,
                                           const AiTimings& timings, const TaskContext& ctx);

// The raw answer of the managed server for the two prompt texts.
Result<std::string> generate_via_managed_server(const CommitRequest& request, const CommitPrompt& prompt,
                                                const TaskContext& ctx);

}  // namespace kelto

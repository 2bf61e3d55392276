#pragma once
// Provisioning of the managed server: the llama.cpp build for this platform is looked up in the
// project's release list, downloaded with progress, checked against its published digest and
// unpacked into the runtime folder.

#include "kelto-ai/ai_event.hpp"
#include "kelto-ai/config.hpp"
#include "kelto-platform/error.hpp"
#include "kelto-platform/runtime.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct GitHubAsset {
    std::string name;
    std::string browser_download_url;
    std::optional<std::string> digest;  // "sha256:<hex>" when the release lists one
};

struct GitHubRelease {
    std::vector<GitHubAsset> assets;
};

Result<std::vector<GitHubRelease>> parse_github_releases(std::string_view body);

// The release list's path and query on the REST API host.
inline constexpr std::string_view kReleaseListPath = "/repos/ggml-org/llama.cpp/releases?per_page=10";

// Exact asset names, letter case ignored: "llama-b<build>-bin-<os>-vulkan-x64.zip" and the CPU
// build ("llama-b<build>-bin-win-cpu-x64.zip" on Windows, "llama-b<build>-bin-ubuntu-x64.zip" on
// Linux).
bool is_vulkan_asset_name(std::string_view name);
bool is_cpu_asset_name(std::string_view name);
const GitHubAsset* find_vulkan_asset(const std::vector<GitHubAsset>& assets);
const GitHubAsset* find_cpu_asset(const std::vector<GitHubAsset>& assets);

// The server found by `find_llama_server`, or one provisioned now.
Result<std::filesystem::path> ensure_llama_runtime(const AiEventSender& events, const AiEngineConfig& config,
                                                   const TaskContext& ctx);

}  // namespace kelto

#pragma once
// What the AI engine needs to know of the world around it: the addresses of the services it
// talks to, every duration it waits, and where its files and programs are on this machine.
// Each is a parameter so that tests point the engine at fake servers and short clocks; the
// defaults are the real services and the product's own waits.

#include "kelto-ai/hardware.hpp"
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct AiEndpoints {
    // The code-hosting service's REST API, which lists the llama.cpp releases.
    std::string release_api = "https://api.github.com";
    // The model hub that serves the catalog's GGUF files (its paths are the catalog's).
    std::string model_hub = "https://huggingface.co";
};

struct AiTimings {
    using ms = std::chrono::milliseconds;
    ms probe_timeout = std::chrono::seconds(1);
    int probe_attempts = 40;
    ms probe_pause = ms(250);
    ms list_timeout = std::chrono::seconds(2);
    ms unload_timeout = std::chrono::seconds(5);
    ms chat_timeout = std::chrono::seconds(120);
    ms runtime_download_timeout = std::chrono::seconds(300);
    // A model download that moves fewer bytes than this per second for this long has stalled.
    std::chrono::seconds model_stall_time = std::chrono::seconds(60);
    std::uint64_t model_stall_bytes_per_second = 1;
    ms ollama_ready_pause = ms(500);
    int ollama_ready_attempts = 20;
    // One second of `keep_alive_secs`, and the watchdog's shortest sleep in those seconds.
    ms keep_alive_second = std::chrono::seconds(1);
    std::uint64_t watchdog_min_seconds = 5;
    // The GPU query of the hardware probe, once this long without an answer, counts as no GPU.
    ms gpu_query_limit = kGpuQueryLimit;
};

struct AiPlaces {
    // The user's local application-data folder (the AI data folder lies under it); none when it
    // cannot be found.
    std::optional<std::filesystem::path> local_app_data;
    // The folder of the running program's executable; none when it cannot be found.
    std::optional<std::filesystem::path> exe_dir;
    // The program search path, as the "PATH" variable holds it.
    std::string search_path;

    static AiPlaces from_system();
};

struct AiEngineConfig {
    AiEndpoints endpoints;
    AiTimings timings;
    AiPlaces places = AiPlaces::from_system();
};

// "Kelto" in the local application-data folder, else "Kelto" in the current folder.
std::filesystem::path ai_data_dir(const AiPlaces& places);
std::filesystem::path models_dir(const AiPlaces& places);
std::filesystem::path runtime_dir(const AiPlaces& places);

// The managed server's file name on this platform ("llama-server.exe" on Windows).
std::string_view llama_server_file_name();

// The first existing regular file of: <exe dir>/runtime/<server>, <exe dir>/<server>,
// <runtime dir>/<server>.
std::optional<std::filesystem::path> find_llama_server(const AiPlaces& places);

// A TCP port on 127.0.0.1 that was free a moment ago; none when the system gives none.
std::optional<std::uint16_t> pick_free_port();

// True when the path names an existing regular file (links followed); errors count as absent.
bool is_existing_file(const std::filesystem::path& path);

}  // namespace kelto

#pragma once
// The one-time probe of the machine that the commit-message engine sizes its work by.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace kelto {

struct HardwareInfo {
    unsigned cpu_threads = 0;              // never 0
    std::string cpu_name;                  // never empty
    std::optional<std::string> gpu_name;   // first NVIDIA GPU, when there is one
    std::optional<std::uint64_t> gpu_vram_mb;
};

// How long the GPU query may go without an answer before it counts as "no GPU found".
inline constexpr std::chrono::milliseconds kGpuQueryLimit{3000};

// The processor facts alone, without the GPU query: quick enough for the UI thread.
HardwareInfo detect_processor();

// detect_processor and the GPU query. Blocks while the query runs, at most about
// `gpu_query_limit` (it answers in one go) or until a stop request; a query ended so finds no
// GPU. Never fails, every unknown becomes a fallback value.
HardwareInfo detect_hardware(std::stop_token stop = {}, std::chrono::milliseconds gpu_query_limit = kGpuQueryLimit);

// A short text for status lines: "RTX 3060 (12.0 GB)" or "CPU (8 threads)".
std::string hardware_label(const HardwareInfo& info);

// The first "model name" of a /proc/cpuinfo text, trimmed; "x86_64 CPU" when there is none.
std::string cpu_name_from_cpuinfo(std::string_view cpuinfo);

struct GpuFacts {
    std::string name;
    std::optional<std::uint64_t> vram_mb;
};

// Reads the first line of the GPU query's output ("name, memory"); nothing when it names no GPU.
std::optional<GpuFacts> parse_gpu_query_output(std::string_view output);

}  // namespace kelto

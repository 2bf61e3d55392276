#pragma once
// The one-time probe of the machine that the commit-message engine sizes its work by.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelto {

struct HardwareInfo {
    unsigned cpu_threads = 0;              // never 0
    std::string cpu_name;                  // never empty
    std::optional<std::string> gpu_name;   // first NVIDIA GPU, when there is one
    std::optional<std::uint64_t> gpu_vram_mb;
};

// Blocks while the GPU query runs; never fails, every unknown becomes a fallback value.
HardwareInfo detect_hardware();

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

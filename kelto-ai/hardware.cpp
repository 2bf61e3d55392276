/*
 * Collects the processor's name and thread count and, if nvidia-smi answers, the first GPU's name
 * and memory. detect_processor reads only local facts; detect_hardware adds the GPU query, which
 * starts a program and may wait. Fetching and parsing are kept apart, so the two parsers work on
 * plain text. An unknown ends as a fallback name, a default thread count or an empty optional
 * instead of an error.
 */
#include "kelto-ai/hardware.hpp"

#include "kelto-platform/text.hpp"

#include "kelto-platform/process.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <fstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelto {
namespace {

constexpr std::string_view kFallbackCpuName = "x86_64 CPU";

void erase_all(std::string& text, std::string_view what) {
    // The search resumes at the same position because the text behind the match has moved up to
    // it. The searched text must not be empty, or the loop would not end.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

#ifdef _WIN32
std::string read_cpu_name() {
    char buffer[256] = {};
    DWORD size = sizeof(buffer);
    // Only a string value is accepted. A missing value, or one too long for the buffer, makes the
    // call fail and leads to the fallback name.
    if (RegGetValueA(HKEY_LOCAL_MACHINE, R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)", "ProcessorNameString",
                     RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::string(kFallbackCpuName);
    const auto name = text::trim(buffer);
    return name.empty() ? std::string(kFallbackCpuName) : std::string(name);
}
#else
std::string read_cpu_name() {
    // The first processor's block names the model. The kernel writes the file as it is read, a
    // block per processor, so the rest is never made (on the UI thread, before the first frame).
    std::ifstream in("/proc/cpuinfo", std::ios::binary);
    std::string block;
    // Stops at the blank line after the first block. If the file cannot be opened the block stays
    // empty, and the parser returns the fallback name.
    for (std::string line; std::getline(in, line) && !line.empty();) block += line + '\n';
    return cpu_name_from_cpuinfo(block);
}
#endif

std::optional<GpuFacts> query_gpu(std::stop_token stop, std::chrono::milliseconds limit) {
    const auto output = run_process({.program = "nvidia-smi",
                                     .args = {"--query-gpu=name,memory.total", "--format=csv,noheader,nounits"},
                                     .control = {.stop = std::move(stop), .stall_limit = limit}});
    if (!output || !output->succeeded()) return std::nullopt;
    return parse_gpu_query_output(output->out);
}

}  // namespace

std::string cpu_name_from_cpuinfo(std::string_view cpuinfo) {
    std::size_t start = 0;
    while (start < cpuinfo.size()) {
        auto end = cpuinfo.find('\n', start);
        if (end == std::string_view::npos) end = cpuinfo.size();
        const auto line = cpuinfo.substr(start, end - start);
        start = end + 1;
        const auto colon = line.find(':');
        // The key is trimmed because the kernel pads it with a tab before the colon. Splitting at
        // the first colon leaves later ones in the name.
        if (colon == std::string_view::npos || text::trim(line.substr(0, colon)) != "model name") continue;
        const auto name = text::trim(line.substr(colon + 1));
        if (!name.empty()) return to_valid_utf8(name);
        break;
    }
    return std::string(kFallbackCpuName);
}

std::optional<GpuFacts> parse_gpu_query_output(std::string_view output) {
    const std::string text = to_valid_utf8(output);
    std::string_view line = text;
    if (const auto newline = line.find('\n'); newline != std::string_view::npos) line = line.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim(line);
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // "NVIDIA GeForce RTX 3060, 12288" gives that name and 12288. If the memory yields no number,
    // vram_mb stays empty and hardware_label then describes the CPU.
    return GpuFacts{std::string(text::trim(line.substr(0, comma))), text::parse_unsigned(text::trim(line.substr(comma + 1)))};
}

HardwareInfo detect_processor() {
    HardwareInfo info;
    info.cpu_name = read_cpu_name();
    info.cpu_threads = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown.
    if (info.cpu_threads == 0) info.cpu_threads = 4;
    return info;
}

HardwareInfo detect_hardware(std::stop_token stop, std::chrono::milliseconds gpu_query_limit) {
    HardwareInfo info = detect_processor();
    if (auto gpu = query_gpu(std::move(stop), gpu_query_limit)) {
        info.gpu_name = std::move(gpu->name);
        info.gpu_vram_mb = gpu->vram_mb;
    }
    return info;
}

std::string hardware_label(const HardwareInfo& info) {
    if (!info.gpu_name || !info.gpu_vram_mb) return fmt::format("CPU ({} threads)", info.cpu_threads);
    std::string name = *info.gpu_name;
    erase_all(name, "NVIDIA GeForce ");
    erase_all(name, "AMD Radeon ");
    // The memory is in MiB, so 12288 prints as 12.0.
    return fmt::format("{} ({:.1f} GB)", name, static_cast<double>(*info.gpu_vram_mb) / 1024.0);
}

}  // namespace kelto

#include "kelto-ai/hardware.hpp"

#include "kelto-platform/process.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelto {
namespace {

constexpr std::string_view kFallbackCpuName = "x86_64 CPU";

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void erase_all(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

#ifdef _WIN32
std::string read_cpu_name() {
    char buffer[256] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueA(HKEY_LOCAL_MACHINE, R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)", "ProcessorNameString",
                     RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::string(kFallbackCpuName);
    const auto name = trim(buffer);
    return name.empty() ? std::string(kFallbackCpuName) : std::string(name);
}
#else
std::string read_cpu_name() {
    std::ifstream in("/proc/cpuinfo", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return cpu_name_from_cpuinfo(text);
}
#endif

std::optional<GpuFacts> query_gpu() {
    const auto output = run_process({.program = "nvidia-smi",
                                     .args = {"--query-gpu=name,memory.total", "--format=csv,noheader,nounits"}});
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
        if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "model name") continue;
        const auto name = trim(line.substr(colon + 1));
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
    line = trim(line);
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    return GpuFacts{std::string(trim(line.substr(0, comma))), parse_unsigned(trim(line.substr(comma + 1)))};
}

HardwareInfo detect_hardware() {
    HardwareInfo info;
    info.cpu_name = read_cpu_name();
    info.cpu_threads = std::thread::hardware_concurrency();
    if (info.cpu_threads == 0) info.cpu_threads = 4;
    if (auto gpu = query_gpu()) {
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
    return fmt::format("{} ({:.1f} GB)", name, static_cast<double>(*info.gpu_vram_mb) / 1024.0);
}

}  // namespace kelto

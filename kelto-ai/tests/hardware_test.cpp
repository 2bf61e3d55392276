/*
 * Checks the parsing of GPU tool output and cpuinfo text on fixed strings, then runs the whole
 * hardware probe on the machine itself. Where scripts can run, the probe is repeated with a shell
 * script first on PATH, so its GPU answer is known. The label tests fill HardwareInfo by hand and
 * need no probe. The script test changes the environment of the whole process and has to put PATH
 * back before later tests run.
 */
#include "kelto-ai/hardware.hpp"

#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kelto {
namespace {

TEST(GpuQuery, ReadsOnlyTheFirstLine) {
    struct Case {
        std::string_view output;
        std::optional<std::string> name;
        std::optional<std::uint64_t> vram;
    };
    // Spaces and line ends around both fields are trimmed, and a leading plus is accepted. A size
    // that is missing, negative, not a number or too large for 64 bits leaves only vram empty; the
    // name is still reported.
    const Case cases[] = {
        {"NVIDIA GeForce RTX 3060, 12288\r\n", "NVIDIA GeForce RTX 3060", 12288},
        {"  RTX A, 100 \nRTX B, 200\n", "RTX A", 100},
        {"Tesla T4, +15360", "Tesla T4", 15360},
        {"Tesla T4, [N/A]", "Tesla T4", std::nullopt},
        {"Tesla T4, ", "Tesla T4", std::nullopt},
        {"Tesla T4, 99999999999999999999999", "Tesla T4", std::nullopt},
        {"Tesla T4, -5", "Tesla T4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const auto gpu = parse_gpu_query_output(c.output);
        ASSERT_TRUE(gpu);
        EXPECT_EQ(gpu->name, c.name);
        EXPECT_EQ(gpu->vram_mb, c.vram);
    }
    // The last case shows that an empty first line is not skipped, although the second line would
    // parse.
    for (std::string_view none : {"", "\n", "no comma here", "\nRTX, 100"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(parse_gpu_query_output(none));
    }
}

TEST(CpuName, TakesTheFirstModelName) {
    EXPECT_EQ(cpu_name_from_cpuinfo("processor\t: 0\nmodel name\t:  AMD EPYC 7B13  \nmodel name\t: other\n"),
              "AMD EPYC 7B13");
    EXPECT_EQ(cpu_name_from_cpuinfo("processor\t: 0\n"), "x86_64 CPU");
    EXPECT_EQ(cpu_name_from_cpuinfo("model name\t:   \n"), "x86_64 CPU");
}

TEST(Hardware, ProbeIsComplete) {
    const auto info = detect_hardware();
    EXPECT_GT(info.cpu_threads, 0u);
    EXPECT_FALSE(info.cpu_name.empty());
}

#ifndef _WIN32
// A stand-in GPU tool first on PATH: its first line is the one recorded, a failing run means no GPU.
TEST(Hardware, ProbeReadsTheGpuTool) {
    const testing::TempDir dir;
    const auto tool = dir.write("nvidia-smi", "#!/bin/sh\n[ -n \"$KELTO_TEST_GPU_FAIL\" ] && exit 3\n"
                                              "[ -n \"$KELTO_TEST_GPU_HANG\" ] && exec sleep 600\n"
                                              "echo 'NVIDIA GeForce RTX 4090, 24564'\necho 'Other, 1'\n");
    // The script needs the execute permission to be run as a program found on PATH.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);

    const auto info = detect_hardware();
    EXPECT_EQ(info.gpu_name, "NVIDIA GeForce RTX 4090");
    EXPECT_EQ(info.gpu_vram_mb, 24564u);
    // 24564 / 1024 is 23.99, shown with one decimal as 24.0.
    EXPECT_EQ(hardware_label(info), "RTX 4090 (24.0 GB)");

    setenv("KELTO_TEST_GPU_FAIL", "1", 1);
    const auto failed = detect_hardware();
    EXPECT_FALSE(failed.gpu_name);
    EXPECT_FALSE(failed.gpu_vram_mb);
    unsetenv("KELTO_TEST_GPU_FAIL");

    // A tool that hangs is ended after the limit, as no GPU found.
    setenv("KELTO_TEST_GPU_HANG", "1", 1);
    // The short limit keeps the test quick. The script uses exec, so sleep takes over the shell's
    // process and ending that one process leaves nothing running.
    const auto hung = detect_hardware({}, std::chrono::milliseconds(200));
    EXPECT_FALSE(hung.gpu_name);
    EXPECT_FALSE(hung.cpu_name.empty());
    unsetenv("KELTO_TEST_GPU_HANG");
    setenv("PATH", old_path.c_str(), 1);
}
#endif

TEST(Hardware, Label) {
    HardwareInfo cpu_only{8, "cpu", std::nullopt, std::nullopt};
    EXPECT_EQ(hardware_label(cpu_only), "CPU (8 threads)");
    // A name without a memory size is not enough for a GPU label, so the label falls back to the
    // processor.
    HardwareInfo no_vram{8, "cpu", "RTX", std::nullopt};
    EXPECT_EQ(hardware_label(no_vram), "CPU (8 threads)");
    HardwareInfo geforce{8, "cpu", "NVIDIA GeForce RTX 3060", 12288};
    EXPECT_EQ(hardware_label(geforce), "RTX 3060 (12.0 GB)");
    // 6141 / 1024 is 5.997, which rounds to 6.0.
    HardwareInfo radeon{8, "cpu", "AMD Radeon Pro", 6141};
    EXPECT_EQ(hardware_label(radeon), "Pro (6.0 GB)");
}

}  // namespace
}  // namespace kelto

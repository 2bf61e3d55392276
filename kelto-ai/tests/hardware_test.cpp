#include "kelto-ai/hardware.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

TEST(GpuQuery, ReadsOnlyTheFirstLine) {
    struct Case {
        std::string_view output;
        std::optional<std::string> name;
        std::optional<std::uint64_t> vram;
    };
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

TEST(Hardware, Label) {
    HardwareInfo cpu_only{8, "cpu", std::nullopt, std::nullopt};
    EXPECT_EQ(hardware_label(cpu_only), "CPU (8 threads)");
    HardwareInfo no_vram{8, "cpu", "RTX", std::nullopt};
    EXPECT_EQ(hardware_label(no_vram), "CPU (8 threads)");
    HardwareInfo geforce{8, "cpu", "NVIDIA GeForce RTX 3060", 12288};
    EXPECT_EQ(hardware_label(geforce), "RTX 3060 (12.0 GB)");
    HardwareInfo radeon{8, "cpu", "AMD Radeon Pro", 6141};
    EXPECT_EQ(hardware_label(radeon), "Pro (6.0 GB)");
}

}  // namespace
}  // namespace kelto

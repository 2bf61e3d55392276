#include "kelto-ai/sidecar.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kelto {
namespace {

void record_server(const SidecarHandle& handle, int& kills) {
    handle.with_slot([&](std::optional<SidecarProcess>& slot) {
        slot = SidecarProcess{.kill_and_wait = [&kills] { ++kills; }, .model_path = "m.gguf", .port = 8080};
    });
}

TEST(Sidecar, ANewHandleHoldsNoServer) {
    SidecarHandle handle;
    EXPECT_FALSE(handle.with_slot([](auto& slot) { return slot.has_value(); }));
    stop_sidecar(handle);  // nothing to stop
}

TEST(Sidecar, OnlyTheLastHolderStopsTheServer) {
    int kills = 0;
    {
        SidecarHandle view;
        record_server(view, kills);
        { SidecarHandle job = view; }
        EXPECT_EQ(kills, 0);
        // Holders released at once on several threads still stop the server exactly once.
        std::vector<std::thread> holders;
        for (int i = 0; i < 8; ++i) holders.emplace_back([copy = view] {});
        for (auto& t : holders) t.join();
        EXPECT_EQ(kills, 0);
    }
    EXPECT_EQ(kills, 1);
}

TEST(Sidecar, StopEmptiesTheSlotForEveryHolder) {
    int kills = 0;
    SidecarHandle view;
    SidecarHandle watchdog = view;
    record_server(view, kills);
    stop_sidecar(watchdog);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(view.with_slot([](auto& slot) { return slot.has_value(); }));
    stop_sidecar(view);
    EXPECT_EQ(kills, 1);
}

}  // namespace
}  // namespace kelto

// The hardware probe at start-up: a GPU tool that hangs must not hold up the window.

#include "kelto-platform/tests/env.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QEvent>
#include <QTest>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace kelto::testing {
namespace {

class StartupProbeTest : public ViewTest {};

// Notes the view's first paint.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(std::vector<std::string>& events) : events_(events) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            events_.push_back("first frame");
        }
        return false;
    }

private:
    std::vector<std::string>& events_;
    bool painted_ = false;
};

// The stand-in GPU tool answers only once the test lets it: the view must have painted by then.
TEST_F(StartupProbeTest, AGpuToolThatHangsDoesNotDelayTheFirstFrame) {
    const auto started = files / "tool-started";
    const auto release = files / "release-tool";
    const auto tool = files.write("bin/nvidia-smi", fmt::format("#!/bin/sh\ntouch '{}'\nwhile [ ! -e '{}' ]; do sleep 0.05; done\n"
                                                                "echo 'NVIDIA GeForce RTX 3060, 12288'\n",
                                                                started.string(), release.string()));
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH");
    set_env("PATH", ((files / "bin").string() + ":" + old_path).c_str());

    ai_timings.gpu_query_limit = std::chrono::hours(1);  // the tool is never ended before the test lets it answer
    std::vector<std::string> events;
    PaintWatcher watcher(events);
    auto& view = make_view();
    view.installEventFilter(&watcher);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }));
    EXPECT_FALSE(view.hardware.gpu_name);  // painted while the tool had not answered
    EXPECT_FALSE(view.hardware.cpu_name.empty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(started); }));
    files.write("release-tool", "");
    view.jobs.wait_until_idle();
    events.push_back(view.hardware.gpu_name.value_or("no GPU"));
    EXPECT_EQ(events, (std::vector<std::string>{"first frame", "NVIDIA GeForce RTX 3060"}));
    set_env("PATH", old_path.c_str());
}

}  // namespace
}  // namespace kelto::testing

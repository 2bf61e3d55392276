#include "kelto-app/logging.hpp"
#include "kelto-app/main_window.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

TEST(MainWindow, CentredAndClampedToTheDisplay) {
    struct Case {
        QRect display;
        QRect expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {280, 110, 1360, 860}},
        {{1920, 0, 2560, 1440}, {1920 + 600, 290, 1360, 860}},
        {{0, 0, 1280, 1024}, {0, 82, 1280, 860}},  // narrower: full width from the edge
        {{0, 0, 1024, 768}, {0, 0, 1024, 768}},    // smaller both ways: covers the display
    };
    for (const auto& c : cases) EXPECT_EQ(centred_bounds(kMainWindowSize, c.display), c.expected);
    EXPECT_EQ(centred_bounds(kMainWindowSize, std::nullopt), QRect(0, 0, 1360, 860));
}

TEST(Logging, FilterFromTheEnvironment) {
    using spdlog::level::level_enum;
    struct Case {
        const char* value;
        level_enum kelto, qt;
    };
    const Case cases[] = {
        {nullptr, level_enum::info, level_enum::off},
        {"kelto=debug,qt=warn", level_enum::debug, level_enum::warn},
        {"warn", level_enum::warn, level_enum::warn},
        {"off,kelto=trace", level_enum::trace, level_enum::off},
        {"", level_enum::off, level_enum::off},            // set but empty: no directives, no default
        {"kelto=loud", level_enum::info, level_enum::off},  // unusable: the default
        {"=info", level_enum::info, level_enum::off},
    };
    for (const auto& c : cases) {
        const auto filter = log_filter_from_env(c.value);
        EXPECT_EQ(filter.level_for("kelto"), c.kelto) << (c.value ? c.value : "<unset>");
        EXPECT_EQ(filter.level_for("qt"), c.qt) << (c.value ? c.value : "<unset>");
    }
}

}  // namespace
}  // namespace kelto

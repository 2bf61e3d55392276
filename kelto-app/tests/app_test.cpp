#include "kelto-app/logging.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

TEST(Logging, FilterFromTheEnvironment) {
    using spdlog::level::level_enum;
    struct Case {
        const char* value;
        level_enum kelto, qt;
    };
    const Case cases[] = {
        // Qt's warnings and errors are logged unless a directive turns them off.
        {nullptr, level_enum::info, level_enum::warn},
        {"kelto=debug", level_enum::debug, level_enum::warn},
        {"kelto=debug,qt=err", level_enum::debug, level_enum::err},
        {"warn", level_enum::warn, level_enum::warn},
        {"off,kelto=trace", level_enum::trace, level_enum::off},
        {"", level_enum::off, level_enum::warn},            // set but empty: no directives, no default
        {"kelto=loud", level_enum::info, level_enum::warn},  // unusable: the default
        {"=info", level_enum::info, level_enum::warn},
        {"kelto=debug,qt\xff=warn", level_enum::info, level_enum::warn},  // not UTF-8: the default
    };
    for (const auto& c : cases) {
        const auto filter = log_filter_from_env(c.value);
        EXPECT_EQ(filter.level_for("kelto"), c.kelto) << (c.value ? c.value : "<unset>");
        EXPECT_EQ(filter.level_for("qt"), c.qt) << (c.value ? c.value : "<unset>");
    }
}

}  // namespace
}  // namespace kelto

/*
 * Checks that an error given context on its way up shows that context first and still keeps its
 * cause.
 */
#include "kelto-platform/error.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

Result<int> parse_positive(int v) {
    if (v <= 0) return fail("not positive");
    return v;
}

Result<int> doubled(int v) {
    // For -1 the macro returns the error from here, so the doubling is never reached.
    const int x = KELTO_TRY(with_context(parse_positive(v), "failed to read value"));
    return 2 * x;
}

TEST(Error, KeepsChainAndShowsOutermost) {
    EXPECT_EQ(doubled(3).value(), 6);
    const auto r = doubled(-1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().outermost(), "failed to read value");
    EXPECT_EQ(r.error().cause(), "not positive");
    EXPECT_EQ(r.error().full_text(), "failed to read value: not positive");
}

}  // namespace
}  // namespace kelto

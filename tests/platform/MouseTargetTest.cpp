#include "platform/MouseTarget.h"

#include <gtest/gtest.h>

namespace hokc {
namespace {

struct MouseCase {
    int X, Y, Width, Height;
    long long Dx, Dy;
};

class ComputeMouseTargetTest : public testing::TestWithParam<MouseCase> {};

TEST_P(ComputeMouseTargetTest, GivesTheNormalisedPosition) {
    const MouseCase& c = GetParam();
    const MouseTarget target = ComputeMouseTarget(c.X, c.Y, c.Width, c.Height);
    EXPECT_EQ(target.Dx, c.Dx);
    EXPECT_EQ(target.Dy, c.Dy);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ComputeMouseTargetTest,
    testing::Values(
        // The examination start on the usual screens.
        MouseCase{1000, 120, 1024, 768, 63999, 10240},
        // 120 * 65535 / 720 = 10922.5: the tie goes to the even neighbour.
        MouseCase{1000, 120, 1280, 720, 51199, 10922},
        // Beyond 65535 on a screen narrower than x: passed on as computed.
        MouseCase{1000, 120, 800, 600, 81919, 13107},
        // The finish.
        MouseCase{0, 0, 1024, 768, 0, 0}, MouseCase{0, 0, 1280, 720, 0, 0},
        MouseCase{0, 0, 800, 600, 0, 0},
        // 512 * 65535 / 1024 = 32767.5 and 384 * 65535 / 768 = 32767.5: both ties, both up to
        // the even 32768 (a round-half-down or truncation gives 32767).
        MouseCase{512, 384, 1024, 768, 32768, 32768},
        // 1366 x 768 laptop; 65535 / 1366 is not exact, so the quotient comes first.
        MouseCase{1000, 120, 1366, 768, 47976, 10240},
        // The far corner stays below 65535 by the 65535 (not 65536) numerator.
        MouseCase{1023, 767, 1024, 768, 65471, 65450},
        // No screen at all: nothing to divide by.
        MouseCase{1000, 120, 0, 0, 0, 0}));

}  // namespace
}  // namespace hokc

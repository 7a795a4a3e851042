// Results that a fused multiply-add would change in the last bit.
//
// The expected bits were computed by tests/python/reference.py (plain Python
// floats, one rounding per operation). With contraction allowed, a compiler
// targeting a CPU with FMA turns `sum + a * b` and `x - r * factor` into fused
// operations and these checks fail; the native build of these tests is there
// to catch exactly that.
#include <gtest/gtest.h>

#include "tavrel.hpp"
#include "test_support.hpp"

using tavrel::Matrix;

namespace {

const Matrix decimals({{0.1, 0.7, 0.3, 0.6}, {0.9, 0.2, 0.8, 0.3}, {0.4, 0.6, 0.5, 0.1}, {0.7, 0.3, 0.2, 0.9}});

}  // namespace

TEST(ExactOrder, Product) {
    EXPECT_PRED_FORMAT2(SameRows, decimals * decimals,
                        (Rows{{0x1.2e147ae147ae1p+0, 0x1.23d70a3d70a3dp-1, 0x1.b851eb851eb85p-1, 0x1.ae147ae147ae2p-1},
                              {0x1.999999999999ap-1, 0x1.3d70a3d70a3d7p+0, 0x1.c7ae147ae147cp-1, 0x1.e666666666668p-1},
                              {0x1.b333333333333p-1, 0x1.75c28f5c28f5cp-1, 0x1.bd70a3d70a3d7p-1, 0x1.1eb851eb851ebp-1},
                              {0x1.0cccccccccccdp+0, 0x1.e147ae147ae14p-1, 0x1.75c28f5c28f5cp-1, 0x1.570a3d70a3d71p+0}}));
}

TEST(ExactOrder, Inverse) {
    EXPECT_PRED_FORMAT2(
        SameRows, decimals.inverse(),
        (Rows{{-0x1.37126b8331ff3p+1, -0x1.e8b16ee54f516p-1, 0x1.280905a38633ep+1, 0x1.ae6d0422959d7p+0},
              {-0x1.162ddca9ea322p-1, -0x1.8331ff3f87b4dp+0, 0x1.4168e18cf81b1p+1, 0x1.2cbbf5796be34p-1},
              {0x1.2446ac2b9b40fp+1, 0x1.380301e12cbbfp+1, -0x1.38f3983f2778ap+1, -0x1.08150d283923bp+1},
              {0x1.905a38633e06ap+0, 0x1.68e18cf81b10cp-1, -0x1.0bd766a024168p+1, 0x1.0ea929ba144e0p-4}}));
}

TEST(ExactOrder, Determinant) { EXPECT_PRED_FORMAT2(SameBits, decimals.determinant(), 0x1.16f0068db8baep-3); }

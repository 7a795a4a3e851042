// transpose(), determinant(), inverse() and identity(), bit for bit on their edge cases.
#include <gtest/gtest.h>

#include <string>

#include "tavrel.hpp"
#include "test_support.hpp"

using tavrel::Matrix;

// Transposing twice must give back the original bit for bit, with -0.0, NaN and infinity included,
// so transpose() only moves elements and does no arithmetic on them.
TEST(Transpose, SwapsRowsAndColumns) {
    const Matrix row({{1, 2, 3}});
    EXPECT_PRED_FORMAT2(SameRows, row.transpose(), (Rows{{1}, {2}, {3}}));
    const Matrix m({{1, -0.0}, {kNaN, kInf}, {5, 6}});
    EXPECT_PRED_FORMAT2(SameRows, m.transpose(), (Rows{{1, kNaN, 5}, {-0.0, kInf, 6}}));
    EXPECT_PRED_FORMAT2(SameRows, m.transpose().transpose(), rowsOf(m));
}

// Rows that are all empty make a matrix with zero columns, whose transpose would have zero rows;
// transpose() refuses it with the same message the constructor gives for no rows at all.
TEST(Transpose, ZeroColumnsGiveNoRows) {
    for (const Rows& rows : {Rows{{}}, Rows{{}, {}, {}}}) {
        const Matrix m(rows);
        EXPECT_THROW(m.transpose(), std::invalid_argument);
        EXPECT_EQ(messageOf([&] { m.transpose(); }),
                  "Matrix is empty. Expected `const std::vector<std::vector<double>>& container`");
    }
}

TEST(Identity, OnesOnTheDiagonal) {
    EXPECT_PRED_FORMAT2(SameRows, Matrix::identity(1), (Rows{{1}}));
    EXPECT_PRED_FORMAT2(SameRows, Matrix::identity(3), (Rows{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    // Order zero is refused.
    EXPECT_THROW(Matrix::identity(0), std::invalid_argument);
}

TEST(Determinant, ExactValues) {
    struct Case {
        Rows rows;
        double det;
    };
    // Pivots strictly below the threshold end the elimination with +0.0. For example, {{-1, 0},
    // {0, 0}} has the usable pivot -1 and then a second pivot of 0, so the result is +0.0 rather
    // than -0.0. With {{kInf, 1}, {kInf, 1}}, the pivot is infinite and the row factor kInf / kInf
    // is NaN, which carries through to the product.
    const Case cases[] = {
        {{{-5}}, -5.0},
        {{{0}}, 0.0},
        {{{-0.0}}, 0.0},  // positive zero: the threshold stops before any sign
        {{{1e-13}}, 0.0},
        {{{1e-12}}, 1e-12},  // not strictly below the threshold
        {{{1e-10}}, 1e-10},  // although inverse() refuses it
        {{{1e-7, 0}, {0, 1e-7}}, 9.999999999999998e-15},
        {{{0, 1}, {1, 0}}, -1.0},
        {{{1, 2}, {3, 4}}, -2.0},
        {{{1, 2}, {2, 4}}, 0.0},
        {{{2, 1, 1}, {1, 3, 2}, {1, 0, 0}}, -0.9999999999999998},
        {{{-1, 0}, {0, 0}}, 0.0},
        {{{kNaN, 1}, {1, 1}}, kNaN},  // NaN is not below the threshold
        {{{kInf, 1}, {kInf, 1}}, kNaN},
    };
    for (const Case& c : cases) {
        const Matrix m(c.rows);
        // SameBits tells -0.0 from +0.0, so a sign change in a zero result fails here.
        EXPECT_PRED_FORMAT2(SameBits, m.determinant(), c.det);
        // determinant() must leave the matrix it reads unchanged.
        EXPECT_PRED_FORMAT2(SameRows, m, c.rows);
    }
}

TEST(Inverse, ExactValues) {
    struct Case {
        Rows rows;
        Rows inverse;
    };
    // The expected values are the exact rounded results of pivoted Gauss-Jordan, not the
    // mathematically exact inverses. For example, 0.6000000000000001 stands where the exact answer
    // is 0.6.
    const Case cases[] = {
        {{{2}}, {{0.5}}},
        {{{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}},
        {{{6, 1}, {4, -2}}, {{0.125, 0.0625}, {0.25, -0.375}}},
        {{{4, 7}, {2, 6}}, {{0.6000000000000001, -0.7000000000000001}, {-0.2, 0.4}}},
        {{{1, 2}, {3, 4}}, {{-1.9999999999999996, 0.9999999999999998}, {1.4999999999999998, -0.49999999999999994}}},
        {{{2, 0}, {0, -4}}, {{0.5, 0.0}, {-0.0, -0.25}}},  // negative zeros are kept
        {{{1e-9}}, {{999999999.9999999}}},  // a true division, not 1e9 itself
    };
    for (const Case& c : cases) {
        const Matrix m(c.rows);
        EXPECT_PRED_FORMAT2(SameRows, m.inverse(), c.inverse);
        EXPECT_PRED_FORMAT2(SameRows, m, c.rows);
    }
}

// Shape errors are std::invalid_argument and singular pivots are std::runtime_error. determinant()
// and inverse() word their messages differently. {{1e-10}} is singular for inverse() even though
// determinant() returns 1e-10.
TEST(LinearAlgebra, RefusalsLeaveTheMatrixUnchanged) {
    const Matrix wide({{1, 2, 3}, {4, 5, 6}});
    EXPECT_THROW(wide.determinant(), std::invalid_argument);
    EXPECT_EQ(messageOf([&] { wide.determinant(); }), "Det only for sq. matrices");
    EXPECT_THROW(wide.inverse(), std::invalid_argument);
    EXPECT_EQ(messageOf([&] { wide.inverse(); }), "Matrix must be square to invert.");
    // the last one fails only after a row exchange and an elimination
    for (const Rows& rows : {Rows{{1, 2}, {2, 4}}, Rows{{1e-10}}, Rows{{1, 2, 3}, {2, 4, 6.5}, {0, 0, 1}}}) {
        const Matrix m(rows);
        EXPECT_THROW(m.inverse(), std::runtime_error);
        EXPECT_EQ(messageOf([&] { m.inverse(); }), "Singular matrix");
        // A failed inversion must not leave a partly eliminated matrix behind.
        EXPECT_PRED_FORMAT2(SameRows, m, rows);
    }
    EXPECT_PRED_FORMAT2(SameRows, wide, (Rows{{1, 2, 3}, {4, 5, 6}}));
}

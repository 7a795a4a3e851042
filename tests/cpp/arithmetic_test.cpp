// Operators of the header, checked bit for bit on their edge cases.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "tavrel.hpp"
#include "test_support.hpp"

using tavrel::Matrix;

namespace {

// The tests compare these texts word for word with what the library throws or prints, so any
// change of wording there fails them here.
const std::string dims = "Matrix dims don't align";
const std::string productDims = "Incorrect dims: For matrix m x n and p x r, n must be equal to p.";
// The power test expects this whole line once per warned element, joined by repeat().
const std::string warning = "[WARNING]: Div by 0 occured\n";

// Sends std::cout to a string for as long as it lives.
class CoutCapture {
public:
    // rdbuf(buffer) installs the string's buffer and returns the previous one; captured is
    // declared before original, so it is already constructed when this initialiser reads its
    // buffer.
    CoutCapture() : original(std::cout.rdbuf(captured.rdbuf())) {}
    // Puts the old buffer back before the members are destroyed, so std::cout never keeps a
    // pointer into the freed string buffer.
    ~CoutCapture() { std::cout.rdbuf(original); }
    std::string text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* original;
};

// Zero or negative times gives the empty string, which is what a case expecting no warnings
// compares against.
std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

}  // namespace

TEST(Arithmetic, SumAndDifferenceAreElementWise) {
    const Matrix a({{1.5, -0.0}, {kInf, 2}});
    const Matrix b({{0.25, 0.0}, {-kInf, -2}});
    // -0.0 + 0.0 rounds to +0.0 and kInf + -kInf is NaN; the differences below keep -0.0 only
    // where -0.0 - 0.0 is taken.
    EXPECT_PRED_FORMAT2(SameRows, a + b, (Rows{{1.75, 0.0}, {kNaN, 0.0}}));
    EXPECT_PRED_FORMAT2(SameRows, a - b, (Rows{{1.25, -0.0}, {kInf, 4.0}}));
    EXPECT_PRED_FORMAT2(SameRows, b - a, (Rows{{-1.25, 0.0}, {-kInf, -4.0}}));
    // Two 1 x 0 matrices add to a 1 x 0 matrix rather than being refused.
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{}}) + Matrix(Rows{{}}), (Rows{{}}));
}

TEST(Arithmetic, MismatchedShapesAreRefusedAndOperandsKept) {
    const Matrix twoByTwo({{1, 2}, {3, 4}});
    const Matrix oneByTwo({{1, 2}});
    const Matrix twoByThree({{1, 2, 3}, {4, 5, 6}});
    const Matrix threeByTwo({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_THROW(twoByTwo + oneByTwo, std::invalid_argument);
    EXPECT_EQ(messageOf([&] { twoByTwo + oneByTwo; }), dims);
    EXPECT_EQ(messageOf([&] { twoByThree - threeByTwo; }), dims);
    EXPECT_EQ(messageOf([&] { oneByTwo - Matrix(Rows{{1, 2, 3}}); }), dims);
    // Both are zero columns wide, but 1 row against 2 still differs in shape and is refused.
    EXPECT_EQ(messageOf([&] { Matrix(Rows{{}}) + Matrix(Rows{{}, {}}); }), dims);
    EXPECT_THROW(twoByThree * twoByThree, std::invalid_argument);
    EXPECT_EQ(messageOf([&] { twoByThree * twoByThree; }), productDims);
    // A 1 x 0 times a 1 x 1: n = 0 against p = 1.
    EXPECT_EQ(messageOf([&] { Matrix(Rows{{}}) * Matrix(Rows{{1}}); }), productDims);
    // A refused operation leaves both operands as they were.
    EXPECT_PRED_FORMAT2(SameRows, twoByTwo, (Rows{{1, 2}, {3, 4}}));
    EXPECT_PRED_FORMAT2(SameRows, twoByThree, (Rows{{1, 2, 3}, {4, 5, 6}}));
}

TEST(Arithmetic, ScalarForms) {
    const Matrix m({{1, 2}});
    EXPECT_PRED_FORMAT2(SameRows, 5.0 - m, (Rows{{4, 3}}));
    EXPECT_PRED_FORMAT2(SameRows, m - 5.0, (Rows{{-4, -3}}));
    EXPECT_PRED_FORMAT2(SameRows, m + 0.5, (Rows{{1.5, 2.5}}));
    EXPECT_PRED_FORMAT2(SameRows, m * -2.0, (Rows{{-2, -4}}));
    // scalar - e itself, not -(e - scalar): the signs of zeros tell them apart
    const Matrix zeros({{0.0, -0.0}});
    // With s = 0.0 and e = 0.0, s - e is 0.0 while -(e - s) would be -0.0.
    EXPECT_PRED_FORMAT2(SameRows, 0.0 - zeros, (Rows{{0.0, 0.0}}));
    EXPECT_PRED_FORMAT2(SameRows, -0.0 - zeros, (Rows{{-0.0, 0.0}}));
    // 0.0 + -0.0 is +0.0 and -0.0 + -0.0 stays -0.0.
    EXPECT_PRED_FORMAT2(SameRows, zeros + -0.0, (Rows{{0.0, -0.0}}));
    EXPECT_PRED_FORMAT2(SameRows, zeros * -1.0, (Rows{{-0.0, 0.0}}));
    const Matrix odd({{0.1, -7e300, 5e-324, kNaN}});
    for (double s : {3.0, 0.7, -0.0, kInf}) {
        // The scalar on either side gives the same bits, over subnormal, huge and NaN elements and
        // the -0.0 and inf scalars.
        EXPECT_PRED_FORMAT2(SameRows, s * odd, rowsOf(odd * s));
        EXPECT_PRED_FORMAT2(SameRows, s + odd, rowsOf(odd + s));
    }
    EXPECT_PRED_FORMAT2(SameRows, odd + kNaN, (Rows{{kNaN, kNaN, kNaN, kNaN}}));
}

TEST(Arithmetic, ProductSumsFromPositiveZero) {
    // Starting from +0.0, the sum is +0.0 + (-0.0 * 1.0) = +0.0; a sum seeded with the first
    // product would stay -0.0.
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{-0.0}}) * Matrix(Rows{{1.0}}), (Rows{{0.0}}));
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{-0.0, -0.0}}) * Matrix(Rows{{1.0}, {2.0}}), (Rows{{0.0}}));
    // k ascending: (1 + 1e16) - 1e16 loses the 1; summing from the end would keep it
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{1, 1e16, -1e16}}) * Matrix(Rows{{1}, {1}, {1}}), (Rows{{0.0}}));
}

TEST(Arithmetic, ProductShapes) {
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{1, 2, 3}, {4, 5, 6}}) * Matrix(Rows{{1, 2}, {3, 4}, {5, 6}}),
                        (Rows{{22, 28}, {49, 64}}));
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{1, 2, 3}}) * Matrix(Rows{{4}, {5}, {6}}), (Rows{{32}}));
    // A 2 x 1 times a 1 x 0 gives two empty rows.
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{1}, {2}}) * Matrix(Rows{{}}), (Rows{{}, {}}));
}

TEST(Arithmetic, DivisionMultipliesByTheReciprocal) {
    // 3.0 / 10.0 would round to 0.3, but 3.0 * (1 / 10.0) gives 0.30000000000000004.
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{3.0}}) / 10.0, (Rows{{0.30000000000000004}}));
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{49.0}}) / 49.0, (Rows{{0.9999999999999999}}));
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{1.0, -0.0}}) / kNaN, (Rows{{kNaN, kNaN}}));
    // The reciprocal of the smallest subnormal overflows to inf, and 1.0 * inf is inf.
    EXPECT_PRED_FORMAT2(SameRows, Matrix(Rows{{1.0}}) / 5e-324, (Rows{{kInf}}));
    const Matrix m({{1, 2}});
    for (double zero : {0.0, -0.0}) {
        // Either sign of zero is refused with the same message.
        EXPECT_THROW(m / zero, std::runtime_error);
        EXPECT_EQ(messageOf([&] { m / zero; }), "Division by Zero");
    }
    EXPECT_PRED_FORMAT2(SameRows, m, (Rows{{1, 2}}));
}

TEST(Arithmetic, PowerWarnsOncePerZeroUnderANonPositiveExponent) {
    struct Case {
        Rows rows;
        double exponent;
        Rows expected;
        int warnings;
    };
    // warnings counts elements of either sign of zero under an exponent of at most zero, -0.0
    // included: the second case has 0, 0 and -0.0 under -1.0, so 3. Those zeros stay as they were,
    // never 1 or inf; 1 ^ NaN is 1, 10 ^ 400 overflows to inf and -8 ^ 0.5 is NaN.
    const Case cases[] = {
        {{{0, 2}}, 0.0, {{0, 1}}, 1},
        {{{0, 4}, {0, -0.0}}, -1.0, {{0, 0.25}, {0, -0.0}}, 3},
        {{{0, 3}}, 2.0, {{0, 9}}, 0},
        {{{0, -0.0, 7}}, 1.0, {{0, -0.0, 7}}, 0},
        {{{-0.0, 5}}, -0.0, {{-0.0, 1}}, 1},
        {{{0, kNaN, 1}}, kNaN, {{kNaN, kNaN, 1}}, 0},
        {{{10, -8}}, 400.0, {{kInf, kInf}}, 0},
        {{{-8, 4}}, 0.5, {{kNaN, 2}}, 0},
    };
    for (const Case& c : cases) {
        const Matrix m(c.rows);
        // Made after m is built and before the power, so it catches only that operation's output,
        // and it is released at the end of each pass.
        CoutCapture out;
        const Matrix result = m ^ c.exponent;
        EXPECT_EQ(out.text(), repeat(warning, c.warnings)) << "exponent " << c.exponent;
        EXPECT_PRED_FORMAT2(SameRows, result, c.expected);
        EXPECT_PRED_FORMAT2(SameRows, m, c.rows);
    }
}

TEST(Equality, AbsoluteToleranceOfEps) {
    auto eq = [](Rows a, Rows b) { return Matrix(a) == Matrix(b); };
    // The tolerance is absolute: a difference of 1e-9 passes at 0.0 and 2e-9 does not, and at 1.0
    // a 1e-10 difference still passes.
    EXPECT_TRUE(eq({{0.0}}, {{1e-9}}));
    EXPECT_FALSE(eq({{0.0}}, {{2e-9}}));
    EXPECT_TRUE(eq({{1.0}}, {{1.0 + 1e-10}}));
    EXPECT_FALSE(eq({{1.0}}, {{1.0 + 1e-9}}));
    // A NaN element compares equal to 5.0, while inf and -inf do not.
    EXPECT_TRUE(eq({{kNaN}}, {{5.0}}));
    EXPECT_TRUE(eq({{kInf}}, {{kInf}}));
    EXPECT_FALSE(eq({{kInf}}, {{-kInf}}));
    EXPECT_FALSE(eq({{1, 2}, {3, 4}}, {{1, 2}, {3, 4.5}}));
    // Different shapes are unequal even where every element could match: 1 x 0 equals 1 x 0 but
    // not 2 x 0.
    EXPECT_FALSE(eq({{1, 2}}, {{1}, {2}}));
    EXPECT_FALSE(eq({{kNaN}}, {{kNaN}, {kNaN}}));
    EXPECT_TRUE(eq({{}}, {{}}));
    EXPECT_FALSE(eq({{}}, {{}, {}}));
}

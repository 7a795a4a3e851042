// The blocked, vectorised kernels against plain loops in the stated orders,
// bit for bit, on every instruction set this CPU can run, at sizes that cross
// every vector, tile, panel and block boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "isa_paths.hpp"
#include "plain_orders.hpp"

using tavrel::detail::Rows;

namespace {

// ---- Inputs and comparison ------------------------------------------------

enum class Fill { Uniform, SmallIntegers, SpecialValues };

Rows randomRows(size_t m, size_t n, Fill fill, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_int_distribution<int> small(-3, 3), pick(0, 31);
    const double specials[] = {0.0, -0.0, 1e-300, -1e300, 5e-324, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    Rows rows(m, std::vector<double>(n));
    for (auto& row : rows)
        for (double& x : row) {
            switch (fill) {
                case Fill::Uniform: x = uniform(rng); break;
                case Fill::SmallIntegers: x = small(rng); break;  // many zeros, signed zeros and pivot ties
                case Fill::SpecialValues: {
                    const int k = pick(rng);
                    x = k < 7 ? specials[k] : uniform(rng);
                    break;
                }
            }
        }
    return rows;
}

uint64_t bits(double x) {
    if (std::isnan(x)) return 0x7ff8000000000000;  // NaN compared by NaN-ness only
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

void expectSameBits(const Rows& expected, const Rows& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i].size(), actual[i].size());
        for (size_t j = 0; j < expected[i].size(); ++j)
            ASSERT_EQ(bits(expected[i][j]), bits(actual[i][j])) << "at (" << i << ", " << j << ")";
    }
}

// ---- Structured matrices ---------------------------------------------------
//
// Zeros that survive the elimination to the end, whose signs only the exact
// order of operations decides: dense random matrices never keep one.

enum class Structure { Diagonal, Upper, Lower, SignedPermutation, BlockDiagonal, ZeroColumns };

const Structure structures[] = {Structure::Diagonal,          Structure::Upper,         Structure::Lower,
                                Structure::SignedPermutation, Structure::BlockDiagonal, Structure::ZeroColumns};

const char* nameOf(Structure s) {
    switch (s) {
        case Structure::Diagonal: return "diagonal";
        case Structure::Upper: return "upper triangular";
        case Structure::Lower: return "lower triangular";
        case Structure::SignedPermutation: return "signed permutation";
        case Structure::BlockDiagonal: return "block diagonal";
        case Structure::ZeroColumns: return "zero columns";
    }
    return "?";
}

// An invertible n x n matrix of that structure. Pivots have mixed signs;
// structural zeros are +0.0, or -0.0 and +0.0 at random when `signedZeros`.
Rows structuredRows(Structure s, size_t n, bool signedZeros, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> small(-3, 3), magnitude(1, 4);
    auto sign = [&] { return rng() % 2 ? 1.0 : -1.0; };
    auto zero = [&] { return signedZeros && rng() % 2 ? -0.0 : 0.0; };
    auto pivot = [&] { return sign() * magnitude(rng) * (rng() % 3 ? 1.0 : 0.25); };
    // Small against every pivot, so that rows stay dominated and nothing overflows.
    auto offDiagonal = [&] { return small(rng) == 0 ? zero() : small(rng) / (16.0 * double(n)); };
    Rows a(n, std::vector<double>(n));
    for (auto& row : a)
        for (double& x : row) x = zero();
    switch (s) {
        case Structure::Diagonal:
            for (size_t i = 0; i < n; ++i) a[i][i] = pivot();
            break;
        case Structure::Upper:
        case Structure::Lower:
            for (size_t i = 0; i < n; ++i) {
                a[i][i] = pivot();
                for (size_t j = 0; j < n; ++j)
                    if ((s == Structure::Upper ? j > i : j < i) && rng() % 4 == 0) a[i][j] = offDiagonal();
            }
            break;
        case Structure::SignedPermutation: {
            std::vector<size_t> perm(n);
            for (size_t i = 0; i < n; ++i) perm[i] = i;
            std::shuffle(perm.begin(), perm.end(), rng);
            for (size_t i = 0; i < n; ++i) a[i][perm[i]] = sign();
            break;
        }
        case Structure::BlockDiagonal: {
            // Blocks of 1 to 80 rows, dense and diagonally dominant, so that some straddle panel boundaries.
            std::uniform_int_distribution<size_t> blockSize(1, 80);
            std::uniform_real_distribution<double> uniform(-1.0, 1.0);
            for (size_t b0 = 0; b0 < n;) {
                const size_t b1 = std::min(n, b0 + blockSize(rng));
                for (size_t i = b0; i < b1; ++i)
                    for (size_t j = b0; j < b1; ++j) a[i][j] = i == j ? sign() * double(b1 - b0 + 1) : uniform(rng);
                b0 = b1;
            }
            break;
        }
        case Structure::ZeroColumns:
            // The identity with a few dense rows: most columns of the inverse keep their zeros throughout.
            for (size_t i = 0; i < n; ++i) a[i][i] = pivot();
            for (size_t i = 0; i < n; i += 1 + rng() % 17)
                for (size_t j = 0; j < n; ++j)
                    if (j != i) a[i][j] = offDiagonal();
            break;
    }
    return a;
}

using isapaths::IsaCase;
using plain::referenceDeterminant;
using plain::referenceElementWise;
using plain::referenceInverse;
using plain::referenceProduct;

const size_t sizes[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 127, 129, 255, 257, 300, 321};

}  // namespace

// Skips a case this CPU cannot run.
template <class Case>
class OnEachPath : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case& path = this->GetParam();
        if (!path.available) GTEST_SKIP() << path.name << " is not supported by this CPU";
    }
    std::mt19937_64 rng{20261215};
};

class Kernels : public OnEachPath<IsaCase> {};

TEST_P(Kernels, ProductMatchesTheTripleLoop) {
    for (Fill fill : {Fill::Uniform, Fill::SmallIntegers, Fill::SpecialValues})
        for (size_t n : sizes) {
            SCOPED_TRACE("n = " + std::to_string(n));
            const Rows a = randomRows(n, n, fill, rng), b = randomRows(n, n, fill, rng);
            expectSameBits(referenceProduct(a, b), GetParam().product(a, b));
        }
    // Rectangular shapes, including ones far from any tile multiple.
    const size_t shapes[][3] = {{1, 300, 1}, {300, 1, 300}, {129, 257, 33}, {17, 130, 1537}, {97, 7, 65}};
    for (const auto& s : shapes) {
        const Rows a = randomRows(s[0], s[1], Fill::Uniform, rng), b = randomRows(s[1], s[2], Fill::Uniform, rng);
        expectSameBits(referenceProduct(a, b), GetParam().product(a, b));
    }
}

TEST_P(Kernels, ProductStartsEverySumFromPositiveZero) {
    const Rows a(40, std::vector<double>(40, -0.0)), b(40, std::vector<double>(40, 1.0));
    for (const auto& row : GetParam().product(a, b))
        for (double x : row) ASSERT_FALSE(std::signbit(x));
}

TEST_P(Kernels, DeterminantMatchesTheUnblockedFactorisation) {
    std::vector<size_t> orders(std::begin(sizes), std::end(sizes));
    orders.push_back(769);  // the widest panels start above 768
    for (Fill fill : {Fill::Uniform, Fill::SmallIntegers})
        for (size_t n : orders) {
            SCOPED_TRACE("n = " + std::to_string(n));
            Rows a = randomRows(n, n, fill, rng);
            if (fill == Fill::Uniform)
                for (size_t i = 0; i < n; ++i) a[i][i] += 4.0;  // keep it far from singular
            const double expected = referenceDeterminant(a);
            ASSERT_EQ(bits(expected), bits(GetParam().determinant(a)));
        }
}

TEST_P(Kernels, DeterminantStopsAtATinyPivotInALaterPanel) {
    Rows a = randomRows(150, 150, Fill::Uniform, rng);
    for (size_t j = 0; j < 150; ++j) a[149][j] = a[3][j];  // singular: the last pivot vanishes
    EXPECT_EQ(bits(referenceDeterminant(a)), bits(GetParam().determinant(a)));
    EXPECT_EQ(bits(0.0), bits(GetParam().determinant(a)));
}

TEST_P(Kernels, InverseMatchesTheUnblockedElimination) {
    for (Fill fill : {Fill::Uniform, Fill::SmallIntegers})
        for (size_t n : sizes) {
            SCOPED_TRACE("n = " + std::to_string(n));
            Rows a = randomRows(n, n, fill, rng);
            for (size_t i = 0; i < n; ++i) a[i][i] += fill == Fill::Uniform ? 4.0 : 16.0;
            expectSameBits(referenceInverse(a), GetParam().inverse(a));
        }
}

TEST_P(Kernels, InverseSplitsWideRowsIntoChunks) {
    Rows a = randomRows(530, 530, Fill::Uniform, rng);  // more columns than one trailing update takes
    for (size_t i = 0; i < 530; ++i) a[i][i] += 4.0;
    expectSameBits(referenceInverse(a), GetParam().inverse(a));
}

TEST_P(Kernels, InverseKeepsTheSignsOfZerosAndNonFiniteValues) {
    // Negative pivots make -0.0 in the identity part; a huge entry overflows to inf and then NaN.
    Rows a = randomRows(70, 70, Fill::SmallIntegers, rng);
    for (size_t i = 0; i < 70; ++i) a[i][i] = -20.0 - i;
    a[5][60] = 1e308;
    a[66][2] = -1e308;
    expectSameBits(referenceInverse(a), GetParam().inverse(a));
}

TEST_P(Kernels, InverseOfASignedPermutationKeepsEverySignOfZero) {
    // Every factor is a signed zero or ±1, so the signs of the zeros decide the result's.
    const size_t n = 150;
    std::vector<size_t> perm(n);
    for (size_t i = 0; i < n; ++i) perm[i] = i;
    std::shuffle(perm.begin(), perm.end(), rng);
    Rows a = randomRows(n, n, Fill::SmallIntegers, rng);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) a[i][j] = j == perm[i] ? (rng() % 2 ? 1.0 : -1.0) : (rng() % 2 ? 0.0 : -0.0);
    expectSameBits(referenceInverse(a), GetParam().inverse(a));
}

TEST_P(Kernels, InverseCarriesSignsOfZerosIntoLaterPanels) {
    // Row 63's zeros turn -0.0 at its negative pivot, before the next panel
    // first touches columns 64 and 65, and stay -0.0 to the end.
    const size_t n = 66;
    Rows a(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) a[i][i] = 1.0;
    a[63][63] = -1.0;
    a[63][64] = a[63][65] = -0.0;
    const Rows inverse = GetParam().inverse(a);
    EXPECT_TRUE(std::signbit(inverse[63][64]) && std::signbit(inverse[63][65]));
    expectSameBits(referenceInverse(a), inverse);
}

TEST_P(Kernels, InverseWhoseValuesOverflowOnlyInALaterPanel) {
    Rows a = randomRows(200, 200, Fill::Uniform, rng);
    for (size_t i = 0; i < 200; ++i) a[i][i] += 4.0;
    a[7][100] = std::numeric_limits<double>::infinity();  // column 100 is first factorised in a later panel
    expectSameBits(referenceInverse(a), GetParam().inverse(a));
    a[7][2] = -std::numeric_limits<double>::infinity();  // and now already in the first
    expectSameBits(referenceInverse(a), GetParam().inverse(a));
}

TEST_P(Kernels, InverseRefusesASingularMatrixInALaterPanel) {
    Rows a = randomRows(150, 150, Fill::Uniform, rng);
    for (size_t i = 0; i < 150; ++i) a[i][i] += 4.0;
    a[140] = a[20];
    EXPECT_THROW(referenceInverse(a), std::runtime_error);
    EXPECT_THROW(GetParam().inverse(a), std::runtime_error);
}

TEST_P(Kernels, StructuredMatricesMatchThePlainOrders) {
    // Orders on both sides of the panels (16 columns; 32 from 257, 64 from 513), the tiles and the
    // trailing-update chunk (512).
    const size_t orders[] = {1, 2, 3, 8, 9, 63, 64, 65, 66, 127, 128, 129, 193, 257, 513};
    for (Structure s : structures)
        for (size_t n : orders)
            for (bool signedZeros : {false, true}) {
                if (n > 300 && signedZeros) continue;  // one large case per structure keeps the run short
                SCOPED_TRACE(std::string(nameOf(s)) + ", n = " + std::to_string(n) +
                             (signedZeros ? ", signed zeros" : ""));
                const Rows a = structuredRows(s, n, signedZeros, rng);
                ASSERT_NO_THROW(expectSameBits(referenceInverse(a), GetParam().inverse(a)));
                ASSERT_EQ(bits(referenceDeterminant(a)), bits(GetParam().determinant(a)));
                const Rows b = randomRows(n, std::min<size_t>(n, 70), Fill::SmallIntegers, rng);
                expectSameBits(referenceProduct(a, b), GetParam().product(a, b));
            }
}

TEST_P(Kernels, InverseOfADiagonalKeepsNegativeZerosBeyondThePanel) {
    // -2 on the diagonal: every off-diagonal element of the inverse is -0.0 in the plain order.
    for (size_t n : {64, 65, 100}) {
        Rows a(n, std::vector<double>(n, 0.0));
        for (size_t i = 0; i < n; ++i) a[i][i] = -2.0;
        const Rows inverse = GetParam().inverse(a);
        EXPECT_TRUE(std::signbit(inverse[0][n - 1])) << "n = " << n;
        expectSameBits(referenceInverse(a), inverse);
    }
    // And a +0.0 that a late step makes from -0.0: -0.0 - (+0.0 * -0.0) is +0.0.
    Rows a(65, std::vector<double>(65, 0.0));
    for (size_t i = 0; i < 65; ++i) a[i][i] = i == 62 ? -1.0 : 1.0;
    const Rows inverse = GetParam().inverse(a);
    EXPECT_FALSE(std::signbit(inverse[62][64]));
    expectSameBits(referenceInverse(a), inverse);
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, Kernels, ::testing::ValuesIn(isapaths::isaCases()),
                         [](const auto& info) { return info.param.name; });

class RowBuilders : public OnEachPath<isapaths::RowBuilderCase> {};

TEST_P(RowBuilders, ElementWiseMatchesThePlainLoops) {
    const double scalars[] = {2.5, -0.0, 1e-300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (Fill fill : {Fill::Uniform, Fill::SpecialValues})
        for (size_t n : sizes)
            for (double s : scalars) {
                SCOPED_TRACE("n = " + std::to_string(n) + ", s = " + std::to_string(s));
                const Rows a = randomRows(3, n, fill, rng), b = randomRows(3, n, fill, rng);
                const std::vector<Rows> expected = referenceElementWise(a, b, s);
                const std::vector<Rows> actual = GetParam().elementWise(a, b, s);
                for (size_t k = 0; k < expected.size(); ++k) expectSameBits(expected[k], actual[k]);
            }
}

TEST_P(RowBuilders, TransposeAndCopyMoveEveryBitPattern) {
    // Shapes on both sides of every block width (2, 4), and elements of
    // random bits: NaN payloads, signed zeros and subnormals move unchanged.
    const size_t orders[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 64, 65};
    for (size_t m : orders)
        for (size_t n : orders) {
            Rows a(m, std::vector<double>(n));
            for (auto& row : a)
                for (double& x : row) {
                    const uint64_t word = rng();
                    std::memcpy(&x, &word, sizeof x);
                }
            const Rows t = GetParam().transpose(a), copy = GetParam().copy(a);
            ASSERT_EQ(t.size(), n);
            ASSERT_EQ(copy.size(), m);
            for (size_t i = 0; i < m; ++i) {
                ASSERT_EQ(copy[i].size(), n);
                ASSERT_EQ(std::memcmp(copy[i].data(), a[i].data(), n * sizeof(double)), 0) << m << " x " << n;
            }
            for (size_t j = 0; j < n; ++j) {
                ASSERT_EQ(t[j].size(), m);
                for (size_t i = 0; i < m; ++i)
                    ASSERT_EQ(std::memcmp(&t[j][i], &a[i][j], sizeof(double)), 0)
                        << m << " x " << n << " at (" << i << ", " << j << ")";
            }
        }
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, RowBuilders, ::testing::ValuesIn(isapaths::rowBuilderCases()),
                         [](const auto& info) { return info.param.name; });

// The header on its own, without Python.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "tavrel.hpp"
#include "test_support.hpp"

using tavrel::Matrix;

namespace {

// Prints into a fresh stream, so the stream's default precision of six significant digits applies.
std::string text(const Matrix& m) {
    std::ostringstream os;
    os << m;
    return os.str();
}

}  // namespace

TEST(Construction, FromRowsKeepsShapeAndValues) {
    Matrix m({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(m.shape(), std::make_pair(size_t{2}, size_t{3}));
    EXPECT_EQ(m(1, 2), 6.0);
    EXPECT_EQ(m(0, 0), 1.0);
}

// Empty rows are accepted as zero columns, unlike an empty list of rows.
TEST(Construction, EmptyRowsGiveZeroColumns) {
    EXPECT_EQ(Matrix(Rows{{}}).shape(), std::make_pair(size_t{1}, size_t{0}));
    EXPECT_EQ(Matrix(Rows{{}, {}}).shape(), std::make_pair(size_t{2}, size_t{0}));
}

TEST(Construction, RefusesEmptyAndRaggedRows) {
    EXPECT_THROW(Matrix(Rows{}), std::invalid_argument);
    EXPECT_EQ(messageOf([] { Matrix(Rows{}); }),
              "Matrix is empty. Expected `const std::vector<std::vector<double>>& container`");
    // Every row must match the others in length, so an empty row beside a nonempty one is ragged
    // as well.
    for (const auto& rows : {Rows{{1, 2}, {3}},
                             Rows{{1}, {2, 3}},
                             Rows{{}, {1}}}) {
        EXPECT_THROW(Matrix{rows}, std::invalid_argument);
        EXPECT_EQ(messageOf([&] { Matrix{rows}; }), "Inconsistent row sizes in matrix");
    }
}

TEST(Construction, FromSizeFillsAndRefusesZero) {
    // The fill value's sign is kept; signbit is needed because -0.0 == 0.0.
    Matrix m(2, 3, -0.0);
    EXPECT_EQ(m.shape(), std::make_pair(size_t{2}, size_t{3}));
    EXPECT_TRUE(std::signbit(m(1, 2)));
    // Any zero dimension is refused, whichever side it is on.
    for (auto shape : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
        EXPECT_EQ(messageOf([&] { Matrix(shape.first, shape.second, 1.0); }),
                  "Matrix dimensions must be greater than 0.");
    }
}

// 2^62 doubles exceed what std::vector can hold. The container's std::length_error reaches the
// caller as it is, not as a library message.
TEST(Construction, HugeSizesSurfaceTheContainersErrors) {
    EXPECT_THROW(Matrix(1, size_t{1} << 62, 0.0), std::length_error);
    EXPECT_THROW(Matrix(size_t{1} << 62, 1, 0.0), std::length_error);
}

// The matrix keeps its own elements. Changing the source rows after construction, or changing a
// copy, leaves a as it was.
TEST(Construction, CopiesAreIndependent) {
    std::vector<std::vector<double>> rows{{1, 2}};
    Matrix a(rows);
    rows[0][0] = 9;
    Matrix b = a;
    b(0, 1) = 7;
    EXPECT_EQ(a(0, 0), 1.0);
    EXPECT_EQ(a(0, 1), 2.0);
    EXPECT_EQ(b(0, 1), 7.0);
}

// An index equal to the row or column count is refused. With zero columns, every column index is
// out of range.
TEST(ElementAccess, ChecksBothBounds) {
    Matrix m({{1, 2}, {3, 4}});
    m(0, 1) = 7;
    EXPECT_EQ(m(0, 1), 7.0);
    for (auto index : {std::pair{2, 0}, std::pair{0, 2}, std::pair{2, 2}}) {
        EXPECT_EQ(messageOf([&] { m(index.first, index.second); }), "Index out of bounds");
    }
    Matrix noColumns(Rows{{}});
    EXPECT_THROW(noColumns(0, 0), std::out_of_range);
}

// The layout is an opening bracket line, then each row indented by two spaces with its elements
// separated by ", ". Each row except the last ends in a comma, and a closing bracket and newline
// finish it.
TEST(TextForm, Layout) {
    EXPECT_EQ(text(Matrix(Rows{{5}})), "[\n  [5]\n]\n");
    EXPECT_EQ(text(Matrix(Rows{{1, 2}, {3, 4}})), "[\n  [1, 2],\n  [3, 4]\n]\n");
    EXPECT_EQ(text(Matrix(Rows{{}, {}})), "[\n  [],\n  []\n]\n");
    EXPECT_EQ(text(Matrix(Rows{{1}, {2}, {3}})), "[\n  [1],\n  [2],\n  [3]\n]\n");
}

// Six significant digits: 9.999995e5 rounds up to 1e+06, and -0.0 prints as -0.
TEST(TextForm, DefaultNumberFormat) {
    const double inf = std::numeric_limits<double>::infinity();
    Matrix m({{1.0 / 3, 1.234567e6, 9.999995e5, 0.00001, -0.0, -inf, 1e-7}});
    EXPECT_EQ(text(m), "[\n  [0.333333, 1.23457e+06, 1e+06, 1e-05, -0, -inf, 1e-07]\n]\n");
}

// Any precision set on the stream is honoured.
TEST(TextForm, UsesTheStreamsFormat) {
    std::ostringstream os;
    os.precision(10);
    os << Matrix(Rows{{1.0 / 3}});
    EXPECT_EQ(os.str(), "[\n  [0.3333333333]\n]\n");
}

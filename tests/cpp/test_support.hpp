// Helpers shared by the C++ tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tavrel.hpp"

using Rows = std::vector<std::vector<double>>;

// Shared by the tests for special elements and expected values.
inline const double kInf = std::numeric_limits<double>::infinity();
inline const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The what() text of the exception f throws, or "<no exception>".
template <typename F>
std::string messageOf(F&& f) {
    // Only std::exception and its subclasses are caught; any other thrown type passes through.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// Every element of m, row by row (taken from a copy: element access is non-const).
inline Rows rowsOf(tavrel::Matrix m) {
    const auto [nrows, ncols] = m.shape();
    // A zero-column matrix yields rows of empty vectors, matching Rows{{}} and similar.
    Rows rows(nrows, std::vector<double>(ncols));
    for (size_t i = 0; i < nrows; ++i)
        for (size_t j = 0; j < ncols; ++j) rows[i][j] = m(i, j);
    return rows;
}

// Identical doubles: -0.0 differs from +0.0, any NaN matches any NaN.
inline bool sameBits(double a, double b) {
    // Bit comparison would separate NaN payloads and == never matches NaN, so NaN is handled
    // first. memcpy then compares the representations, which makes -0.0 and +0.0 differ.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

inline std::string hexOf(double x) {
    std::ostringstream os;
    // Hexfloat shows every bit, for example 0.5 as 0x1p-1, so a last-ulp difference is visible in
    // failures.
    os << std::hexfloat << x;
    return os.str();
}

// For EXPECT_PRED_FORMAT2(SameBits, actual, expected).
inline ::testing::AssertionResult SameBits(const char* actualText, const char* expectedText, double actual,
                                           double expected) {
    if (sameBits(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << hexOf(actual) << ", expected " << expectedText
                                         << " = " << hexOf(expected);
}

// For EXPECT_PRED_FORMAT2(SameRows, matrix, expectedRows).
inline ::testing::AssertionResult SameRows(const char* actualText, const char*, const tavrel::Matrix& actual,
                                           const Rows& expected) {
    // Row count and each row's length are checked before any element, so a shape mismatch is
    // reported instead of indexing past a row.
    const Rows rows = rowsOf(actual);
    if (rows.size() != expected.size())
        return ::testing::AssertionFailure() << actualText << " has " << rows.size() << " rows, expected "
                                             << expected.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() != expected[i].size())
            return ::testing::AssertionFailure() << actualText << " row " << i << " has " << rows[i].size()
                                                 << " elements, expected " << expected[i].size();
        for (size_t j = 0; j < rows[i].size(); ++j)
            if (!sameBits(rows[i][j], expected[i][j]))
                return ::testing::AssertionFailure() << actualText << "[" << i << "][" << j << "] is "
                                                     << hexOf(rows[i][j]) << ", expected " << hexOf(expected[i][j]);
    }
    return ::testing::AssertionSuccess();
}

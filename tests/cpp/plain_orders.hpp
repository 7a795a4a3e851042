// The stated orders as plain loops, one rounded operation at a time: the
// reference that the kernel tests and the kernel fuzzer compare every
// instruction set's kernels with. Protected from contraction like the
// library, so that they keep their meaning in a build without -ffp-contract=off.
#pragma once

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tavrel/unfused.hpp"

namespace plain {

using Rows = std::vector<std::vector<double>>;

TAVREL_UNFUSED_BEGIN

inline TAVREL_UNFUSED Rows referenceProduct(const Rows& a, const Rows& b) {
    const size_t m = a.size(), k = b.size(), n = b[0].size();
    Rows c(m, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < n; ++j) {
            double sum = 0.0;
            for (size_t p = 0; p < k; ++p) sum = sum + a[i][p] * b[p][j];
            c[i][j] = sum;
        }
    return c;
}

inline TAVREL_UNFUSED double referenceDeterminant(Rows LU) {
    const size_t n = LU.size();
    int swaps = 0;
    for (size_t i = 0; i < n; ++i) {
        double maxVal = std::fabs(LU[i][i]);
        size_t pivotRow = i;
        for (size_t k = i + 1; k < n; ++k)
            if (std::fabs(LU[k][i]) > maxVal) {
                maxVal = std::fabs(LU[k][i]);
                pivotRow = k;
            }
        if (maxVal < 1e-12) return 0.0;
        if (pivotRow != i) {
            std::swap(LU[i], LU[pivotRow]);
            ++swaps;
        }
        for (size_t j = i + 1; j < n; ++j) {
            LU[j][i] = LU[j][i] / LU[i][i];
            for (size_t k = i + 1; k < n; ++k) LU[j][k] = LU[j][k] - LU[j][i] * LU[i][k];
        }
    }
    double det = swaps % 2 ? -1.0 : 1.0;
    for (size_t i = 0; i < n; ++i) det = det * LU[i][i];
    return det;
}

inline TAVREL_UNFUSED Rows referenceInverse(Rows A) {
    const size_t n = A.size();
    Rows I(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) I[i][i] = 1.0;
    for (size_t i = 0; i < n; ++i) {
        size_t pivot = i;
        for (size_t j = i + 1; j < n; ++j)
            if (std::fabs(A[j][i]) > std::fabs(A[pivot][i])) pivot = j;
        if (std::fabs(A[pivot][i]) < 1e-9) throw std::runtime_error("Singular matrix");
        std::swap(A[i], A[pivot]);
        std::swap(I[i], I[pivot]);
        const double pivotVal = A[i][i];
        for (size_t j = 0; j < n; ++j) {
            A[i][j] = A[i][j] / pivotVal;
            I[i][j] = I[i][j] / pivotVal;
        }
        for (size_t k = 0; k < n; ++k) {
            if (k == i) continue;
            const double factor = A[k][i];
            for (size_t j = 0; j < n; ++j) {
                A[k][j] = A[k][j] - A[i][j] * factor;
                I[k][j] = I[k][j] - I[i][j] * factor;
            }
        }
    }
    return I;
}

// Same shape and every |a - b| <= eps; a NaN difference is not greater than eps.
inline TAVREL_UNFUSED bool referenceWithinTolerance(const Rows& a, const Rows& b, double eps) {
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[i].size(); ++j)
            if (std::fabs(a[i][j] - b[i][j]) > eps) return false;
    return true;
}

// a + b, a - b, a + s, a - s, s - a and a * s, element by element.
inline TAVREL_UNFUSED std::vector<Rows> referenceElementWise(const Rows& a, const Rows& b, double s) {
    std::vector<Rows> results(6, a);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[i].size(); ++j) {
            const double x = a[i][j], y = b[i][j];
            const double values[] = {x + y, x - y, x + s, x - s, s - x, x * s};
            for (size_t k = 0; k < results.size(); ++k) results[k][i][j] = values[k];
        }
    return results;
}

TAVREL_UNFUSED_END

}  // namespace plain

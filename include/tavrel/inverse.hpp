// Inverse by Gauss-Jordan elimination with partial pivoting on [A | I], blocked.
//
// Steps are taken a panel of columns at a time. Within the panel each step
// searches the pivot, swaps rows, normalises the pivot row and eliminates
// every other row, but only over the panel's columns; the factor of each row
// stays in the column it eliminated (that column is never read again). The
// remaining columns of A and all columns of I then receive the panel's steps
// in order: the panel's own rows step by step, every other row as one product
// of its factors with the snapshots of the pivot rows. A panel is itself
// factorised that way, a narrower panel at a time. Each element sees the
// same operations in the same order as in the unblocked elimination. Columns
// of I that no step has touched yet are carried as signs of zeros instead
// (identity_side.hpp), which halves the work on I.
#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gemm.hpp"
#include "identity_side.hpp"
#include "row_arithmetic.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

template <class G>
struct Inverse {
    using V = typename G::Vector;
    // Narrow panels leave more of the work to the product kernel, wide ones
    // let it keep its sums in registers longer; measured best: 16 columns up
    // to order 256, 32 up to 512, 64 above.
    static constexpr size_t panelWidthFor(size_t n) { return n <= 256 ? 16 : n <= 512 ? 32 : 64; }
    // Each step of the narrow panel runs over every row; past its columns the
    // product does that work, and the inverse took a tenth less time than
    // with the whole panel eliminated step by step.
    static constexpr size_t narrowWidth = 16;
    static constexpr size_t chunkWidth = 512;  // columns per trailing update, bounds the snapshot buffer
    // A: a copy of the square matrix (destroyed); I: the identity, becomes the inverse.
    // A pivot below EPS in absolute value makes the matrix singular.
    static TAVREL_INLINE void run(Rows& A, Rows& I, double EPS) {
        const size_t n = A.size(), panelWidth = panelWidthFor(n);
        Rows snapshots(std::min(panelWidth, n), std::vector<double>(std::min(chunkWidth, n)));
        IdentitySide identity(n);
        for (size_t p = 0; p < n; p += panelWidth) {
            const size_t end = std::min(p + panelWidth, n);
            factorPanel(A, I, identity, p, end, EPS, snapshots);
            identity.beginPanel(I, A, p, end);
            for (size_t c0 = end; c0 < n; c0 += chunkWidth)
                applyPanel(A, p, end, A, c0, std::min(c0 + chunkWidth, n), snapshots);
            const size_t computed = identity.computed();
            for (size_t c0 = 0; c0 < computed; c0 += chunkWidth)
                applyPanel(A, p, end, I, c0, std::min(c0 + chunkWidth, computed), snapshots);
            identity.endPanel(A, p, end);
        }
        identity.finish(I);
    }

    // Steps p .. end-1 over columns p .. end-1 of A; leaves pivots on the diagonal and factors beside it.
    static TAVREL_INLINE void factorPanel(Rows& A, Rows& I, IdentitySide& identity, size_t p, size_t end,
                                          double EPS, Rows& snapshots) {
        for (size_t q = p; q < end; q += narrowWidth) {
            const size_t narrowEnd = std::min(q + narrowWidth, end);
            eliminateColumns(A, I, identity, q, narrowEnd, EPS);
            if (narrowEnd < end) applyPanel(A, q, narrowEnd, A, narrowEnd, end, snapshots);
        }
    }

    // Steps p .. end-1 over columns p .. end-1 of A, one step at a time.
    static TAVREL_INLINE void eliminateColumns(Rows& A, Rows& I, IdentitySide& identity, size_t p, size_t end,
                                               double EPS) {
        const size_t n = A.size();
        for (size_t i = p; i < end; ++i) {
            size_t pivot = i;
            for (size_t j = i + 1; j < n; ++j)
                if (std::fabs(A[j][i]) > std::fabs(A[pivot][i])) pivot = j;  // ties keep the earlier row
            if (std::fabs(A[pivot][i]) < EPS) throw std::runtime_error("Singular matrix");
            std::swap(A[i], A[pivot]);
            std::swap(I[i], I[pivot]);
            identity.swapRows(i, pivot);
            double* pivotRow = A[i].data();
            const double pivotVal = pivotRow[i];
            divideInto<V>(pivotRow + i + 1, pivotRow + i + 1, pivotVal, end - i - 1);
            for (size_t k = 0; k < n; ++k) {
                if (k == i) continue;
                double* row = A[k].data();
                subtractScaled<V>(row + i + 1, pivotRow + i + 1, row[i], end - i - 1);
            }
        }
    }

    // Steps p .. end-1 over columns c0 .. c1-1 of X (A's trailing columns or I).
    static TAVREL_INLINE void applyPanel(const Rows& A, size_t p, size_t end, Rows& X, size_t c0, size_t c1,
                                         Rows& snapshots) {
        const size_t n = A.size(), width = c1 - c0;
        for (size_t i = p; i < end; ++i) {
            double* pivotRow = X[i].data() + c0;
            const double pivotVal = A[i][i];
            double* snapshot = snapshots[i - p].data();
            divideInto<V>(pivotRow, snapshot, pivotVal, width);
            for (size_t q = p; q < end; ++q)
                if (q != i) subtractScaled<V>(X[q].data() + c0, snapshot, A[q][i], width);
        }
        const ConstRows pivotRows{snapshots.data(), 0};
        G::template run<Fold::Subtract>(p, width, end - p, ConstRows{A.data(), p}, pivotRows,
                                        MutableRows{X.data(), c0});
        G::template run<Fold::Subtract>(n - end, width, end - p, ConstRows{A.data() + end, p}, pivotRows,
                                        MutableRows{X.data() + end, c0});
    }
};

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

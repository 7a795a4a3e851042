// Determinant by LU factorisation with partial pivoting, blocked.
//
// Columns are factorised a panel at a time; the rows of U to the right of the
// panel are then finished in step order and the trailing matrix receives the
// panel's rank updates as one product. A panel is itself factorised that way,
// a narrower panel at a time. Every element still sees the updates of steps
// 0, 1, 2, ... in turn, so the factors equal the unblocked ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include "gemm.hpp"
#include "row_arithmetic.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

template <class G>
struct Determinant {
    using V = typename G::Vector;
    // Narrow panels leave more of the work to the product kernel, wide ones
    // let it keep its sums in registers longer; measured best: 16 columns up
    // to order 320, 32 up to 768, 128 above.
    static constexpr size_t panelWidthFor(size_t n) { return n <= 320 ? 16 : n <= 768 ? 32 : 128; }
    // Each step of the narrow panel runs over every row below it; past its
    // columns the product does that work.
    static constexpr size_t narrowWidth = 16;
    static constexpr double pivotThreshold = 1e-12;

    // LU: a copy of the rows of a square matrix, factorised in place.
    static TAVREL_INLINE double run(Rows& LU) {
        const size_t n = LU.size();
        int numRowSwaps = 0;
        const size_t panelWidth = panelWidthFor(n);
        for (size_t p = 0; p < n; p += panelWidth) {
            const size_t end = std::min(p + panelWidth, n);
            for (size_t q = p; q < end; q += narrowWidth) {
                const size_t narrowEnd = std::min(q + narrowWidth, end);
                if (!eliminateColumns(LU, q, narrowEnd, numRowSwaps)) return 0.0;
                applySteps(LU, q, narrowEnd, narrowEnd, end);
            }
            applySteps(LU, p, end, end, n);
        }
        double det = numRowSwaps % 2 ? -1.0 : 1.0;
        for (size_t i = 0; i < n; ++i) det = det * LU[i][i];
        return det;
    }

    // Steps p .. end-1 over columns p .. end-1, one step at a time; false at a pivot below the threshold.
    static TAVREL_INLINE bool eliminateColumns(Rows& LU, size_t p, size_t end, int& numRowSwaps) {
        const size_t n = LU.size();
        for (size_t i = p; i < end; ++i) {
            double maxVal = std::fabs(LU[i][i]);
            size_t pivotRow = i;
            for (size_t k = i + 1; k < n; ++k) {
                const double val = std::fabs(LU[k][i]);
                if (val > maxVal) {  // ties keep the earlier row; NaN never wins
                    maxVal = val;
                    pivotRow = k;
                }
            }
            if (maxVal < pivotThreshold) return false;
            if (pivotRow != i) {
                std::swap(LU[i], LU[pivotRow]);
                ++numRowSwaps;
            }
            const double* pivot = LU[i].data();
            for (size_t j = i + 1; j < n; ++j) {
                double* row = LU[j].data();
                row[i] = row[i] / pivot[i];
                subtractScaled<V>(row + i + 1, pivot + i + 1, row[i], end - i - 1);
            }
        }
        return true;
    }

    // Steps p .. end-1 over columns c0 .. c1-1: the rows of U step by step,
    // the rows below as one product of their factors with those rows.
    static TAVREL_INLINE void applySteps(Rows& LU, size_t p, size_t end, size_t c0, size_t c1) {
        if (c0 == c1) return;  // a panel's last narrow panel, the last panel: no columns left
        const size_t n = LU.size();
        for (size_t r = p + 1; r < end; ++r) {
            double* row = LU[r].data();
            for (size_t i = p; i < r; ++i) subtractScaled<V>(row + c0, LU[i].data() + c0, row[i], c1 - c0);
        }
        G::template run<Fold::Subtract>(n - end, c1 - c0, end - p, ConstRows{LU.data() + end, p},
                                        ConstRows{LU.data() + p, c0}, MutableRows{LU.data() + end, c0});
    }
};

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

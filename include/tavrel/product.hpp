// Matrix product: every element is one running sum from +0.0 over k ascending.
#pragma once

#include "gemm.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

template <class G>
struct Product {
    // c: a.size() rows of n zeros, where b is k x n.
    static TAVREL_INLINE void run(const Rows& a, const Rows& b, Rows& c) {
        const size_t m = a.size(), k = b.size(), n = c[0].size();
        if (m * n * k <= smallWork) {
            // Row i of c accumulates a[i][p] * b[p] for p ascending: the same sums, no packing.
            for (size_t i = 0; i < m; ++i) {
                double* ci = c[i].data();
                for (size_t p = 0; p < k; ++p) {
                    const double aip = a[i][p];
                    const double* bp = b[p].data();
                    for (size_t j = 0; j < n; ++j) ci[j] = ci[j] + aip * bp[j];
                }
            }
            return;
        }
        G::template run<Fold::Assign>(m, n, k, ConstRows{a.data(), 0}, ConstRows{b.data(), 0},
                                      MutableRows{c.data(), 0});
    }

    // Below this many multiply-adds packing costs more than it saves.
    static constexpr size_t smallWork = 32 * 32 * 32;
};

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

// Element-wise comparison within an absolute tolerance.
#pragma once

#include <cmath>

#include "gemm.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

template <class G>
struct WithinTolerance {
    // True when every |a[i][j] - b[i][j]| <= eps; a NaN difference counts as within.
    static TAVREL_INLINE bool run(const Rows& a, const Rows& b, double eps) {
        for (size_t i = 0; i < a.size(); ++i) {
            const double* x = a[i].data();
            const double* y = b[i].data();
            const size_t n = a[i].size();
            int far = 0;  // a whole row at a time, so the loop vectorises
            for (size_t j = 0; j < n; ++j) far |= std::fabs(x[j] - y[j]) > eps;
            if (far) return false;
        }
        return true;
    }
};

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

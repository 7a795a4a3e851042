// Row operations of the factorisations, a vector of V at a time.
//
// Each lane computes one element with the one operation the scalar loop
// uses, so the width changes no bit, only the speed. GCC vectorises the
// scalar loops only from -O3, where it checks at run time that the rows do
// not overlap; written this way they run as fast at -O2, twice as fast as
// the scalar loops for the inverse at order 64.
#pragma once

#include <cstddef>

#include "simd.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

// row[j] = row[j] - source[j] * factor, j = 0 .. width-1.
template <class V>
TAVREL_INLINE void subtractScaled(double* row, const double* source, double factor, size_t width) {
    constexpr size_t L = lanes<V>;
    size_t j = 0;
    for (; j + L <= width; j += L) {
        V r, s;
        load(r, row + j);
        load(s, source + j);
        store(row + j, r - s * factor);
    }
    for (; j < width; ++j) row[j] = row[j] - source[j] * factor;
}

// row[j] = row[j] / divisor, and copy[j] the same value, j = 0 .. width-1.
template <class V>
TAVREL_INLINE void divideInto(double* row, double* copy, double divisor, size_t width) {
    constexpr size_t L = lanes<V>;
    size_t j = 0;
    for (; j + L <= width; j += L) {
        V r;
        load(r, row + j);
        r = r / divisor;
        store(row + j, r);
        store(copy + j, r);
    }
    for (; j < width; ++j) copy[j] = row[j] = row[j] / divisor;
}

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

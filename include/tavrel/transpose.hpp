// Transposition, a band of output rows at a time, through register blocks.
//
// Each band of L output rows (L: the lanes of the vector type) is made at its
// final size, zeros first, and filled by L x L blocks transposed in
// registers: pieces of L source rows read as vectors, whole vectors written
// to the L output rows.
// Only elements move, so every path gives the same bits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "simd.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"
#include "vector_entry.hpp"

// The register blocks move elements without arithmetic and stay outside the
// region: their intrinsics are compiled for the consumer's floating-point
// unit, and a function that inlines them must be compiled for the same one.
TAVREL_DETAIL_BEGIN

#if TAVREL_X86_DISPATCH
// Two rows' pairs at a time: the low and high elements of each pair are the two columns.
inline void transposeBlock(VectorTag<Vec2>, const double* const* src, size_t j, double* const* out, size_t i) {
    const __m128d a = _mm_loadu_pd(src[0] + j), b = _mm_loadu_pd(src[1] + j);
    _mm_storeu_pd(out[0] + i, _mm_unpacklo_pd(a, b));
    _mm_storeu_pd(out[1] + i, _mm_unpackhi_pd(a, b));
}

// Rows r and r + 2 share a vector, a pair from each, loaded straight into its
// halves; one unpack per column then finishes the block.
TAVREL_TARGET("avx2")
inline void transposeBlock(VectorTag<Vec4>, const double* const* src, size_t j, double* const* out, size_t i) {
    __m256d halves[2][2];  // [pair of columns][row 0 or 1, with row 2 or 3 in the high half]
    for (size_t p = 0; p < 2; ++p)
        for (size_t r = 0; r < 2; ++r)
            halves[p][r] = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(src[r] + j + 2 * p)),
                                                _mm_loadu_pd(src[r + 2] + j + 2 * p), 1);
    for (size_t p = 0; p < 2; ++p) {
        _mm256_storeu_pd(out[2 * p] + i, _mm256_unpacklo_pd(halves[p][0], halves[p][1]));
        _mm256_storeu_pd(out[2 * p + 1] + i, _mm256_unpackhi_pd(halves[p][0], halves[p][1]));
    }
}
#endif

TAVREL_DETAIL_END

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

// out[q][i + r] = src[r][j + q] for r, q from 0 to L - 1: the L x L block of
// rows src[0 .. L-1] at column j, transposed into the rows out at column i.
template <class V>
TAVREL_INLINE void transposeBlock(VectorTag<V>, const double* const* src, size_t j, double* const* out, size_t i) {
    for (size_t q = 0; q < lanes<V>; ++q)
        for (size_t r = 0; r < lanes<V>; ++r) out[q][i + r] = src[r][j + q];
}


// The transpose of `count` source rows of at least `length` elements: rows
// 0 .. length-1, row k holding src[0][k], ..., src[count-1][k].
template <class V>
TAVREL_INLINE std::vector<std::vector<double>> transposedRowsWith(VectorTag<V> tag, const double* const* src,
                                                                  size_t count, size_t length) {
    constexpr size_t L = lanes<V>;
    std::vector<std::vector<double>> rows;
    rows.reserve(length);
    for (size_t k0 = 0; k0 < length; k0 += L) {
        const size_t width = std::min(L, length - k0);
        double* band[L];
        for (size_t q = 0; q < width; ++q) band[q] = rows.emplace_back(count).data();
        size_t i = 0;
        if (width == L)
            for (; i + L <= count; i += L) transposeBlock(tag, src + i, k0, band, i);
        for (; i < count; ++i)  // past the last whole block, or every element of a narrow last band
            for (size_t q = 0; q < width; ++q) band[q][i] = src[i][k0 + q];
    }
    return rows;
}

inline std::vector<std::vector<double>> transposedRows(const double* const* src, size_t count, size_t length) {
    return withWideVectors([&](auto tag) { return transposedRowsWith(tag, src, count, length); });
}

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

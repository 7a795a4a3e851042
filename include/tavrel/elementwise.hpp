// Element-wise results and copied rows, each row allocated at its final size
// and written once.
//
// A row is filled straight from the operands through std::vector's range
// constructor (appendGeneratedRow): no zeros first, no copy to edit
// afterwards. The loop runs inside an entry compiled for AVX2 where the CPU has it
// (vector_entry.hpp); every lane computes one element with the one operation
// the scalar loop uses, so the width changes no bit, only the speed.
#pragma once

#include <cstddef>
#include <vector>

#include "generated_row.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"
#include "vector_entry.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

// Rows 0 .. nrows-1 of element(i, j), j from 0 to cols-1, each computed in that order.
template <class V, class Element>
TAVREL_INLINE std::vector<std::vector<double>> elementRowsWith(VectorTag<V>, size_t nrows, size_t cols,
                                                               const Element& element) {
    std::vector<std::vector<double>> rows;
    rows.reserve(nrows);
    for (size_t i = 0; i < nrows; ++i) appendGeneratedRow(rows, cols, [&](size_t j) { return element(i, j); });
    return rows;
}

template <class Element>
std::vector<std::vector<double>> elementRows(size_t nrows, size_t cols, const Element& element) {
    return withBestVectors([&](auto tag) { return elementRowsWith(tag, nrows, cols, element); });
}

// Rows 0 .. nrows-1, row i a copy of starts[i][0 .. cols-1]. A loop of
// 256-bit vectors made m.vStack(m) at n = 256 9 % faster than memcpy.
inline std::vector<std::vector<double>> copiedRows(const double* const* starts, size_t nrows, size_t cols) {
    return withWideVectors([&](auto tag) {
        return elementRowsWith(tag, nrows, cols, [&](size_t i, size_t j) { return starts[i][j]; });
    });
}

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

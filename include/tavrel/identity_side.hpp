// The identity half of Gauss-Jordan elimination, computed only where it has
// been touched.
//
// Column c of the identity first takes part in the arithmetic at the step
// whose pivot row started as row c. Until then it holds its 1 and zeros, and
// the row operations change nothing but the signs of those zeros: a zero
// divided by a negative pivot becomes -0.0, and x - y with zeros x and y is
// -0.0 only when x is -0.0 and y is +0.0. So an untouched column is
// kept as sign bits, 64 to a word, and written out as doubles when a panel
// first touches it; from then on it is computed like any other. The written
// columns are kept in the order in which they were touched, so that they form
// one block, and put back in place at the end.
//
// The rule holds while every factor and pivot is finite: zero times an
// infinity is NaN. A panel with a non-finite value writes out all columns and
// the elimination continues on all of them.
#pragma once

#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "gemm.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

class IdentitySide {
public:
    // The sign bits take n * n / 8 bytes; above this order every column is computed from the start.
    static constexpr size_t maxTrackedOrder = 4096;

    TAVREL_INLINE explicit IdentitySide(size_t order)
        : n(order),
          words((order + 63) / 64),
          tracking(order <= maxTrackedOrder),
          written(tracking ? 0 : order),
          origin(order),
          columnOf(order),
          signs(tracking ? order * words : 0) {
        std::iota(origin.begin(), origin.end(), size_t{0});
        std::iota(columnOf.begin(), columnOf.end(), size_t{0});
    }

    // Columns [0, computed()) of the identity half hold values.
    size_t computed() const { return written; }

    // Follows an exchange of rows i and j (the caller exchanges the rows themselves).
    TAVREL_INLINE void swapRows(size_t i, size_t j) {
        if (!tracking) return;
        std::swap(origin[i], origin[j]);
        std::swap_ranges(bits(i), bits(i) + words, bits(j));
    }

    // Before steps p .. end-1 reach W: writes out the columns these steps touch first.
    TAVREL_INLINE void beginPanel(Rows& W, const Rows& A, size_t p, size_t end) {
        if (!tracking) return;
        const size_t last = panelIsFinite(A, p, end) ? end : n;
        for (size_t t = p; t < last; ++t) {
            columnOf[t] = origin[t];
            writeOut(W, t);
        }
        written = last;
        tracking = last < n;
    }

    // After steps p .. end-1: carries the signs of the untouched columns' zeros through them.
    TAVREL_INLINE void endPanel(const Rows& A, size_t p, size_t end) {
        if (!tracking) return;
        for (size_t s = p; s < end; ++s) {
            uint64_t* pivotRow = bits(s);
            const uint64_t divided = signMask(A[s][s]);  // zero / pivot
            for (size_t w = 0; w < words; ++w) pivotRow[w] ^= divided;
            for (size_t k = 0; k < n; ++k) {
                if (k == s) continue;
                uint64_t* row = bits(k);
                const uint64_t factor = signMask(A[k][s]);  // row - pivotRow * factor
                for (size_t w = 0; w < words; ++w) row[w] &= ~(pivotRow[w] ^ factor);
            }
        }
    }

    // Puts every written column back at its place: column t of W is column columnOf[t].
    TAVREL_INLINE void finish(Rows& W) const {
        bool inPlace = true;
        for (size_t t = 0; t < n; ++t) inPlace = inPlace && columnOf[t] == t;
        if (inPlace) return;
        std::vector<double> reordered(n);
        for (auto& row : W) {
            for (size_t t = 0; t < n; ++t) reordered[columnOf[t]] = row[t];
            row.swap(reordered);
        }
    }

private:
    TAVREL_INLINE uint64_t* bits(size_t row) { return signs.data() + row * words; }

    static TAVREL_INLINE uint64_t signMask(double x) { return std::signbit(x) ? ~uint64_t{0} : 0; }

    // Factors and pivots of the panel: column s of A holds the factor of every row at step s.
    TAVREL_INLINE bool panelIsFinite(const Rows& A, size_t p, size_t end) const {
        for (const auto& row : A)
            for (size_t s = p; s < end; ++s)
                if (!std::isfinite(row[s])) return false;
        return true;
    }

    // Column t of W as the untouched column columnOf[t] stands now.
    TAVREL_INLINE void writeOut(Rows& W, size_t t) {
        const size_t c = columnOf[t];
        for (size_t k = 0; k < n; ++k) {
            const bool negative = bits(k)[c / 64] >> (c % 64) & 1;
            W[k][t] = origin[k] == c ? 1.0 : negative ? -0.0 : 0.0;
        }
    }

    size_t n, words;
    bool tracking;
    size_t written;
    std::vector<size_t> origin;    // the row of the identity that each row started as
    std::vector<size_t> columnOf;  // the identity column held in each written column
    std::vector<uint64_t> signs;   // per row: bit c set when its zero in untouched column c is -0.0
};

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

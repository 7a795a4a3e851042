// Packed, register-blocked matrix product with a fixed order of operations.
//
// Every element of C receives its terms a[i][k] * b[k][j] one at a time in
// ascending k, each product rounded and then added to (or subtracted from)
// the running value, exactly as the plain triple loop does. Blocking over k
// only stores and reloads the running value, which changes no bit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "simd.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

using Rows = std::vector<std::vector<double>>;

// A window into a row container: element (i, j) is rows[i][col0 + j].
template <class Row>
struct RowWindow {
    Row* rows;
    size_t col0;
    auto row(size_t i) const { return rows[i].data() + col0; }
};
using ConstRows = RowWindow<const std::vector<double>>;
using MutableRows = RowWindow<std::vector<double>>;

// Assign: c = ((+0.0 + t0) + t1) + ...   Subtract: c = ((c - t0) - t1) - ...
enum class Fold { Assign, Subtract };

struct AlignedFree {
    void operator()(double* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using Buffer = std::unique_ptr<double[], AlignedFree>;

inline Buffer allocateBuffer(size_t count) {
    return Buffer(static_cast<double*>(::operator new[](count * sizeof(double), std::align_val_t(64))));
}

// MR rows by NV vectors of V form the register tile; KC, MC and NC size the
// packed blocks of A (kept in L2) and B (one KC x NR panel kept in L1).
template <class V, size_t MR, size_t NV, size_t KC, size_t MC, size_t NC>
struct Gemm {
    static constexpr size_t L = lanes<V>;
    static constexpr size_t NR = NV * L;

    static constexpr size_t roundUp(size_t x, size_t step) { return (x + step - 1) / step * step; }

    // B[k0 .. k0+kc) x [j0 .. j0+nc) as panels of NR columns, k-major; short panels padded with zeros.
    static TAVREL_INLINE void packPanelsOfB(ConstRows b, size_t k0, size_t kc, size_t j0, size_t nc, double* out) {
        for (size_t jp = 0; jp < nc; jp += NR) {
            const size_t width = std::min(NR, nc - jp);
            double* panel = out + jp * kc;
            for (size_t p = 0; p < kc; ++p) {
                const double* src = b.row(k0 + p) + j0 + jp;
                double* dst = panel + p * NR;
                for (size_t j = 0; j < width; ++j) dst[j] = src[j];
                for (size_t j = width; j < NR; ++j) dst[j] = 0.0;
            }
        }
    }

    // A[i0 .. i0+mc) x [k0 .. k0+kc) as panels of MR rows, k-major; short panels padded with zeros.
    static TAVREL_INLINE void packPanelsOfA(ConstRows a, size_t i0, size_t mc, size_t k0, size_t kc, double* out) {
        for (size_t ip = 0; ip < mc; ip += MR) {
            const size_t height = std::min(MR, mc - ip);
            double* panel = out + ip * kc;
            for (size_t r = 0; r < height; ++r) {
                const double* src = a.row(i0 + ip + r) + k0;
                for (size_t p = 0; p < kc; ++p) panel[p * MR + r] = src[p];
            }
            for (size_t r = height; r < MR; ++r)
                for (size_t p = 0; p < kc; ++p) panel[p * MR + r] = 0.0;
        }
    }

    // Where a tile reads its MR rows of A: a packed panel, or the rows themselves.
    struct PackedPanel {
        const double* panel;
        const double* at(size_t p, size_t r) const { return panel + p * MR + r; }
    };
    struct RowPointers {
        const double* rows[MR];
        const double* at(size_t p, size_t r) const { return rows[r] + p; }
    };

    // MR rows by W vectors of C: the full tile for W = NV, a narrower one at the right edge.
    template <bool LoadC, bool Sub, size_t W = NV, class A>
    static TAVREL_INLINE void kernel(size_t kc, const A& a, const double* b, double* const* c) {
        V acc[MR][W];
#pragma GCC unroll 16
        for (size_t r = 0; r < MR; ++r)
#pragma GCC unroll 8
            for (size_t v = 0; v < W; ++v) {
                acc[r][v] = V{};
                if (LoadC) load(acc[r][v], c[r] + v * L);
            }
        for (size_t p = 0; p < kc; ++p) {
            V bv[W];
#pragma GCC unroll 8
            for (size_t v = 0; v < W; ++v) load(bv[v], b + p * NR + v * L);
#pragma GCC unroll 16
            for (size_t r = 0; r < MR; ++r) {
                V ar;
                broadcast(ar, a.at(p, r));
#pragma GCC unroll 8
                for (size_t v = 0; v < W; ++v) {
                    const V term = ar * bv[v];
                    acc[r][v] = Sub ? acc[r][v] - term : acc[r][v] + term;
                }
            }
        }
#pragma GCC unroll 16
        for (size_t r = 0; r < MR; ++r)
#pragma GCC unroll 8
            for (size_t v = 0; v < W; ++v) store(c[r] + v * L, acc[r][v]);
    }

    // A tile of all MR rows and W whole vectors wide, or one W - 1, ... vectors
    // wide, computed straight into C; false for any other width.
    template <bool LoadC, bool Sub, size_t W = NV, class A>
    static TAVREL_INLINE bool wholeVectors(size_t kc, const A& a, const double* b, MutableRows c, size_t i,
                                           size_t j, size_t width) {
        if (width == W * L) {
            double* rows[MR];
            for (size_t r = 0; r < MR; ++r) rows[r] = c.row(i + r) + j;
            kernel<LoadC, Sub, W>(kc, a, b, rows);
            return true;
        }
        if constexpr (W > 1) return wholeVectors<LoadC, Sub, W - 1, A>(kc, a, b, c, i, j, width);
        return false;
    }

    // One MR x NR tile of C at (i, j); a partial tile that is not whole vectors
    // wide goes through a scratch copy.
    template <bool LoadC, bool Sub, class A>
    static TAVREL_INLINE void tile(size_t kc, const A& a, const double* b, MutableRows c, size_t i, size_t j,
                                   size_t height, size_t width) {
        if (height == MR && wholeVectors<LoadC, Sub>(kc, a, b, c, i, j, width)) return;
        double* rows[MR];
        alignas(64) double scratch[MR][NR] = {};
        for (size_t r = 0; r < MR; ++r) rows[r] = scratch[r];
        if (LoadC)
            for (size_t r = 0; r < height; ++r)
                for (size_t q = 0; q < width; ++q) scratch[r][q] = c.row(i + r)[j + q];
        kernel<LoadC, Sub>(kc, a, b, rows);
        for (size_t r = 0; r < height; ++r)
            for (size_t q = 0; q < width; ++q) c.row(i + r)[j + q] = scratch[r][q];
    }

    // The tiles of an mc x nc block of C. A comes packed, or (packedA null)
    // straight from its rows, columns k0 onwards.
    template <bool Sub>
    static TAVREL_INLINE void block(bool loadC, size_t kc, size_t mc, size_t nc, const double* packedA, ConstRows a,
                                    size_t k0, const double* packedB, MutableRows c, size_t i0, size_t j0) {
        for (size_t jr = 0; jr < nc; jr += NR) {
            const size_t width = std::min(NR, nc - jr);
            for (size_t ir = 0; ir < mc; ir += MR) {
                const size_t height = std::min(MR, mc - ir);
                const double* b = packedB + jr * kc;
                if (packedA) {
                    tileOf<Sub>(loadC, kc, PackedPanel{packedA + ir * kc}, b, c, i0 + ir, j0 + jr, height, width);
                } else {
                    RowPointers rows;  // the last row stands in for rows past the end; their sums are dropped
                    for (size_t r = 0; r < MR; ++r) rows.rows[r] = a.row(i0 + ir + std::min(r, height - 1)) + k0;
                    tileOf<Sub>(loadC, kc, rows, b, c, i0 + ir, j0 + jr, height, width);
                }
            }
        }
    }

    template <bool Sub, class A>
    static TAVREL_INLINE void tileOf(bool loadC, size_t kc, const A& a, const double* b, MutableRows c, size_t i,
                                     size_t j, size_t height, size_t width) {
        if (loadC)
            tile<true, Sub>(kc, a, b, c, i, j, height, width);
        else
            tile<false, Sub>(kc, a, b, c, i, j, height, width);
    }

    // C (m x n) folded with A (m x k) times B (k x n). When A is a single
    // block, its rows are read where they are: packing it would cost more
    // than it saves.
    template <Fold fold>
    static TAVREL_INLINE void run(size_t m, size_t n, size_t k, ConstRows a, ConstRows b, MutableRows c) {
        if (m == 0 || n == 0 || k == 0) return;  // with k = 0 the caller's zeros already are the sums
        const size_t kMax = std::min(KC, k);
        const bool packA = m > MC || k > KC;
        const Buffer packedA = packA ? allocateBuffer(roundUp(std::min(MC, m), MR) * kMax) : Buffer();
        const Buffer packedB = allocateBuffer(roundUp(std::min(NC, n), NR) * kMax);
        for (size_t jc = 0; jc < n; jc += NC) {
            const size_t nc = std::min(NC, n - jc);
            for (size_t pc = 0; pc < k; pc += KC) {
                const size_t kc = std::min(KC, k - pc);
                packPanelsOfB(b, pc, kc, jc, nc, packedB.get());
                for (size_t ic = 0; ic < m; ic += MC) {
                    const size_t mc = std::min(MC, m - ic);
                    if (packA) packPanelsOfA(a, ic, mc, pc, kc, packedA.get());
                    if constexpr (fold == Fold::Subtract)
                        block<true>(true, kc, mc, nc, packedA.get(), a, pc, packedB.get(), c, ic, jc);
                    else
                        block<false>(pc > 0, kc, mc, nc, packedA.get(), a, pc, packedB.get(), c, ic, jc);
                }
            }
        }
    }
};

// One compiled product per instruction set and fold, called by the
// algorithms of that set. Out of line: inlined, every call site in the
// factorisations would get its own copy of all the register tiles, and a file
// that includes the header would take twice as long to compile. A call costs
// nothing next to the block it computes. The register tiles suit each set's
// register file: 32 zmm, 16 ymm, 16 xmm. With AVX2 a B panel of 256 rows
// (24 KB) still fits L1, and halving the passes over C made the product at
// n = 1024 about an eighth faster than 128 rows did.
struct GemmAvx512 {
    using Vector = Vec8;  // for the row operations around the product
    template <Fold fold>
    static TAVREL_TARGET("avx512f") TAVREL_UNFUSED TAVREL_NOINLINE void run(size_t m, size_t n, size_t k, ConstRows a,
                                                                          ConstRows b, MutableRows c) {
        Gemm<Vec8, 8, 3, 128, 96, 1536>::run<fold>(m, n, k, a, b, c);
    }
};
struct GemmAvx2 {
    using Vector = Vec4;  // for the row operations around the product
    template <Fold fold>
    static TAVREL_TARGET("avx2") TAVREL_UNFUSED TAVREL_NOINLINE void run(size_t m, size_t n, size_t k, ConstRows a,
                                                                       ConstRows b, MutableRows c) {
        Gemm<Vec4, 4, 3, 256, 96, 1536>::run<fold>(m, n, k, a, b, c);
    }
};
struct GemmBaseline {
    using Vector = Vec2;  // for the row operations around the product
    template <Fold fold>
    static TAVREL_UNFUSED TAVREL_NOINLINE void run(size_t m, size_t n, size_t k, ConstRows a, ConstRows b,
                                                   MutableRows c) {
        Gemm<Vec2, 4, 2, 128, 96, 1536>::run<fold>(m, n, k, a, b, c);
    }
};

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

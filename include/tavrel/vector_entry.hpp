// Runs a row builder compiled for AVX2 where the CPU has it.
//
// build(VectorTag<V>{}) is called from an entry function of the matching
// target, V being that set's vector of doubles. The entry inlines everything
// it calls (flatten), so that loops inside standard library templates, such
// as a row filled from an iterator, are compiled and vectorised for its
// target too; the builder's own instantiation, and every lambda inside it,
// differ from one vector type to the next, so no function compiled for one
// instruction set is shared with another (the two AVX2 entries below, which
// differ only in the width of their arithmetic, do share theirs).
//
// These builders spend most of their time allocating rows, and the clock of
// the core is what decides it. On the Intel Xeon measured, floating-point
// arithmetic on 256-bit vectors (and any instruction on 512-bit ones) lowered
// that clock for a while after it ran, which slowed the interpreter and the
// allocator around the call more than the wider vectors saved: `m * 2.5` at
// n = 64 took 25 % longer from Python with 256-bit arithmetic than with
// 128-bit, and Python code run right after it 18 % longer. AMD's cores keep
// their clock, and there the 256-bit loop is the faster one (`m + m` at
// n = 64 about 8 % faster from Python, the code after it no slower). So Intel
// CPUs run an entry that vectorises arithmetic with 128-bit vectors,
// VEX-encoded, the others one with 256-bit vectors; builders that only move
// data (copies, transposes) run the 256-bit entry on every AVX2 CPU, since
// loads, shuffles and stores do not lower the clock. AVX-512 CPUs run these
// entries as well. (Clang has no per-function setting for the width:
// there both entries use 256-bit vectors.)
#pragma once

#include "simd.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

#define TAVREL_FLATTEN __attribute__((flatten))
// A row loop is a handful of instructions run millions of times: placed across
// a 32-byte boundary, wherever the code before it happened to end, the same
// loop took up to a third longer per element (`m * 2.5` against `m + 2`,
// whose loops differ in that one instruction); and one vector an iteration
// ran at half the speed of a row copy, where eight an iteration, their loads
// ahead of their stores, run at about its speed. GCC aligns the loops of these
// entries to 32 bytes and unrolls them; Clang has no per-function setting
// for either (its vectoriser interleaves by itself).
#if defined(__GNUC__) && !defined(__clang__)
#define TAVREL_ROW_LOOPS __attribute__((optimize("align-loops=32", "unroll-loops")))
#else
#define TAVREL_ROW_LOOPS
#endif
#if defined(__clang__)
#define TAVREL_AVX2_NARROW_ROWS "avx2"
#else
#define TAVREL_AVX2_NARROW_ROWS "avx2,prefer-vector-width=128"
#endif

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

// Names a vector type without passing a value of it: a wide vector passed by
// value would make GCC warn about an ABI it never uses here.
template <class V>
struct VectorTag {
    using Vector = V;
};

template <class Build>
TAVREL_TARGET("avx2") TAVREL_UNFUSED TAVREL_ROW_LOOPS TAVREL_FLATTEN auto withAvx2(const Build& build) {
    return build(VectorTag<Vec4>{});
}

template <class Build>
TAVREL_TARGET(TAVREL_AVX2_NARROW_ROWS) TAVREL_UNFUSED TAVREL_ROW_LOOPS TAVREL_FLATTEN auto withAvx2Narrow(
    const Build& build) {
    return build(VectorTag<Vec4>{});
}

template <class Build>
TAVREL_UNFUSED TAVREL_ROW_LOOPS TAVREL_FLATTEN auto withBaseline(const Build& build) {
    return build(VectorTag<Vec2>{});
}

// For builders that only move data (copies, transposes), whose 256-bit
// loads, shuffles and stores leave the clock alone on every CPU.
template <class Build>
auto withWideVectors(const Build& build) {
    if (bestIsa() == Isa::Baseline) return withBaseline(build);
    return withAvx2(build);
}

// For builders that compute: narrower arithmetic where wide arithmetic costs the clock.
template <class Build>
auto withBestVectors(const Build& build) {
    if (bestIsa() != Isa::Baseline && wideArithmeticLowersClock()) return withAvx2Narrow(build);
    return withWideVectors(build);
}

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

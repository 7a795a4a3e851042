// SIMD building blocks for the kernels and the choice of instruction set.
//
// Kernels are templates over a vector type and are force-inlined into one
// small entry function per instruction set, which carries the matching
// `target` attribute. The wider sets are chosen at run time, so a build for
// baseline x86-64 still uses AVX2 or AVX-512 where the CPU has them.
//
// Vector arithmetic here is element-wise multiply and add or subtract, each
// rounded on its own (-ffp-contract=off): a lane computes exactly what the
// scalar loop computes.
#pragma once

#include <cstddef>
#include <cstring>

#include "target_namespace.hpp"
#include "unfused.hpp"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TAVREL_X86_DISPATCH 1
#define TAVREL_TARGET(isa) __attribute__((target(isa)))
#else
#define TAVREL_X86_DISPATCH 0
#define TAVREL_TARGET(isa)
#endif

// Kernels must be compiled inside the entry function that carries the target.
#define TAVREL_INLINE inline __attribute__((always_inline))
// An entry compiled once per target and called, never copied into its callers.
#define TAVREL_NOINLINE __attribute__((noinline))

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

typedef double Vec2 __attribute__((vector_size(16)));
typedef double Vec4 __attribute__((vector_size(32)));
typedef double Vec8 __attribute__((vector_size(64)));

template <class V>
constexpr size_t lanes = sizeof(V) / sizeof(double);

// Vectors go in and out by reference: a wide vector passed or returned by
// value would make GCC warn about an ABI it never uses here.
template <class V>
TAVREL_INLINE void load(V& v, const double* p) {
    std::memcpy(&v, p, sizeof v);
}

template <class V>
TAVREL_INLINE void store(double* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// x[0] in every lane, read straight from memory. The wide forms are
// vbroadcastsd, a pure load, written as intrinsics of their own instruction
// set: the compiler otherwise merges neighbouring scalars into one vector load
// and spreads them with shuffles that compete with the arithmetic for the same
// execution ports. They are plain inline functions, not forced: each compiler
// inlines them only once the kernel sits inside an entry function of a
// matching target, and refuses to force it earlier.
template <class V>
TAVREL_INLINE void broadcast(V& v, const double* x) {
    for (size_t i = 0; i < lanes<V>; ++i) v[i] = *x;
}

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

// The rest does no arithmetic and stays outside the region: the intrinsics
// are compiled for the consumer's floating-point unit, and a function that
// inlines them must be compiled for the same one.
TAVREL_DETAIL_BEGIN

#if TAVREL_X86_DISPATCH
TAVREL_TARGET("avx2") inline void broadcast(Vec4& v, const double* x) { v = _mm256_broadcast_sd(x); }
TAVREL_TARGET("avx512f") inline void broadcast(Vec8& v, const double* x) { v = _mm512_set1_pd(*x); }
#endif

enum class Isa { Baseline, Avx2, Avx512 };

// The widest instruction set this CPU offers, detected once.
inline Isa bestIsa() {
#if TAVREL_X86_DISPATCH
    static const Isa isa = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) return Isa::Avx512;
        if (__builtin_cpu_supports("avx2")) return Isa::Avx2;
        return Isa::Baseline;
    }();
    return isa;
#else
    return Isa::Baseline;
#endif
}

// Whether 256-bit floating-point arithmetic lowers the core's clock for a
// while after it runs, as it did on the Intel CPUs measured (vector_entry.hpp).
inline bool wideArithmeticLowersClock() {
#if TAVREL_X86_DISPATCH
    static const bool lowers = [] {
        __builtin_cpu_init();
        return __builtin_cpu_is("intel") != 0;
    }();
    return lowers;
#else
    return false;
#endif
}

TAVREL_DETAIL_END

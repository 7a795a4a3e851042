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

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TAVREL_X86_DISPATCH 1
#define TAVREL_TARGET(isa) __attribute__((target(isa)))
#else
#define TAVREL_X86_DISPATCH 0
#define TAVREL_TARGET(isa)
#endif

// Kernels must be compiled inside the entry function that carries the target.
#define TAVREL_INLINE inline __attribute__((always_inline))

namespace tavrel::detail {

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

// x[0] in every lane, read straight from memory. Written as vbroadcastsd, a
// pure load, because the compiler otherwise merges neighbouring scalars into
// one vector load and spreads them with shuffles that compete with the
// arithmetic for the same execution ports.
template <class V>
TAVREL_INLINE void broadcast(V& v, const double* x) {
#if TAVREL_X86_DISPATCH
    if constexpr (sizeof(V) >= 32) {
        asm("vbroadcastsd %1, %0" : "=v"(v) : "m"(*x));
        return;
    }
#endif
    for (size_t i = 0; i < lanes<V>; ++i) v[i] = *x;
}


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

}  // namespace tavrel::detail

// Every name of the library lives in an inline namespace named after the
// target the translation unit is compiled for: tavrel::target_x86_64 for
// baseline x86-64, tavrel::target_x86_64_sse3_ssse3_..._avx2_fma for a
// Haswell, and so on.
//
// The header's functions are inline, and the linker keeps one copy of each,
// from whichever object comes first. If a file compiled with -march=native
// and one compiled for the baseline shared those names, the baseline file
// could run the -march=native copy and fault on an older CPU. With the target
// in the name nothing of the library is shared: each file runs the code
// compiled for its own target. The name has a part for every instruction-set
// extension that lets the compiler emit other instructions; tuning (-mtune)
// changes none and has no part.
#pragma once

#define TAVREL_PASTE8(a, b, c, d, e, f, g, h) a##b##c##d##e##f##g##h
#define TAVREL_JOIN8(a, b, c, d, e, f, g, h) TAVREL_PASTE8(a, b, c, d, e, f, g, h)

// TAVREL_PART(MACRO, _name) is _name where MACRO is defined as 1, else empty.
#define TAVREL_PART(macro, name) TAVREL_PART_IF(TAVREL_IS_ONE(macro), name)
#define TAVREL_PART_IF(one, name) TAVREL_JOIN8(TAVREL_PART_IF_, one, , , , , , )(name)
#define TAVREL_PART_IF_1(name) name
#define TAVREL_PART_IF_0(name)
#define TAVREL_IS_ONE(macro) TAVREL_SECOND(TAVREL_JOIN8(TAVREL_ONE_PROBE_, macro, , , , , , ), 0, ~)
#define TAVREL_ONE_PROBE_1 ~, 1
#define TAVREL_SECOND(...) TAVREL_SECOND_OF(__VA_ARGS__)
#define TAVREL_SECOND_OF(a, b, ...) b

#if defined(__x86_64__)
#define TAVREL_PART_ARCH _x86_64
#elif defined(__i386__)
#define TAVREL_PART_ARCH _i386
#elif defined(__aarch64__)
#define TAVREL_PART_ARCH _aarch64
#elif defined(__arm__)
#define TAVREL_PART_ARCH _arm
#elif defined(__powerpc64__)
#define TAVREL_PART_ARCH _ppc64
#elif defined(__s390x__)
#define TAVREL_PART_ARCH _s390x
#elif defined(__riscv)
#define TAVREL_PART_ARCH _riscv
#else
#define TAVREL_PART_ARCH
#endif

#define TAVREL_PARTS_SSE                                                                                  \
    TAVREL_JOIN8(TAVREL_PART(__SSE3__, _sse3), TAVREL_PART(__SSSE3__, _ssse3), TAVREL_PART(__SSE4_1__, _sse4_1), \
                 TAVREL_PART(__SSE4_2__, _sse4_2), TAVREL_PART(__SSE4A__, _sse4a), TAVREL_PART(__POPCNT__, _popcnt), \
                 TAVREL_PART(__LZCNT__, _lzcnt), TAVREL_PART(__MOVBE__, _movbe))
#define TAVREL_PARTS_AVX                                                                                   \
    TAVREL_JOIN8(TAVREL_PART(__AVX__, _avx), TAVREL_PART(__AVX2__, _avx2), TAVREL_PART(__FMA__, _fma),           \
                 TAVREL_PART(__FMA4__, _fma4), TAVREL_PART(__XOP__, _xop), TAVREL_PART(__F16C__, _f16c),          \
                 TAVREL_PART(__BMI__, _bmi), TAVREL_PART(__BMI2__, _bmi2))
#define TAVREL_PARTS_AVX512                                                                                \
    TAVREL_JOIN8(TAVREL_PART(__AVX512F__, _avx512f), TAVREL_PART(__AVX512CD__, _avx512cd),                       \
                 TAVREL_PART(__AVX512BW__, _avx512bw), TAVREL_PART(__AVX512DQ__, _avx512dq),                     \
                 TAVREL_PART(__AVX512VL__, _avx512vl), TAVREL_PART(__AVX512IFMA__, _avx512ifma),                 \
                 TAVREL_PART(__AVX512VBMI__, _avx512vbmi), TAVREL_PART(__AVX512VBMI2__, _avx512vbmi2))
#define TAVREL_PARTS_AVX512_MORE                                                                           \
    TAVREL_JOIN8(TAVREL_PART(__AVX512VNNI__, _avx512vnni), TAVREL_PART(__AVX512BITALG__, _avx512bitalg),         \
                 TAVREL_PART(__AVX512VPOPCNTDQ__, _avx512vpopcntdq), TAVREL_PART(__AVX512BF16__, _avx512bf16),   \
                 TAVREL_PART(__AVX512FP16__, _avx512fp16), TAVREL_PART(__AVXVNNI__, _avxvnni),                   \
                 TAVREL_PART(__GFNI__, _gfni), TAVREL_PART(__AVX10_1__, _avx10_1))
#define TAVREL_PARTS_OTHER_ARCHS                                                                           \
    TAVREL_JOIN8(TAVREL_PART(__ARM_NEON, _neon), TAVREL_PART(__ARM_FEATURE_SVE, _sve),                           \
                 TAVREL_PART(__ARM_FEATURE_SVE2, _sve2), TAVREL_PART(__riscv_vector, _rvv),                      \
                 TAVREL_PART(__VSX__, _vsx), TAVREL_PART(_ARCH_PWR9, _power9), TAVREL_PART(_ARCH_PWR10, _power10), \
                 TAVREL_PART(__VX__, _vx))

#define TAVREL_TARGET_NAMESPACE                                                                          \
    TAVREL_JOIN8(target, TAVREL_PART_ARCH, TAVREL_PARTS_SSE, TAVREL_PARTS_AVX, TAVREL_PARTS_AVX512,           \
                 TAVREL_PARTS_AVX512_MORE, TAVREL_PARTS_OTHER_ARCHS, )

// namespace tavrel, and namespace tavrel::detail, inside the target's namespace.
#define TAVREL_NAMESPACE_BEGIN \
    namespace tavrel {         \
    inline namespace TAVREL_TARGET_NAMESPACE {
#define TAVREL_NAMESPACE_END \
    }                        \
    }
#define TAVREL_DETAIL_BEGIN TAVREL_NAMESPACE_BEGIN namespace detail {
#define TAVREL_DETAIL_END \
    }                     \
    TAVREL_NAMESPACE_END

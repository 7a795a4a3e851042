// Keeps the compiler from fusing the library's multiplies and adds, whatever
// the consumer's -ffp-contract.
//
// A fused multiply-add rounds once where the stated order rounds twice, so it
// changes the last bit. The CMake target passes -ffp-contract=off, but a
// consumer may include the header with the compiler's default, which fuses on
// GCC, and on Clang within an expression. The protection covers the library's
// own code only: a consumer's own a * b + c still fuses where the consumer
// allows it, and small members such as operator() still inline.
//
// Every header wraps its code in TAVREL_UNFUSED_BEGIN / TAVREL_UNFUSED_END.
// Clang: the region turns contraction off and precise semantics on, which
// also undoes -fassociative-math, -freciprocal-math and -fno-signed-zeros
// (options Clang announces with no macro), and each operation keeps that
// setting wherever it is inlined. (Clang's -ffp-contract=fast, which
// -ffast-math implies, fuses in its back end regardless of the pragma.)
// GCC decides per function being compiled, so the functions in which the
// library's arithmetic is compiled carry TAVREL_UNFUSED: the entry functions
// that the kernels are force-inlined into, and the element-wise loops, sums
// and means. A pragma region instead would stop small members from inlining
// into consumer code. GCC's region is empty, except where doubles would be
// computed on the x87 unit (refused_options.hpp): there it switches the
// library's functions to SSE2 arithmetic. Functions without floating-point
// arithmetic, such as element access, still inline into consumer code.
#pragma once

#include "refused_options.hpp"

#if defined(__clang__)
#define TAVREL_UNFUSED_BEGIN \
    _Pragma("float_control(push)") _Pragma("float_control(precise, on)") _Pragma("clang fp contract(off)")
#define TAVREL_UNFUSED_END _Pragma("float_control(pop)")
#define TAVREL_UNFUSED
#elif defined(__GNUC__)
#if defined(TAVREL_SSE2_MATH)
#define TAVREL_UNFUSED_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"fpmath=sse\")")
#define TAVREL_UNFUSED_END _Pragma("GCC pop_options")
#else
#define TAVREL_UNFUSED_BEGIN
#define TAVREL_UNFUSED_END
#endif
#define TAVREL_UNFUSED __attribute__((optimize("fp-contract=off")))
#else
#define TAVREL_UNFUSED_BEGIN
#define TAVREL_UNFUSED_END
#define TAVREL_UNFUSED
#endif

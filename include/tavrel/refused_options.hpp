// Compiler options under which the library cannot compute its stated bits
// stop the compilation here, each with the option and the fix.
//
// Each option below lets the compiler reassociate, replace or drop the
// library's operations, or evaluate them in a wider format, and each is
// announced by a macro. Options that no macro announces cannot be caught
// here: Clang's -ffp-contract=fast fuses multiplies and adds in its back end
// whatever the header asks. (Clang's -fassociative-math, -freciprocal-math
// and -fno-signed-zeros, which have no macro either, are undone for the
// library's code by the pragmas of unfused.hpp.)
//
// One setting is corrected instead of refused: x86 arithmetic on the x87 unit
// (32-bit x86 by default, or -mfpmath=387) rounds to 64-bit significands
// first and gives other bits, but where the target has SSE2 the library
// computes with SSE2 by itself (TAVREL_SSE2_MATH, used by unfused.hpp).
#pragma once

#include <cfloat>

#if defined(__FAST_MATH__)
#error "tavrel: -ffast-math changes the library's results; compile without it, or add -fno-fast-math after it"
#endif
#if defined(__ASSOCIATIVE_MATH__)
#error "tavrel: -fassociative-math (part of -funsafe-math-optimizations) reorders the library's sums; add -fno-associative-math, or compile without -funsafe-math-optimizations"
#endif
#if defined(__RECIPROCAL_MATH__)
#error "tavrel: -freciprocal-math (part of -funsafe-math-optimizations) replaces the library's divisions; add -fno-reciprocal-math, or compile without -funsafe-math-optimizations"
#endif
#if defined(__NO_SIGNED_ZEROS__)
#error "tavrel: -fno-signed-zeros (part of -funsafe-math-optimizations) loses the sign of the library's zeros; add -fsigned-zeros, or compile without -funsafe-math-optimizations"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__ == 1
#error "tavrel: -ffinite-math-only lets the compiler assume the library sees no infinity or NaN; add -fno-finite-math-only"
#endif

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#if defined(__GNUC__) && !defined(__clang__) && (defined(__i386__) || defined(__x86_64__)) && defined(__SSE2__)
#define TAVREL_SSE2_MATH 1
#else
#error "tavrel: doubles are evaluated in a wider format here (FLT_EVAL_METHOD is not 0), which changes the library's results; on 32-bit x86 compile with -msse2 -mfpmath=sse, and drop -ffp-eval-method=extended"
#endif
#endif

// The library computes under the default floating-point environment,
// whatever the caller's: round to nearest, no flush-to-zero, no
// denormals-are-zero, exceptions masked. Only there do the stated orders give
// the stated bits.
//
// A program starts in that environment, but its caller may have left it:
// fesetround(), or a shared object built with -ffast-math, whose start-up
// code turns on flush-to-zero for the whole process. Each operation that
// computes holds a DefaultEnvironment for its duration: it reads the control
// register and writes it only where it differs from the default, and puts
// the caller's settings back when the operation returns or throws. The status
// flags the operation raised are left for the caller to see.
//
// x86: MXCSR and the x87 control word. aarch64: FPCR. 32-bit Arm: FPSCR.
// Elsewhere the rounding mode, through <cfenv>.
//
// The compiler assumes the default environment throughout, so it may move a
// computation across the switch unless something ties it there. Matrix
// elements are safe: the switch may write memory, so they are read after it
// and written before the switch back. A scalar argument and a scalar result
// are tied by passing them through pinned().
#pragma once

#include <cstdint>

#if !(defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || (defined(__arm__) && defined(__ARM_FP)))
#include <cfenv>
#endif

#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

class DefaultEnvironment {
#if defined(__x86_64__) || defined(__i386__)
    // MXCSR in the low half, the x87 control word above it: the C library
    // rounds decimals, and some of its functions compute, on the x87 unit.
    using Word = uint64_t;
    // MXCSR but its six status flags (rounding, flush-to-zero, denormals-are-zero,
    // exception masks) and the whole x87 control word.
    static constexpr Word controlBits = 0xffff0000ffc0, defaultControl = 0x037f00001f80;
    static Word read() {
        uint32_t mxcsr;
        uint16_t x87;
        __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
        __asm__ __volatile__("fnstcw %0" : "=m"(x87));
        return Word{x87} << 32 | mxcsr;
    }
    static void write(Word w) {
        const auto mxcsr = static_cast<uint32_t>(w);
        const auto x87 = static_cast<uint16_t>(w >> 32);
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr) : "memory");
        __asm__ __volatile__("fldcw %0" : : "m"(x87) : "memory");
    }
#elif defined(__aarch64__)
    using Word = uint64_t;
    // FPCR holds no status: all of it is control, and all of it 0 by default.
    static constexpr Word controlBits = ~Word{0}, defaultControl = 0;
    static Word read() {
        Word w;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(w));
        return w;
    }
    static void write(Word w) { __asm__ __volatile__("msr fpcr, %0" : : "r"(w) : "memory"); }
#elif defined(__arm__) && defined(__ARM_FP)
    using Word = uint32_t;
    // All but the condition flags (bits 27-31) and the cumulative exception flags (bits 0-4 and 7).
    static constexpr Word controlBits = 0x07ffff60, defaultControl = 0;
    static Word read() {
        Word w;
        __asm__ __volatile__("vmrs %0, fpscr" : "=r"(w));
        return w;
    }
    static void write(Word w) { __asm__ __volatile__("vmsr fpscr, %0" : : "r"(w) : "memory"); }
#else
    using Word = int;
    static constexpr Word controlBits = ~0, defaultControl = FE_TONEAREST;
    static Word read() { return std::fegetround(); }
    static void write(Word w) { std::fesetround(w); }
#endif

    const Word saved;

    bool callerDiffers() const { return (saved & controlBits) != defaultControl; }

public:
    DefaultEnvironment() : saved(read()) {
        if (callerDiffers()) write((saved & ~controlBits) | defaultControl);
    }
    ~DefaultEnvironment() {
        if (callerDiffers()) write((read() & ~controlBits) | (saved & controlBits));
    }
    DefaultEnvironment(const DefaultEnvironment&) = delete;
    DefaultEnvironment& operator=(const DefaultEnvironment&) = delete;

    // The current control settings, without the status flags.
    static Word controls() { return read() & controlBits; }

    // x itself, which the compiler can neither have computed before this
    // point nor compute after it.
    template <class T>
    static T pinned(T x) {
        __asm__ __volatile__("" : "+m"(x));
        return x;
    }
};

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

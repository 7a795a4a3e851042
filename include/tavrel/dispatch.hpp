// Runs an algorithm compiled for the widest instruction set the CPU offers.
//
// An algorithm is a class template over a Gemm kernel with a static,
// force-inlined `run`; each entry below compiles it under its own target,
// with contraction off (unfused.hpp).
#pragma once

#include "gemm.hpp"
#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

template <template <class> class Algorithm, class... Args>
TAVREL_TARGET("avx512f") TAVREL_UNFUSED decltype(auto) runAvx512(Args&&... args) {
    return Algorithm<GemmAvx512>::run(args...);
}

template <template <class> class Algorithm, class... Args>
TAVREL_TARGET("avx2") TAVREL_UNFUSED decltype(auto) runAvx2(Args&&... args) {
    return Algorithm<GemmAvx2>::run(args...);
}

template <template <class> class Algorithm, class... Args>
TAVREL_UNFUSED decltype(auto) runBaseline(Args&&... args) {
    return Algorithm<GemmBaseline>::run(args...);
}

template <template <class> class Algorithm, class... Args>
decltype(auto) runBest(Args&&... args) {
    switch (bestIsa()) {
        case Isa::Avx512: return runAvx512<Algorithm>(args...);
        case Isa::Avx2: return runAvx2<Algorithm>(args...);
        case Isa::Baseline: break;
    }
    return runBaseline<Algorithm>(args...);
}

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

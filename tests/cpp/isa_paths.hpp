// Each instruction set's kernels, chosen explicitly rather than by the CPU
// check, for the kernel tests and the kernel fuzzer.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tavrel/determinant.hpp"
#include "tavrel/dispatch.hpp"
#include "tavrel/elementwise.hpp"
#include "tavrel/equality.hpp"
#include "tavrel/inverse.hpp"
#include "tavrel/product.hpp"
#include "tavrel/transpose.hpp"

namespace isapaths {

using tavrel::detail::Rows;

// Holds one instruction set's kernels behind plain function pointers, so that a list of them can
// parameterise a test suite; OnEachPath skips a case whose available is false.
struct IsaCase {
    std::string name;
    bool available;
    Rows (*product)(const Rows&, const Rows&);
    // Takes the matrix by value, so the kernel works on a copy and the caller's rows stay
    // unchanged.
    double (*determinant)(Rows);
    Rows (*inverse)(Rows);  // throws as the library does
    bool (*withinTolerance)(const Rows&, const Rows&, double);
};

// How GoogleTest shows a case.
inline void PrintTo(const IsaCase& isa, std::ostream* os) { *os << isa.name; }

// Runner chooses the entry that each kernel runs through; none of the lambdas captures anything,
// so each converts to its function pointer field.
template <class Runner>
IsaCase isaCase(std::string name, bool available) {
    namespace detail = tavrel::detail;
    return IsaCase{
        std::move(name),
        available,
        [](const Rows& a, const Rows& b) {
            // The product is written into an a.size() x b[0].size() matrix of zeros, so b needs at
            // least one row.
            Rows c(a.size(), std::vector<double>(b[0].size(), 0.0));
            Runner::template run<detail::Product>(a, b, c);
            return c;
        },
        [](Rows lu) { return Runner::template run<detail::Determinant>(lu); },
        [](Rows a) {
            // inv starts as the identity, and the Inverse run turns it into the inverse while
            // eliminating the copy a, with 1e-9 passed as its tolerance.
            Rows inv(a.size(), std::vector<double>(a.size(), 0.0));
            for (size_t i = 0; i < a.size(); ++i) inv[i][i] = 1.0;
            Runner::template run<detail::Inverse>(a, inv, 1e-9);
            return inv;
        },
        [](const Rows& a, const Rows& b, double eps) {
            return Runner::template run<detail::WithinTolerance>(a, b, eps);
        },
    };
}

// The row builders (element-wise arithmetic, transpose) through one of their entries.
struct RowBuilderCase {
    std::string name;
    bool available;
    std::vector<Rows> (*elementWise)(const Rows&, const Rows&, double);  // as plain::referenceElementWise
    Rows (*transpose)(const Rows&);
    Rows (*copy)(const Rows&);  // as copiedRows makes it
};

inline void PrintTo(const RowBuilderCase& entry, std::ostream* os) { *os << entry.name; }

template <class Runner>
RowBuilderCase rowBuilderCase(std::string name, bool available) {
    namespace detail = tavrel::detail;
    return RowBuilderCase{
        std::move(name),
        available,
        [](const Rows& a, const Rows& b, double s) {
            // Runs elementRowsWith through Runner's entry for an a.size() x a[0].size() shape;
            // each element lambda is its own type, so each gets its own instantiation.
            const auto rowsOf = [&](const auto& element) {
                return Runner::with(
                    [&](auto tag) { return detail::elementRowsWith(tag, a.size(), a[0].size(), element); });
            };
            // The tests compare the k-th result with the reference's k-th, so this order must stay
            // as it is.
            return std::vector<Rows>{
                rowsOf([&](size_t i, size_t j) { return a[i][j] + b[i][j]; }),
                rowsOf([&](size_t i, size_t j) { return a[i][j] - b[i][j]; }),
                rowsOf([&](size_t i, size_t j) { return a[i][j] + s; }),
                rowsOf([&](size_t i, size_t j) { return a[i][j] - s; }),
                rowsOf([&](size_t i, size_t j) { return s - a[i][j]; }),
                rowsOf([&](size_t i, size_t j) { return a[i][j] * s; }),
            };
        },
        [](const Rows& a) {
            // transposedRowsWith takes raw row pointers; this vector lives until the call inside
            // with has returned.
            std::vector<const double*> rows;
            for (const auto& row : a) rows.push_back(row.data());
            return Runner::with(
                [&](auto tag) { return detail::transposedRowsWith(tag, rows.data(), a.size(), a[0].size()); });
        },
        [](const Rows& a) {
            return Runner::with([&](auto tag) {
                return detail::elementRowsWith(tag, a.size(), a[0].size(),
                                               [&](size_t i, size_t j) { return a[i][j]; });
            });
        },
    };
}

// Has only run, so it serves only the kernel cases.
struct OnAvx512 {
    template <template <class> class Algorithm, class... Args>
    static decltype(auto) run(Args&&... args) { return tavrel::detail::runAvx512<Algorithm>(args...); }
};
struct OnAvx2 {
    template <template <class> class Algorithm, class... Args>
    static decltype(auto) run(Args&&... args) { return tavrel::detail::runAvx2<Algorithm>(args...); }
    template <class Build>
    static auto with(const Build& build) { return tavrel::detail::withAvx2(build); }
};
// Has only with, so it serves only the row builder cases.
struct OnAvx2Narrow {
    template <class Build>
    static auto with(const Build& build) { return tavrel::detail::withAvx2Narrow(build); }
};
struct OnBaseline {
    template <template <class> class Algorithm, class... Args>
    static decltype(auto) run(Args&&... args) { return tavrel::detail::runBaseline<Algorithm>(args...); }
    template <class Build>
    static auto with(const Build& build) { return tavrel::detail::withBaseline(build); }
};

// Every instruction set, marked with whether this CPU can run it.
inline std::vector<IsaCase> isaCases() {
    // avx512 is available only when the best set is Avx512, avx2 whenever the best is not
    // Baseline, so an AVX-512 CPU runs both; baseline always runs.
    const auto best = tavrel::detail::bestIsa();
    return {
        isaCase<OnAvx512>("avx512", best == tavrel::detail::Isa::Avx512),
        isaCase<OnAvx2>("avx2", best != tavrel::detail::Isa::Baseline),
        isaCase<OnBaseline>("baseline", true),
    };
}

// Every entry of the row builders (AVX-512 CPUs run the AVX2 ones).
inline std::vector<RowBuilderCase> rowBuilderCases() {
    // Both AVX2 entries run on any CPU whose best set is not Baseline, AVX-512 ones included.
    const bool avx2 = tavrel::detail::bestIsa() != tavrel::detail::Isa::Baseline;
    return {
        rowBuilderCase<OnAvx2>("avx2", avx2),
        rowBuilderCase<OnAvx2Narrow>("avx2_128bit_arithmetic", avx2),
        rowBuilderCase<OnBaseline>("baseline", true),
    };
}

}  // namespace isapaths

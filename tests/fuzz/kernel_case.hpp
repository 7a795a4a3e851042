// One input of the kernel fuzzer: bytes decoded into an operation, shapes and
// elements, run by every instruction set's kernels this CPU has and by the
// plain loops of the stated orders. Any difference in bits (a NaN matches any
// NaN) or in the exception thrown is a finding.
//
// Sizes are mostly small, for speed, and now and then one either side of a
// tile, panel, block or chunk boundary. Elements come from structured
// families (zeros of both signs, diagonal, triangular, signed permutations,
// near-identities, pivots around the thresholds, repeated rows) with values
// from a palette of special numbers or raw bit patterns. Once the input's
// bytes run out, a generator seeded by them continues, so that a short input
// still describes a large matrix.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "isa_paths.hpp"
#include "plain_orders.hpp"
#include "tavrel.hpp"

namespace kernelfuzz {

using Rows = std::vector<std::vector<double>>;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : p(data), left(size), state(0x9e3779b97f4a7c15u ^ size) {
        for (size_t i = 0; i < size; ++i) state = state * 1099511628211u + data[i];
    }

    uint8_t byte() {
        if (left == 0) return static_cast<uint8_t>(generated());
        --left;
        return *p++;
    }

    bool exhausted() const { return left == 0; }

    uint64_t word() {
        if (left < 8) return generated();
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        p += 8;
        left -= 8;
        return w;
    }

private:
    uint64_t generated() {  // splitmix64
        uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

    const uint8_t* p;
    size_t left;
    uint64_t state;
};

// Mostly 1 to 24; otherwise one below, at, or one or two above a boundary of
// the kernels' tiles (4, 8, 12, 16, 24), panels (16, 32, 64), blocks (96,
// 128, 256, 1536) or the determinant's wider panels (320). Past the input's end,
// 1 to 8. (The inverse's 512-column chunks need an order above 512, too slow
// for one input; the kernel tests cross them.)
inline size_t dimension(Bytes& in, size_t limit) {
    static const size_t edges[] = {4, 8, 12, 16, 24, 32, 48, 64, 65, 96, 128, 160, 192, 256, 320, 1536};
    const bool given = !in.exhausted();
    const uint8_t b = in.byte();
    if (!given) return 1 + b % 8;
    if (b < 192) return 1 + b % 24;
    const size_t edge = edges[(b - 192) % 16];
    return std::min(edge - 1 + (b - 192) / 16, limit);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// One element: small integers (with zeros of both signs), special values,
// values at the pivot thresholds, or any bit pattern.
inline double element(Bytes& in) {
    static const double specials[] = {0.0,     -0.0,   kInf,    -kInf,   std::numeric_limits<double>::quiet_NaN(),
                                      5e-324,  -5e-324, 2.2250738585072014e-308, -1e-310, 1e300, -1e300, 1e308,
                                      1e-9,    -1e-9,  1e-12,   -1e-12, 1e-13, 0.1, 1.0 / 3, -1.0};
    const uint8_t b = in.byte();
    if (b < 96) {
        const int k = b % 7 - 3;
        return k == 0 ? (b & 8 ? -0.0 : 0.0) : k;
    }
    if (b < 136) return specials[(b - 96) % 20];
    if (b < 160) {  // a few ulps either side of a threshold
        const double threshold = b & 1 ? 1e-9 : 1e-12;
        const double x = std::nextafter(threshold, (b >> 1) & 1 ? 0.0 : 1.0);
        return (b >> 2) & 1 ? -x : x;
    }
    double x;
    const uint64_t bits = in.word();
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

enum class Family {
    Dense, Diagonal, Upper, Lower, SignedPermutation, NearIdentity, TinyPivots, RepeatedRow, ZeroLines, Count
};

inline Rows matrix(Bytes& in, size_t rows, size_t cols) {
    const auto family = static_cast<Family>(in.byte() % static_cast<int>(Family::Count));
    const bool negativeZeros = in.byte() & 1;
    const double zero = negativeZeros ? -0.0 : 0.0;
    Rows a(rows, std::vector<double>(cols, zero));
    const size_t n = std::min(rows, cols);
    switch (family) {
        case Family::Dense:
        case Family::RepeatedRow:
            for (auto& row : a)
                for (double& x : row) x = element(in);
            if (family == Family::RepeatedRow && rows > 1) a[rows - 1 - in.byte() % (rows - 1)] = a[0];
            break;
        case Family::ZeroLines: {  // whole rows and columns of one signed zero: sums of zero products
            const uint8_t rowsOdds = in.byte(), colsOdds = in.byte();
            std::vector<bool> zeroColumn(cols);
            for (size_t j = 0; j < cols; ++j) zeroColumn[j] = in.byte() < colsOdds;
            for (size_t i = 0; i < rows; ++i) {
                const bool zeroRow = in.byte() < rowsOdds;
                for (size_t j = 0; j < cols; ++j)
                    if (!zeroRow && !zeroColumn[j]) a[i][j] = element(in);
            }
            break;
        }
        case Family::Diagonal:
            for (size_t i = 0; i < n; ++i) a[i][i] = element(in);
            break;
        case Family::Upper:
        case Family::Lower:
            for (size_t i = 0; i < rows; ++i)
                for (size_t j = 0; j < cols; ++j)
                    if (i == j || (family == Family::Upper) == (j > i)) a[i][j] = element(in);
            break;
        case Family::SignedPermutation: {
            std::vector<size_t> perm(cols);
            for (size_t j = 0; j < cols; ++j) perm[j] = j;
            for (size_t j = cols; j > 1; --j) std::swap(perm[j - 1], perm[in.word() % j]);
            for (size_t i = 0; i < n; ++i) a[i][perm[i]] = in.byte() & 1 ? -1.0 : 1.0;
            break;
        }
        case Family::NearIdentity:
            for (size_t i = 0; i < n; ++i) a[i][i] = 1.0;
            for (size_t k = n ? in.byte() % 8 : 0; k > 0; --k) {
                const size_t i = in.word() % rows, j = in.word() % cols;
                a[i][j] = element(in);
            }
            break;
        case Family::TinyPivots:  // the diagonal at the thresholds, small values beside it
            for (size_t i = 0; i < rows; ++i)
                for (size_t j = 0; j < cols; ++j) {
                    const uint8_t b = in.byte();
                    if (i == j)
                        a[i][j] = (b & 1 ? 1e-9 : 1e-12) * (1.0 + (b / 2 % 5 - 2) * 1e-3);
                    else if (b % 4 == 0)
                        a[i][j] = 1e-13 * element(in);
                }
            break;
        case Family::Count: break;
    }
    return a;
}

// ---- Comparison -------------------------------------------------------------

inline bool sameBits(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// "" when equal, else where and how they differ.
inline std::string difference(const Rows& expected, const Rows& actual) {
    if (expected.size() != actual.size()) return "row counts differ";
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].size() != actual[i].size()) return "row " + std::to_string(i) + " has another length";
        for (size_t j = 0; j < expected[i].size(); ++j)
            if (!sameBits(expected[i][j], actual[i][j])) {
                std::ostringstream os;
                os << std::hexfloat << "at (" << i << ", " << j << "): " << actual[i][j] << ", expected "
                   << expected[i][j];
                return os.str();
            }
    }
    return "";
}

inline std::string difference(double expected, double actual) {
    return difference(Rows{{expected}}, Rows{{actual}});
}
inline std::string difference(bool expected, bool actual) {
    return expected == actual ? "" : std::string("returned ") + (actual ? "true" : "false");
}

// What a computation gives: its value, or the exception's message.
template <class T>
struct Outcome {
    T value{};
    std::string thrown;
};

template <class F>
auto outcomeOf(F f) -> Outcome<decltype(f())> {
    try {
        return {f(), ""};
    } catch (const std::exception& e) {
        return {{}, std::string("threw ") + e.what()};
    }
}

template <class T>
std::string difference(const Outcome<T>& expected, const Outcome<T>& actual) {
    if (expected.thrown != actual.thrown)
        return (actual.thrown.empty() ? "returned" : actual.thrown) + ", expected " +
               (expected.thrown.empty() ? "a value" : expected.thrown);
    return expected.thrown.empty() ? difference(expected.value, actual.value) : "";
}

// ---- Operations ---------------------------------------------------------------

// Every available instruction set's kernel against the plain loops.
template <class Reference, class Kernel>
std::string onEveryPath(const char* operation, Reference reference, Kernel kernel) {
    const auto expected = outcomeOf(reference);
    for (const isapaths::IsaCase& isa : isapaths::isaCases()) {
        if (!isa.available) continue;
        const std::string found = difference(expected, outcomeOf([&] { return kernel(isa); }));
        if (!found.empty()) return std::string(operation) + " on " + isa.name + ": " + found;
    }
    return "";
}

// The element-wise operations, transpose and sums, through the Matrix class.
inline std::string wholeMatrix(Bytes& in, const Rows& a) {
    const tavrel::Matrix m(a);
    const double s = element(in);
    const Rows b = matrix(in, a.size(), a[0].size());
    auto map = [&](auto f) {
        Rows r = a;
        for (size_t i = 0; i < r.size(); ++i)
            for (size_t j = 0; j < r[i].size(); ++j) r[i][j] = f(a[i][j], b[i][j]);
        return r;
    };
    auto rowsOf = [](const tavrel::Matrix& x) {
        const auto [rows, cols] = x.shape();
        tavrel::Matrix copy = x;
        Rows r(rows, std::vector<double>(cols));
        for (size_t i = 0; i < rows; ++i)
            for (size_t j = 0; j < cols; ++j) r[i][j] = copy(i, j);
        return r;
    };
    struct Case {
        const char* name;
        Outcome<Rows> expected, actual;
    };
    const double reciprocal = 1.0 / s;  // m / s is m * (1.0 / s)
    const Case cases[] = {
        {"m + m", outcomeOf([&] { return map([](double x, double y) { return x + y; }); }),
         outcomeOf([&] { return rowsOf(m + tavrel::Matrix(b)); })},
        {"m - m", outcomeOf([&] { return map([](double x, double y) { return x - y; }); }),
         outcomeOf([&] { return rowsOf(m - tavrel::Matrix(b)); })},
        {"m + s", outcomeOf([&] { return map([&](double x, double) { return x + s; }); }),
         outcomeOf([&] { return rowsOf(m + s); })},
        {"s - m", outcomeOf([&] { return map([&](double x, double) { return s - x; }); }),
         outcomeOf([&] { return rowsOf(s - m); })},
        {"m * s", outcomeOf([&] { return map([&](double x, double) { return x * s; }); }),
         outcomeOf([&] { return rowsOf(s * m); })},
        {"m / s", outcomeOf([&] {
             if (s == 0.0) throw std::runtime_error("Division by Zero");
             return map([&](double x, double) { return x * reciprocal; });
         }),
         outcomeOf([&] { return rowsOf(m / s); })},
        {"transpose", outcomeOf([&] {
             if (a[0].empty())  // no columns, so no rows in the transpose
                 throw std::invalid_argument(
                     "Matrix is empty. Expected `const std::vector<std::vector<double>>& container`");
             Rows t(a[0].size(), std::vector<double>(a.size()));
             for (size_t i = 0; i < a.size(); ++i)
                 for (size_t j = 0; j < a[0].size(); ++j) t[j][i] = a[i][j];
             return t;
         }),
         outcomeOf([&] { return rowsOf(m.transpose()); })},
    };
    for (const Case& c : cases) {
        const std::string found = difference(c.expected, c.actual);
        if (!found.empty()) return std::string(c.name) + ": " + found;
    }
    if (a.size() == 1 || a[0].size() == 1) {
        double total = 0.0;
        for (const auto& row : a)
            for (double x : row) total = total + x;
        const std::string found = difference(Outcome<double>{total, ""}, outcomeOf([&] { return m.sum(); }));
        if (!found.empty()) return "sum: " + found;
    }
    return "";
}

enum class Operation { Product, Determinant, Inverse, WithinTolerance, WholeMatrix, Count };

// "" when every path agrees with the plain loops; otherwise the finding.
inline std::string findingOf(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const auto operation = static_cast<Operation>(in.byte() % static_cast<int>(Operation::Count));
    switch (operation) {
        case Operation::Product: {
            size_t m = dimension(in, 600), k = dimension(in, 600), n = dimension(in, 1540);
            k = std::max<size_t>(1, std::min(k, size_t{2000000} / (m * n)));  // keeps an input quick
            const Rows a = matrix(in, m, k), b = matrix(in, k, n);
            return onEveryPath("product", [&] { return plain::referenceProduct(a, b); },
                               [&](const isapaths::IsaCase& isa) { return isa.product(a, b); });
        }
        case Operation::Determinant: {
            const size_t n = dimension(in, 330);
            const Rows a = matrix(in, n, n);
            return onEveryPath("determinant", [&] { return plain::referenceDeterminant(a); },
                               [&](const isapaths::IsaCase& isa) { return isa.determinant(a); });
        }
        case Operation::Inverse: {
            const size_t n = dimension(in, 330);
            const Rows a = matrix(in, n, n);
            return onEveryPath("inverse", [&] { return plain::referenceInverse(a); },
                               [&](const isapaths::IsaCase& isa) { return isa.inverse(a); });
        }
        case Operation::WithinTolerance: {
            const size_t m = dimension(in, 600), n = dimension(in, 600);
            const Rows a = matrix(in, m, n);
            Rows b = a;
            for (size_t k = in.byte() % 4; k > 0; --k) {  // moved by about the tolerance, or replaced
                const size_t i = in.word() % m, j = in.word() % n;
                double& x = b[i][j];
                const uint8_t how = in.byte();
                x = how < 128 ? x + (how & 1 ? 1.0 : -1.0) * (how & 2 ? 1e-9 : std::nextafter(1e-9, 1.0))
                              : element(in);
            }
            return onEveryPath("within tolerance", [&] { return plain::referenceWithinTolerance(a, b, 1e-9); },
                               [&](const isapaths::IsaCase& isa) { return isa.withinTolerance(a, b, 1e-9); });
        }
        case Operation::WholeMatrix: {
            const size_t m = dimension(in, 600), n = dimension(in, 600);
            const bool noColumns = in.byte() < 8;  // now and then K x 0
            return wholeMatrix(in, matrix(in, m, noColumns ? 0 : n));
        }
        case Operation::Count: break;
    }
    return "";
}

}  // namespace kernelfuzz

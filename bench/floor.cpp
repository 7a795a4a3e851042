// The least a result of the data model costs: a table of rows, one heap
// allocation per row, each row written by copying a source row of the same
// length, then all of it freed.
//
// Each row is copied both with memcpy and, where the CPU has AVX2, with a
// loop of 256-bit vectors, eight loads ahead of their stores, which copied
// rows of 64 and 256 doubles about 5 % faster than memcpy on the AMD EPYC
// measured; the cheaper copy is the floor.
//
// The source holds as many elements as the operation reads: one row per
// result row, or fewer when the result is larger than what it is made from
// (m.hStack(m) writes each element of m twice), each source row then copied
// into consecutive result rows, as such an operation reads it.
//
// The source rows are either heap rows of their own, as a Matrix holds them,
// or one contiguous block, as a numpy array holds them; which of the two
// copies faster depends on the size and the machine, and the benchmark takes
// the cheaper one.
//
// Built by CMake beside the module with the module's own compiler flags, and
// loaded into the benchmark's own process, so that it meets the same heap
// (and the same state of the allocator) as the library's calls do.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Leaves a row's elements unwritten when it is made, so that the copy is their only write.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <class U>
    void construct(U*) noexcept {}
};

using UninitialisedRow = std::vector<double, UninitialisedAllocator<double>>;

// Result row i is copied from source row i * sourceRows / rows.
template <class Row, class RowStart, class MakeRow>
double timeTables(size_t rows, size_t cols, size_t sourceRows, size_t calls, RowStart rowStart, MakeRow makeRow) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t call = 0; call < calls; ++call) {
        std::vector<Row> table;
        table.reserve(rows);
        for (size_t i = 0; i < rows; ++i) makeRow(table, rowStart(i * sourceRows / rows), cols);
        asm volatile("" : : "r"(table.data()) : "memory");  // the rows must really be made
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(calls);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void copyWithAvx2(double* to, const double* from, size_t count) {
    size_t j = 0;
    for (; j + 32 <= count; j += 32) {
        __m256d v[8];
        for (size_t k = 0; k < 8; ++k) v[k] = _mm256_loadu_pd(from + j + 4 * k);
        for (size_t k = 0; k < 8; ++k) _mm256_storeu_pd(to + j + 4 * k, v[k]);
    }
    for (; j + 4 <= count; j += 4) _mm256_storeu_pd(to + j, _mm256_loadu_pd(from + j));
    for (; j < count; ++j) to[j] = from[j];
}
#endif

// The cheaper of the copies this CPU can run, `calls` tables each.
template <class RowStart>
double floorNanoseconds(size_t rows, size_t cols, size_t sourceRows, size_t calls, RowStart rowStart) {
    double best = timeTables<std::vector<double>>(
        rows, cols, sourceRows, calls, rowStart,
        [](std::vector<std::vector<double>>& table, const double* row, size_t n) { table.emplace_back(row, row + n); });
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        best = std::min(best, timeTables<UninitialisedRow>(
                                  rows, cols, sourceRows, calls, rowStart,
                                  [](std::vector<UninitialisedRow>& table, const double* row, size_t n) {
                                      copyWithAvx2(table.emplace_back(n).data(), row, n);
                                  }));
#endif
    return best;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) double floorFromRowsNanoseconds(size_t rows, size_t cols,
                                                                                  size_t sourceRows, size_t calls) {
    const std::vector<std::vector<double>> source(sourceRows, std::vector<double>(cols, 1.0));
    return floorNanoseconds(rows, cols, sourceRows, calls, [&](size_t i) { return source[i].data(); });
}

extern "C" __attribute__((visibility("default"))) double floorFromBlockNanoseconds(size_t rows, size_t cols,
                                                                                   size_t sourceRows, size_t calls) {
    const std::vector<double> source(sourceRows * cols, 1.0);
    return floorNanoseconds(rows, cols, sourceRows, calls, [&](size_t i) { return source.data() + i * cols; });
}

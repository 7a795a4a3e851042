// The least a result of the data model costs: a table of rows, one heap
// allocation per row, each row written by copying a source row of the same
// length (memcpy, the cheapest write there is), then all of it freed.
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
#include <chrono>
#include <cstddef>
#include <vector>

namespace {

// Result row i is copied from source row i * sourceRows / rows.
template <class RowStart>
double timeTables(size_t rows, size_t cols, size_t sourceRows, size_t calls, RowStart rowStart) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t call = 0; call < calls; ++call) {
        std::vector<std::vector<double>> table;
        table.reserve(rows);
        for (size_t i = 0; i < rows; ++i) {
            const double* row = rowStart(i * sourceRows / rows);
            table.emplace_back(row, row + cols);
        }
        asm volatile("" : : "r"(table.data()) : "memory");  // the rows must really be made
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(calls);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) double floorFromRowsNanoseconds(size_t rows, size_t cols,
                                                                                  size_t sourceRows, size_t calls) {
    const std::vector<std::vector<double>> source(sourceRows, std::vector<double>(cols, 1.0));
    return timeTables(rows, cols, sourceRows, calls, [&](size_t i) { return source[i].data(); });
}

extern "C" __attribute__((visibility("default"))) double floorFromBlockNanoseconds(size_t rows, size_t cols,
                                                                                   size_t sourceRows, size_t calls) {
    const std::vector<double> source(sourceRows * cols, 1.0);
    return timeTables(rows, cols, sourceRows, calls, [&](size_t i) { return source.data() + i * cols; });
}

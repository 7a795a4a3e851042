// The least a result of the data model costs: a table of rows and one heap
// allocation per row, each element written once, then all of it freed.
//
// Loaded into the benchmark's own process, so that it meets the same heap
// (and the same state of the allocator) as the library's calls do.
#include <chrono>
#include <cstddef>
#include <vector>

extern "C" double floorNanoseconds(size_t rows, size_t cols, size_t calls) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t call = 0; call < calls; ++call) {
        std::vector<std::vector<double>> table;
        table.reserve(rows);
        for (size_t i = 0; i < rows; ++i) table.emplace_back(cols, 1.0);
        asm volatile("" : : "r"(table.data()) : "memory");  // the rows must really be made
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(calls);
}

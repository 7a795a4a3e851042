// The least a result of the data model costs: a table of rows, one heap
// allocation per row, each row written by copying a source row of the same
// length (memcpy, the cheapest write there is), then all of it freed.
//
// Built by CMake beside the module with the module's own compiler flags, and
// loaded into the benchmark's own process, so that it meets the same heap
// (and the same state of the allocator) as the library's calls do.
#include <chrono>
#include <cstddef>
#include <vector>

extern "C" __attribute__((visibility("default"))) double floorNanoseconds(size_t rows, size_t cols, size_t calls) {
    const std::vector<std::vector<double>> source(rows, std::vector<double>(cols, 1.0));
    const auto start = std::chrono::steady_clock::now();
    for (size_t call = 0; call < calls; ++call) {
        std::vector<std::vector<double>> table;
        table.reserve(rows);
        for (const auto& row : source) table.emplace_back(row.begin(), row.end());
        asm volatile("" : : "r"(table.data()) : "memory");  // the rows must really be made
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(calls);
}

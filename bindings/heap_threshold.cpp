#include "heap_threshold.hpp"

#include <cstddef>
#include <cstdlib>

namespace heapthreshold {

void raiseHeapTrimThreshold() {
#if defined(__GLIBC__)
    // glibc raises the threshold for blocks of up to 4 MiB per byte of a long: half that is well inside.
    const size_t block = (size_t{2} << 20) * sizeof(long);
    void* mapped = std::malloc(block);
    asm volatile("" : : "r"(mapped) : "memory");  // the compiler may not drop the pair
    std::free(mapped);
#endif
}

}  // namespace heapthreshold

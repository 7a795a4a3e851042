// libFuzzer entry for the kernels (scripts/fuzz.sh builds and runs it): a
// finding is printed and ends the run, which keeps the input as a crash file.
#include <cstdio>
#include <cstdlib>

#include "kernel_case.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string finding = kernelfuzz::findingOf(data, size);
    if (!finding.empty()) {
        std::fprintf(stderr, "kernel finding: %s\n", finding.c_str());
        std::abort();
    }
    return 0;
}

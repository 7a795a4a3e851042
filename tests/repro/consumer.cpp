// A consumer's own code beside the header, compiled without -ffp-contract=off:
// its multiply-add must still fuse where the target has FMA, and element
// access must still inline into its loop. scripts/repro.sh reads both from
// the disassembly.
#include "tavrel.hpp"

double consumerMultiplyAdd(double a, double b, double c) { return a * b + c; }

double consumerTrace(tavrel::Matrix& m) {
    double total = 0.0;
    for (size_t i = 0; i < m.shape().first; ++i) total += m(i, i);
    return total;
}

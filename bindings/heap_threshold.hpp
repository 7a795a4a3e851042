// Keeps glibc from returning a large result's freed rows to the system.
//
// glibc hands the free memory at the top of its heap back to the system once
// it exceeds a threshold, at first 128 KiB, and the next result of that size
// then faults each of its pages in again: in a fresh interpreter,
// m.vStack(m) at n = 256 took 570 µs (128 page faults a call) where it takes
// 77 µs, and at n = 1024 10.3 ms against 2.2 ms. glibc raises the threshold by
// itself, to twice the size of a block it had mapped on its own and has freed
// (numpy's large arrays are such blocks); the rows of a Matrix are too small
// to be. So the module maps and frees one such block when it loads.
#pragma once

namespace heapthreshold {

// Raises glibc's threshold to 32 MiB (16 MiB on 32-bit systems); elsewhere does nothing.
void raiseHeapTrimThreshold();

}  // namespace heapthreshold

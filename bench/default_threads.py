"""Prints, as JSON, numpy's n=1024 matrix product time with its BLAS free to use every thread.

Run in its own process by run.py, whose numpy is held to one thread.
"""
import json
import statistics
import time

import numpy as np
from threadpoolctl import threadpool_info

N = 1024
CALLS = 7


def main():
    a = np.random.default_rng(0).uniform(-1.0, 1.0, (N, N))
    a @ a  # warm-up
    times = []
    for _ in range(CALLS):
        start = time.perf_counter_ns()
        a @ a
        times.append(time.perf_counter_ns() - start)
    threads = max((pool["num_threads"] for pool in threadpool_info() if pool["user_api"] == "blas"), default=None)
    print(json.dumps({"n": N, "threads": threads, "ns": statistics.median(times)}))


if __name__ == "__main__":
    main()

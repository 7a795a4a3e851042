"""Paired timing rounds: a batch of tavrel calls, then a batch of numpy calls, repeated."""
import math
import statistics
import time
from dataclasses import dataclass


@dataclass(frozen=True)
class Budget:
    batch_ns: int    # a batch of calls lasts at least this long (a slow call is one batch alone)
    min_rounds: int
    max_rounds: int
    case_ns: int     # after min_rounds, stop once the rounds of one (op, n) took this long


FULL = Budget(batch_ns=2_000_000, min_rounds=3, max_rounds=31, case_ns=2_000_000_000)
QUICK = Budget(batch_ns=500_000, min_rounds=2, max_rounds=3, case_ns=100_000_000)


@dataclass(frozen=True)
class Measurement:
    tavrel_ns: float  # median time of one call
    numpy_ns: float
    ratio: float      # median of the per-round ratios tavrel / numpy
    ratios: list      # every round's ratio, to judge the spread


def calls_per_batch(timer, batch_ns):
    """How many calls make a batch of at least batch_ns; the first call doubles as warm-up."""
    calls = 1
    elapsed = timer.timeit(calls)
    while elapsed < batch_ns:
        calls = min(calls * 1000, max(calls * 2, math.ceil(calls * 1.2 * batch_ns / max(elapsed, 1))))
        elapsed = timer.timeit(calls)
    return calls


def paired_rounds(tavrel_timer, numpy_timer, budget):
    """Times both timeit.Timer objects (perf_counter_ns clocks) in alternating batches."""
    tavrel_calls = calls_per_batch(tavrel_timer, budget.batch_ns)
    numpy_calls = calls_per_batch(numpy_timer, budget.batch_ns)
    tavrel_times, numpy_times = [], []
    start = time.perf_counter_ns()
    while len(tavrel_times) < budget.max_rounds and (
        len(tavrel_times) < budget.min_rounds or time.perf_counter_ns() - start < budget.case_ns
    ):
        tavrel_times.append(tavrel_timer.timeit(tavrel_calls) / tavrel_calls)
        numpy_times.append(numpy_timer.timeit(numpy_calls) / numpy_calls)
    ratios = [t / u for t, u in zip(tavrel_times, numpy_times)]
    return Measurement(
        statistics.median(tavrel_times), statistics.median(numpy_times), statistics.median(ratios), ratios
    )

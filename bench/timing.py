"""Paired timing rounds: a batch of each statement in turn (tavrel, numpy, ...), repeated."""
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


def calls_per_batch(timer, batch_ns):
    """How many calls make a batch of at least batch_ns; the first call doubles as warm-up."""
    calls = 1
    elapsed = timer.timeit(calls)
    while elapsed < batch_ns:
        calls = min(calls * 1000, max(calls * 2, math.ceil(calls * 1.2 * batch_ns / max(elapsed, 1))))
        elapsed = timer.timeit(calls)
    return calls


def paired_rounds(timers, budget):
    """Times each of the named timers (anything with timeit(calls) returning nanoseconds, such as
    timeit.Timer on a perf_counter_ns clock) in alternating batches: each name's time per call in
    every round, so that the ratios of one round compare calls made under the same load.

    Each round starts one name later than the one before: wide vector instructions (numpy's, say)
    lower the core's clock for a while after they run, and whichever batch came next would pay
    for that in every round."""
    calls = {name: calls_per_batch(timer, budget.batch_ns) for name, timer in timers.items()}
    names = list(timers)
    rounds = {name: [] for name in names}
    start = time.perf_counter_ns()
    count = 0
    while count < budget.max_rounds and (count < budget.min_rounds or time.perf_counter_ns() - start < budget.case_ns):
        for name in names[count % len(names):] + names[:count % len(names)]:
            rounds[name].append(timers[name].timeit(calls[name]) / calls[name])
        count += 1
    return rounds


def median_ratio(numerators, denominators):
    """The median of the per-round ratios."""
    return statistics.median(t / u for t, u in zip(numerators, denominators))

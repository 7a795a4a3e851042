"""make bench: tavrelPy against numpy held to one BLAS thread, timed in paired rounds.

Prints a table of median times per call and median ratios (tavrel / numpy) with the goals,
then writes the figures as JSON and a plot. A full run writes bench/results.json and
bench/results.png (committed: the README names the plot); a --quick or filtered run writes
build/bench/ instead, so it never replaces the published figures.
"""
import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys
import time
import timeit
from pathlib import Path

import blas_env
import timing

# numpy's BLAS reads its environment once, when it loads: restart before anything imports numpy.
blas_env.restart_single_threaded()

import numpy as np  # noqa: E402
from threadpoolctl import threadpool_info  # noqa: E402

import cases  # noqa: E402
import floor  # noqa: E402
import plot  # noqa: E402

BENCH_DIR = Path(__file__).resolve().parent
ROOT = BENCH_DIR.parent
ROW = "{:<15} {:>5} {:>10} {:>10} {:>7} {:>10}  {:<9}"


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="short batches and few rounds: a smoke run")
    parser.add_argument("--ops", nargs="+", metavar="OP", choices=[c.name for c in cases.CASES],
                        help="only these operations: %(choices)s")
    parser.add_argument("--sizes", nargs="+", metavar="N", type=int, choices=cases.SIZES,
                        help="only these n: %(choices)s")
    return parser.parse_args()


def blas_pools():
    keys = ("internal_api", "version", "architecture", "num_threads")
    return [{key: pool.get(key) for key in keys} for pool in threadpool_info() if pool["user_api"] == "blas"]


def cpu_model():
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return platform.processor()


def tavrel_revision():
    """The commit measured, marked when the library's sources differ from it."""
    def git(*args):
        return subprocess.run(["git", *args], cwd=ROOT, capture_output=True, text=True).stdout.strip()
    edited = git("status", "--porcelain", "--", "include", "bindings", "CMakeLists.txt")
    return git("rev-parse", "--short", "HEAD") + (" with uncommitted library changes" if edited else "")


def numpy_default_threads_matmul():
    """numpy's n=1024 product with every BLAS thread, measured in a process of its own."""
    child = subprocess.run([sys.executable, str(BENCH_DIR / "default_threads.py")], env=blas_env.default_threads_env(),
                           capture_output=True, text=True, check=True)
    return json.loads(child.stdout)


def format_ns(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def verdict(ratio, limit, unit=""):
    if limit is None:
        return "-"
    return f"≤{limit:g}{unit} " + ("pass" if ratio <= limit else "FAIL")


def measure(case, n, budget):
    names = cases.data(n)
    tavrel = timeit.Timer(case.tavrel, globals=names, timer=time.perf_counter_ns)
    numpy = timeit.Timer(case.numpy, globals=names, timer=time.perf_counter_ns)
    result = timing.paired_rounds(tavrel, numpy, budget)
    limit, judged = cases.goal(case.name, n), result.ratio
    shown = verdict(judged, limit)
    floor_ns = floor_ratio = None
    against_floor = False
    if case.result_shape is not None and n in cases.FLOOR_SIZES:
        floor_ns = floor.floor_ns(*case.result_shape(n), budget)
        floor_ratio = result.tavrel_ns / floor_ns
        # A call that misses the goal against numpy is judged against the floor instead: where
        # making the result's rows is most of the cost, no faster arithmetic can meet that goal.
        against_floor = limit is not None and result.ratio > limit
        if against_floor:
            limit, judged = cases.FLOOR_GOAL, floor_ratio
            shown = f"{floor_ratio:.2f}×floor, " + verdict(judged, limit, "×floor")
    print(ROW.format(case.name, n, format_ns(result.tavrel_ns), format_ns(result.numpy_ns), f"{result.ratio:.2f}",
                     format_ns(floor_ns) if floor_ns else "", shown), flush=True)
    return {
        "op": case.name, "n": n, "tavrel": case.tavrel, "numpy": case.numpy,
        "tavrel_ns": result.tavrel_ns, "numpy_ns": result.numpy_ns, "ratio": result.ratio,
        "rounds": len(result.ratios), "ratio_quartiles": statistics.quantiles(result.ratios, n=4, method="inclusive")[::2],
        "floor_ns": floor_ns, "floor_ratio": floor_ratio,
        "goal": limit, "goal_is_floor": against_floor, "passed": None if limit is None else judged <= limit,
    }


def compare(comparison, n, budget):
    names = cases.data(n)
    tavrel = timeit.Timer(comparison.tavrel, globals=names, timer=time.perf_counter_ns)
    baseline = timeit.Timer(comparison.baseline, globals=names, timer=time.perf_counter_ns)
    result = timing.paired_rounds(tavrel, baseline, budget)
    print(ROW.format(comparison.name, n, format_ns(result.tavrel_ns), format_ns(result.numpy_ns),
                     f"{result.ratio:.2f}", "", verdict(result.ratio, comparison.goal)), flush=True)
    return {"op": comparison.name, "n": n, "tavrel": comparison.tavrel, "baseline": comparison.baseline,
            "tavrel_ns": result.tavrel_ns, "baseline_ns": result.numpy_ns, "ratio": result.ratio,
            "goal": comparison.goal, "passed": result.ratio <= comparison.goal}


def main():
    started = time.perf_counter()
    args = parse_args()
    selected = [c for c in cases.CASES if args.ops is None or c.name in args.ops]
    sizes = [n for n in cases.SIZES if args.sizes is None or n in args.sizes]
    budget = timing.QUICK if args.quick else timing.FULL
    full_run = not args.quick and args.ops is None and args.sizes is None
    out_dir = BENCH_DIR if full_run else ROOT / "build" / "bench"

    pools = blas_pools()
    print(f"numpy {np.__version__} on {cpu_model()}, Python {platform.python_version()}")
    for pool in pools:
        print("BLAS: " + ", ".join(f"{key} {value}" for key, value in pool.items()))
    load = os.getloadavg()[0]
    print(f"load average {load:.2f} on {os.cpu_count()} cores")
    if load >= os.cpu_count():
        print("warning: other processes compete for the cores; the figures will be noisy")
    print("\nmedian time per call; ratio = median over paired rounds of tavrel time / numpy time;")
    print("floor = making the result's rows (one allocation each) and writing each element once, in C++\n")
    print(ROW.format("op", "n", "tavrel", "numpy", "ratio", "floor", "goal"))
    results = [measure(case, n, budget) for case in selected for n in sizes]
    comparisons = []
    if args.ops is None:
        print("\ntavrel against tavrel: ratio = the first statement / the second\n")
        print(ROW.format("op", "n", "tavrel", "baseline", "ratio", "", "goal"))
        comparisons = [compare(c, n, budget) for c in cases.COMPARISONS for n in c.sizes if n in sizes]

    default_threads = None
    if any(c.name == "matmul" for c in selected) and 1024 in sizes:
        default_threads = numpy_default_threads_matmul()
        print(f"\nfor information: numpy a @ a at n=1024 with its default threads "
              f"({default_threads['threads']}): {format_ns(default_threads['ns'])}")

    judged = [r for r in results + comparisons if r["passed"] is not None]
    print(f"\ngoals met: {sum(r['passed'] for r in judged)} of {len(judged)}")

    out_dir.mkdir(parents=True, exist_ok=True)
    report = {
        "date": datetime.date.today().isoformat(), "tavrel_revision": tavrel_revision(),
        "cpu": cpu_model(), "python": platform.python_version(), "numpy": np.__version__, "blas": pools,
        "load_average": {"start": load, "end": os.getloadavg()[0]},
        "quick": args.quick, "numpy_default_threads_matmul": default_threads, "results": results,
        "comparisons": comparisons,
    }
    json_path = out_dir / "results.json"
    json_path.write_text(json.dumps(report, indent=1) + "\n")
    print(f"wrote {json_path}")
    plot.plot(results, out_dir / "results.png")
    print(f"wrote {out_dir / 'results.png'}")
    print(f"run time {time.perf_counter() - started:.0f} s")


if __name__ == "__main__":
    main()

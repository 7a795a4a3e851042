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
ROW = "{:<15} {:>5} {:>10} {:>10} {:>7} {:>10} {:>10} {:>8}  {:<9}"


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


def verdict(passed):
    return "pass" if passed else "FAIL"


def statement_timer(statement, n):
    return timeit.Timer(statement, globals=cases.data(n), timer=time.perf_counter_ns)


def measure(case, n, budget):
    timers = {"tavrel": statement_timer(case.tavrel, n), "numpy": statement_timer(case.numpy, n)}
    with_floor = case.result_shape is not None and n in cases.FLOOR_SIZES
    if with_floor:  # timed in the same rounds, so that each round's ratio sees one load of the machine
        timers["floor"] = floor.Timer(*case.floor_shape(n))
        timers["fixed"] = statement_timer(case.tavrel, cases.FIXED_COST_N)
    rounds = timing.paired_rounds(timers, budget)
    ratio = timing.median_ratio(rounds["tavrel"], rounds["numpy"])
    limit = cases.goal(case.name, n)
    passed = None if limit is None else ratio <= limit
    shown = "-" if limit is None else f"≤{limit:g}"
    floor_ns = fixed_ns = floor_ratio = None
    if with_floor:
        floor_ns, fixed_ns = statistics.median(rounds["floor"]), statistics.median(rounds["fixed"])
        floor_ratio = timing.median_ratio(rounds["tavrel"], [f + x for f, x in zip(rounds["floor"], rounds["fixed"])])
        # Where making the result's rows is most of the cost, no faster arithmetic can meet a goal
        # against numpy: coming within FLOOR_GOAL of the floor plus the call's fixed cost meets it too.
        passed = passed or floor_ratio <= cases.FLOOR_GOAL
        shown += f" or ≤{cases.FLOOR_GOAL:g}"
    if passed is not None:
        shown += " " + verdict(passed)
    tavrel_ns = statistics.median(rounds["tavrel"])
    print(ROW.format(case.name, n, format_ns(tavrel_ns), format_ns(statistics.median(rounds["numpy"])), f"{ratio:.2f}",
                     format_ns(floor_ns) if with_floor else "", format_ns(fixed_ns) if with_floor else "",
                     f"{floor_ratio:.2f}" if with_floor else "", shown), flush=True)
    return {
        "op": case.name, "n": n, "tavrel": case.tavrel, "numpy": case.numpy,
        "tavrel_ns": tavrel_ns, "numpy_ns": statistics.median(rounds["numpy"]), "ratio": ratio,
        "rounds": len(rounds["tavrel"]),
        "ratio_quartiles": statistics.quantiles([t / u for t, u in zip(rounds["tavrel"], rounds["numpy"])], n=4,
                                                method="inclusive")[::2],
        "floor_ns": floor_ns, "fixed_ns": fixed_ns, "floor_ratio": floor_ratio,
        "floor_only_ratio": timing.median_ratio(rounds["tavrel"], rounds["floor"]) if with_floor else None,
        "below_floor_rounds": sum(t < f for t, f in zip(rounds["tavrel"], rounds["floor"])) if with_floor else None,
        "goal": limit, "floor_goal": cases.FLOOR_GOAL if with_floor else None, "passed": passed,
    }


def compare(comparison, n, budget):
    rounds = timing.paired_rounds({"tavrel": statement_timer(comparison.tavrel, n),
                                   "baseline": statement_timer(comparison.baseline, n)}, budget)
    ratio = timing.median_ratio(rounds["tavrel"], rounds["baseline"])
    tavrel_ns, baseline_ns = statistics.median(rounds["tavrel"]), statistics.median(rounds["baseline"])
    print(ROW.format(comparison.name, n, format_ns(tavrel_ns), format_ns(baseline_ns), f"{ratio:.2f}", "", "", "",
                     f"≤{comparison.goal:g} " + verdict(ratio <= comparison.goal)), flush=True)
    return {"op": comparison.name, "n": n, "tavrel": comparison.tavrel, "baseline": comparison.baseline,
            "tavrel_ns": tavrel_ns, "baseline_ns": baseline_ns, "ratio": ratio,
            "goal": comparison.goal, "passed": ratio <= comparison.goal}


def report_floors(results):
    """The floor must be a floor: a call whose time is below it (the median of the per-round ratios)
    shows the floor is wrong. A call that does no more than the floor's work is as often a little
    above it as below in single rounds; those rounds are counted, for information."""
    floored = [r for r in results if r["floor_ns"] is not None]
    if not floored:
        return
    below = [f"{r['op']} at n={r['n']} ({r['floor_only_ratio']:.2f})" for r in floored if r["floor_only_ratio"] < 1]
    lowest = min(floored, key=lambda r: r["floor_only_ratio"])
    print(f"\nevery call at or above its floor: {'no: ' + ', '.join(below) if below else 'yes'}; closest: "
          f"{lowest['op']} at n={lowest['n']}, {lowest['floor_only_ratio']:.2f} times its floor")
    rounds_below = [f"{r['op']} at n={r['n']} ({r['below_floor_rounds']} of {r['rounds']})"
                    for r in floored if r["below_floor_rounds"]]
    if rounds_below:
        print("rounds below the floor: " + ", ".join(rounds_below))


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
    print("floor = making the result's rows, one allocation each, each row copied from a source row by memcpy or an")
    print(f"AVX2 loop, the cheaper (C++ built like the module); fixed = the same call at n={cases.FIXED_COST_N};")
    print("÷f+x = median over the same rounds of tavrel time / (floor + fixed)\n")
    print(ROW.format("op", "n", "tavrel", "numpy", "ratio", "floor", "fixed", "÷f+x", "goal"))
    results = [measure(case, n, budget) for case in selected for n in sizes]
    report_floors(results)
    comparisons = []
    if args.ops is None:
        print("\ntavrel against tavrel: ratio = the first statement / the second\n")
        print(ROW.format("op", "n", "tavrel", "baseline", "ratio", "", "", "", "goal"))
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

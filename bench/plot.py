"""Draws a results JSON of run.py as time against n, tavrel beside numpy, for the main operations.

Usage: python bench/plot.py [results.json [results.png]]
"""
import json
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after the backend is chosen)
import matplotlib.ticker  # noqa: E402

MAIN_OPS = ("from_floats", "get", "add", "mul_scalar", "matmul", "transpose", "det", "inv")
COLUMNS = 4


def plot(results, png_path):
    """One panel per main operation in the results; without any of those, one per operation measured."""
    measured = list(dict.fromkeys(r["op"] for r in results))
    ops = [op for op in MAIN_OPS if op in measured] or measured[: len(MAIN_OPS)]
    nrows = -(-len(ops) // COLUMNS)
    fig, axes = plt.subplots(nrows, COLUMNS, figsize=(3.6 * COLUMNS, 3.2 * nrows), squeeze=False)
    for ax, op in zip(axes.flat, ops):
        points = sorted((r["n"], r["tavrel_ns"], r["numpy_ns"]) for r in results if r["op"] == op)
        sizes, tavrel_ns, numpy_ns = zip(*points)
        ax.loglog(sizes, [t / 1e9 for t in tavrel_ns], "o-", label="tavrelPy")
        ax.loglog(sizes, [t / 1e9 for t in numpy_ns], "s--", label="numpy (1 thread)")
        ax.set_title(op)
        ax.set_xticks(sizes, [str(n) for n in sizes], minor=False)
        ax.xaxis.set_minor_locator(matplotlib.ticker.NullLocator())
        ax.set_xlabel("n")
        ax.set_ylabel("seconds per call")
        ax.grid(True, which="major", alpha=0.4)
    for ax in axes.flat[len(ops):]:
        ax.set_visible(False)
    axes.flat[0].legend()
    fig.suptitle("tavrelPy vs numpy, n x n matrices")
    fig.tight_layout()
    fig.savefig(png_path, dpi=100)
    plt.close(fig)


def main():
    json_path = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("results.json")
    png_path = Path(sys.argv[2]) if len(sys.argv) > 2 else json_path.with_suffix(".png")
    plot(json.loads(json_path.read_text())["results"], png_path)
    print(f"wrote {png_path}")


if __name__ == "__main__":
    main()

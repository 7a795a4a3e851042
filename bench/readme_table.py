"""Prints the README's benchmark table from bench/results.json, as Markdown.

Usage: .venv/bin/python bench/readme_table.py > table.md, then paste it over
the table in README.md after a full `make bench`.
"""
import json
from pathlib import Path

RESULTS = Path(__file__).resolve().parent / "results.json"


def cell(result):
    """The ratio to numpy with its goal; where the floor was timed, then time ÷ (floor + fixed cost) with its goal."""
    text = f"{result['ratio']:.2f}"
    if result.get("goal") is not None:
        text += f" (≤{result['goal']:g})"
    if result.get("floor_ratio") is not None:
        text += f"; {result['floor_ratio']:.2f} (≤{result['floor_goal']:g})"
    if result.get("passed") is False:
        text += " **missed**"
    return text


def main():
    figures = json.loads(RESULTS.read_text())
    results = figures["results"]
    sizes = sorted({r["n"] for r in results})
    ops = list(dict.fromkeys(r["op"] for r in results))
    by_case = {(r["op"], r["n"]): r for r in results}

    blas = figures["blas"][0] if figures["blas"] else {}
    print(
        f"The run measured commit `{figures['tavrel_revision']}` on {figures['date']} ({figures['cpu']}, "
        f"Python {figures['python']}, numpy {figures['numpy']}, {blas.get('internal_api', 'BLAS')} "
        f"{blas.get('architecture', '')} on one thread).\n"
    )
    print("| tavrel | numpy | " + " | ".join(f"n = {n}" for n in sizes) + " |")
    print("|---|---|" + "---:|" * len(sizes))
    for op in ops:
        first = next(by_case[(op, n)] for n in sizes if (op, n) in by_case)
        cells = [cell(by_case[(op, n)]) if (op, n) in by_case else "" for n in sizes]
        print(f"| `{first['tavrel']}` | `{first['numpy']}` | " + " | ".join(cells) + " |")
    for comparison in figures.get("comparisons", []):
        statement = " ".join(line.strip() for line in comparison["tavrel"].splitlines())
        print(f"\n`{comparison['op']}` at n = {comparison['n']}: {comparison['ratio']:.2f} (≤{comparison['goal']:g}), "
              f"`{statement}` ÷ `{comparison['baseline']}`.", end="")
    print()
    with_goal = [r for r in results + figures.get("comparisons", []) if r.get("goal") is not None]
    print(f"\nGoals met: {sum(r['passed'] for r in with_goal)} of {len(with_goal)}.")


if __name__ == "__main__":
    main()

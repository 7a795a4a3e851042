"""The module fuzzer's committed inputs (tests/fuzz/module_corpus), the seeds
and every input that once found a fault, each run again as its program of
calls with all of its checks (fuzz_program.py)."""

from pathlib import Path

import pytest

import fuzz_program

CORPUS = Path(__file__).parents[1] / "fuzz" / "module_corpus"


@pytest.mark.parametrize("path", sorted(CORPUS.iterdir()), ids=lambda path: path.name)
def test_input_runs_clean(path):
    fuzz_program.run(path.read_bytes())

"""atheris entry for the module (scripts/fuzz.sh builds it and runs this).

Each input runs as a program of calls (tests/python/fuzz_program.py) on the
tavrelPy found first on sys.path, which the script makes its build with
coverage, AddressSanitizer and UndefinedBehaviorSanitizer. A failed check
raises, a sanitizer report or a crash ends the process; either way atheris
keeps the input as a crash file. The harness's own Python is instrumented
too, so that reaching a new branch of the program or the model counts.
"""

import os
import sys

import atheris

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))

with atheris.instrument_imports(include=["fuzz_program", "behaviour_model"]):
    import fuzz_program


def test_one_input(data):
    try:
        fuzz_program.run(data)
    except fuzz_program.Finding as finding:
        print(f"module finding: {finding}", file=sys.stderr, flush=True)
        raise


def main():
    # The power operator's warning lines go to file descriptor 1, and so they
    # go nowhere; what Python prints, atheris's report of a failure included,
    # goes to standard error.
    os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
    sys.stdout = sys.stderr
    atheris.Setup(sys.argv, test_one_input)
    atheris.Fuzz()


if __name__ == "__main__":
    main()

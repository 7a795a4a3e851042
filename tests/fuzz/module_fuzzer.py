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


def main():
    os.dup2(os.open(os.devnull, os.O_WRONLY), 1)  # the power operator's warning lines
    atheris.Setup(sys.argv, fuzz_program.run)
    atheris.Fuzz()


if __name__ == "__main__":
    main()

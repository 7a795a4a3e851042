"""The module on a free-threaded (3.13t) interpreter."""

import os
import subprocess
import sys
import sysconfig
import threading

import pytest

from tavrelPy import Matrix

pytestmark = pytest.mark.skipif(
    not sysconfig.get_config_var("Py_GIL_DISABLED"),
    reason="needs a free-threaded interpreter (make test-ft); this one always runs with the GIL",
)

THREADS = 8
ROUNDS = 40


def run_python(code, **env):
    environment = {k: v for k, v in os.environ.items() if k != "PYTHON_GIL"} | env
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True, env=environment)


def test_importing_the_module_enables_the_gil_with_a_warning():
    out = run_python(
        "import sys, warnings\n"
        "print(sys._is_gil_enabled())\n"
        "with warnings.catch_warnings(record=True) as caught:\n"
        "    warnings.simplefilter('always')\n"
        "    import tavrelPy\n"
        "print(sys._is_gil_enabled())\n"
        "for w in caught: print(w.category.__name__, w.message)\n"
    )
    before, after, warning = out.stdout.splitlines()
    assert (before, after) == ("False", "True")
    assert warning.startswith(
        "RuntimeWarning The global interpreter lock (GIL) has been enabled to load module 'tavrelPy', "
        "which has not declared that it can run safely without the GIL."
    )


def shared_work():
    """Matrices shared by all threads, and the results a single thread computes for them."""
    n = 17  # crosses a block boundary of the fast kernels
    a = Matrix([[float((i * 5 + j * 3) % 7) + (n if i == j else 0) for j in range(n)] for i in range(n)])
    b = Matrix([[float((i + 2 * j) % 5) - 2.0 for j in range(n)] for i in range(n)])
    jobs = [lambda: a * b, lambda: b * a, lambda: a.inverse(), lambda: str(a), lambda: repr(b),
            lambda: a.determinant()]
    return jobs, [as_comparable(job()) for job in jobs]


def as_comparable(result):
    if isinstance(result, Matrix):
        rows, cols = result.shape()
        return [[result[i, j].hex() for j in range(cols)] for i in range(rows)]
    return result.hex() if isinstance(result, float) else result


def run_threads(jobs, expected):
    start = threading.Barrier(THREADS)
    failures = []

    def worker(offset):
        start.wait()
        for round_ in range(ROUNDS):
            k = (offset + round_) % len(jobs)
            if as_comparable(jobs[k]()) != expected[k]:
                failures.append((offset, round_, k))

    threads = [threading.Thread(target=worker, args=(t,)) for t in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return failures


def test_threads_computing_with_shared_matrices_get_correct_results():
    jobs, expected = shared_work()
    assert run_threads(jobs, expected) == []


def test_threads_reading_shared_matrices_without_the_gil_get_correct_results():
    # Forcing the GIL off is the user's choice; reading shared matrices from
    # several threads at once must still be safe then.
    out = run_python(
        "import sys, test_free_threading as t\n"
        "assert not sys._is_gil_enabled()\n"
        "print(t.run_threads(*t.shared_work()))\n",
        PYTHON_GIL="0", PYTHONPATH=os.pathsep.join([os.path.dirname(__file__), os.environ.get("PYTHONPATH", "")]),
    )
    assert out.stdout == "[]\n"

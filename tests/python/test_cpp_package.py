"""The installed C++ package: a program built against it with -O3 -march=native
prints the Python module's results to the last bit, and it carries the Python
package's version."""

import importlib.metadata
import json
import re
import subprocess
import sys
from pathlib import Path

import pytest

from matrix_helpers import bits, elements
from random_matrices import random_rows
from tavrelPy import Matrix

ROOT = Path(__file__).resolve().parents[2]
TOOLS = Path(sys.executable).parent  # cmake and ninja come with the test dependencies


def cmake(*args):
    subprocess.run([str(TOOLS / "cmake"), *map(str, args)], check=True, capture_output=True, text=True)


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    """The package as `cmake --install` lays it out, from a configure without Python."""
    work = tmp_path_factory.mktemp("tavrel-package")
    generator = ["-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={TOOLS / 'ninja'}"]
    cmake("-S", ROOT, "-B", work / "build", *generator, "-DTAVREL_PYTHON=OFF")
    cmake("--install", work / "build", "--prefix", work / "prefix")
    return work / "prefix"


@pytest.fixture(scope="module")
def consumer(prefix):
    """examples/cpp built against the installed package for this CPU."""
    build = prefix.parent / "consumer"
    cmake("-S", ROOT / "examples" / "cpp", "-B", build, "-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={TOOLS / 'ninja'}",
          f"-DCMAKE_PREFIX_PATH={prefix}", "-DCMAKE_CXX_FLAGS=-O3 -march=native", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON")
    cmake("--build", build)
    return build


def test_package_holds_the_headers_and_the_cmake_files_only(prefix):
    installed = sorted(str(path.relative_to(prefix)) for path in prefix.rglob("*") if path.is_file())
    headers = sorted(str(path.relative_to(ROOT)) for path in (ROOT / "include").rglob("*.hpp"))
    cmake_files = [f"share/cmake/tavrel/tavrel{name}.cmake" for name in ("Config", "ConfigVersion", "Targets")]
    assert installed == sorted(headers + cmake_files)
    for header in headers:
        assert (prefix / header).read_bytes() == (ROOT / header).read_bytes()


def test_package_version_is_the_python_distributions(prefix):
    try:
        installed = importlib.metadata.version("tavrel")
    except importlib.metadata.PackageNotFoundError:
        pytest.skip("the module comes from a build folder, not an installation (make sanitize)")
    version_file = (prefix / "share/cmake/tavrel/tavrelConfigVersion.cmake").read_text()
    assert re.search(r'set\(PACKAGE_VERSION "([^"]+)"\)', version_file)[1] == installed


def test_consumer_is_compiled_with_contraction_off_after_its_own_flags(consumer):
    (entry,) = json.loads((consumer / "compile_commands.json").read_text())
    flags = entry["command"].split()
    assert flags.index("-march=native") < flags.index("-ffp-contract=off")


def run_invert(consumer, rows):
    text = f"{len(rows)} {len(rows[0])}\n" + "".join(" ".join(map(repr, row)) + "\n" for row in rows)
    return subprocess.run([str(consumer / "invert")], input=text, capture_output=True, text=True)


def printed_matrix(text):
    """Rows of the text form, whose elements the example prints with 17 digits."""
    return [[float(x) for x in line.strip(" [],").split(", ")] for line in text.splitlines()[1:-1]]


def parse(stdout):
    match = re.fullmatch(r"determinant: (\S+)\ninverse:\n(.*\n)matrix \* inverse:\n(.*\n)", stdout, re.S)
    assert match, stdout
    return float(match[1]), printed_matrix(match[2]), printed_matrix(match[3])


MATRICES = {
    "2x2": [[4.0, 7.0], [2.0, 6.0]],
    "3x3 with a row exchange": [[2.0, 1.0, 1.0], [1.0, 3.0, 2.0], [1.0, 0.0, 0.0]],
    "random 9x9": random_rows(1, 9, 9),
    # Past the inverse's 64-column panel and the product's small-size limit.
    "random 70x70": random_rows(2, 70, 70),
}


@pytest.mark.parametrize("rows", MATRICES.values(), ids=MATRICES.keys())
def test_printed_results_are_the_python_modules_bit_for_bit(consumer, rows):
    run = run_invert(consumer, rows)
    assert (run.returncode, run.stderr) == (0, "")
    determinant, inverse, product = parse(run.stdout)
    a = Matrix(rows)
    expected_inverse = a.inverse()
    assert determinant.hex() == a.determinant().hex()
    assert bits(inverse) == bits(elements(expected_inverse))
    assert bits(product) == bits(elements(a * expected_inverse))


def test_singular_matrix_is_reported_with_the_librarys_message(consumer):
    run = run_invert(consumer, [[1.0, 2.0], [2.0, 4.0]])
    assert (run.returncode, run.stdout, run.stderr) == (1, "determinant: 0\n", "error: Singular matrix\n")
    with pytest.raises(RuntimeError, match="^Singular matrix$"):
        Matrix([[1.0, 2.0], [2.0, 4.0]]).inverse()

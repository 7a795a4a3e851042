"""The C++ library as other CMake projects take it: installed as a package,
or included as a sub-project (add_subdirectory, FetchContent). A program
built against it prints the Python module's results to the last bit; the
package carries the Python package's version; a sub-project needs nothing
but a C++ compiler and leaves its parent's settings alone."""

import importlib.metadata
import json
import math
import re
import shutil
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
    return run_invert_on(consumer, text)


def run_invert_on(consumer, text):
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
    # Across the inverse's panels and past the product's small-size limit.
    "random 70x70": random_rows(2, 70, 70),
}


def assert_prints_the_modules_results(consumer, rows):
    run = run_invert(consumer, rows)
    assert (run.returncode, run.stderr) == (0, "")
    determinant, inverse, product = parse(run.stdout)
    a = Matrix(rows)
    expected_inverse = a.inverse()
    assert determinant.hex() == a.determinant().hex()
    assert bits(inverse) == bits(elements(expected_inverse))
    assert bits(product) == bits(elements(a * expected_inverse))


@pytest.mark.parametrize("rows", MATRICES.values(), ids=MATRICES.keys())
def test_printed_results_are_the_python_modules_bit_for_bit(consumer, rows):
    assert_prints_the_modules_results(consumer, rows)


PARENT_PROJECT = """
cmake_minimum_required(VERSION 3.20)
project(parent LANGUAGES CXX)
{include_tavrel}
add_executable(invert "{root}/examples/cpp/invert.cpp")
target_link_libraries(invert PRIVATE tavrel::tavrel)
"""

FETCH_CONTENT = """
include(FetchContent)
FetchContent_Declare(tavrel GIT_REPOSITORY "{repository}" GIT_TAG main)
FetchContent_MakeAvailable(tavrel)
"""


def repository_of_the_sources(path):
    """A git repository holding the library's sources as they are now, committed on main."""
    git = ["git", "-C", str(path), "-c", "user.name=test", "-c", "user.email=test@localhost"]
    for part in ("CMakeLists.txt", "cmake", "include"):
        subprocess.run(["cp", "-r", str(ROOT / part), str(path / part)], check=True)
    subprocess.run([*git, "init", "-q", "-b", "main"], check=True)
    subprocess.run([*git, "add", "."], check=True)
    subprocess.run([*git, "commit", "-q", "-m", "sources"], check=True)
    return path


def configure_parent(work, include_tavrel):
    """The parent project in `work`, configured without a build type and with
    nothing that would find Python or pybind11; returns its build folder."""
    (work / "CMakeLists.txt").write_text(PARENT_PROJECT.format(include_tavrel=include_tavrel, root=ROOT))
    cmake("-S", work, "-B", work / "build", "-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={TOOLS / 'ninja'}",
          "-DCMAKE_DISABLE_FIND_PACKAGE_Python=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON")
    return work / "build"


@pytest.fixture(scope="module", params=["add_subdirectory", "FetchContent"])
def sub_project(request, tmp_path_factory):
    """examples/cpp built by a parent project that includes tavrel."""
    if request.param == "add_subdirectory":
        include_tavrel = f'add_subdirectory("{ROOT}" tavrel)'
    else:
        repository = repository_of_the_sources(tmp_path_factory.mktemp("tavrel-repository"))
        include_tavrel = FETCH_CONTENT.format(repository=repository)
    build = configure_parent(tmp_path_factory.mktemp(request.param), include_tavrel)
    cmake("--build", build)
    return build


def settings(build):
    """The parent's cache, less what names tavrel or how it was fetched, with its own folders left out."""
    entries = re.findall(r"^([A-Za-z_]+):\w+=(.*)$", (build / "CMakeCache.txt").read_text(), re.M)
    own = ("TAVREL_", "tavrel_", "FETCHCONTENT_", "GIT_", "CMAKE_NUMBER_OF_MAKEFILES")
    return {name: value.replace(str(build.parent), "<parent>") for name, value in entries if not name.startswith(own)}


def test_a_sub_project_leaves_its_parents_settings_alone(sub_project, tmp_path):
    without_tavrel = configure_parent(tmp_path, "add_library(tavrel::tavrel INTERFACE IMPORTED)")
    assert settings(sub_project) == settings(without_tavrel)
    assert "TAVREL_PYTHON:BOOL=OFF" in (sub_project / "CMakeCache.txt").read_text()


@pytest.mark.parametrize("rows", [MATRICES["random 9x9"], MATRICES["random 70x70"]], ids=["9x9", "70x70"])
def test_a_sub_projects_results_are_the_python_modules_bit_for_bit(sub_project, rows):
    assert_prints_the_modules_results(sub_project, rows)


def test_singular_matrix_is_reported_with_the_librarys_message(consumer):
    run = run_invert(consumer, [[1.0, 2.0], [2.0, 4.0]])
    assert (run.returncode, run.stdout, run.stderr) == (1, "determinant: 0\n", "error: Singular matrix\n")
    with pytest.raises(RuntimeError, match="^Singular matrix$"):
        Matrix([[1.0, 2.0], [2.0, 4.0]]).inverse()


@pytest.mark.parametrize(
    "text, problem",
    [
        ("", "missing the number of rows"),
        ("2", "missing the number of columns"),
        ("-2 2 1 2 3 4", 'the number of rows must be a positive integer of up to 19 digits, not "-2"'),
        ("0 1", 'the number of rows must be a positive integer of up to 19 digits, not "0"'),
        ("2 2.0 1 2 3 4", 'the number of columns must be a positive integer of up to 19 digits, not "2.0"'),
        ("99999999999999999999 1 1", 'the number of rows must be a positive integer of up to 19 digits, '
                                     'not "99999999999999999999"'),
        ("2 2\n1 2\n3", "expected 2 x 2 elements, got 3"),
        ("2 2\n1 2\n3 4 5", "expected 2 x 2 elements, got 5"),
        ("4294967296 4294967296 1", "expected 4294967296 x 4294967296 elements, got 1"),
        ("2 2\n1 2\n3 4e", 'element 4 is not a number: "4e"'),
        ("1 1 one", 'element 1 is not a number: "one"'),
    ],
)
def test_malformed_input_is_reported_with_what_is_wrong(consumer, text, problem):
    run = run_invert_on(consumer, text)
    assert (run.returncode, run.stdout, run.stderr) == (1, "", f"error: bad input: {problem}\n")


def test_elements_are_read_as_strtod_reads_them(consumer):
    run = run_invert_on(consumer, "1 1 nan")
    assert (run.returncode, run.stderr) == (0, "")
    assert math.isnan(parse(run.stdout)[0])
    run = run_invert_on(consumer, "1 1\n0x1p-2")
    assert (run.returncode, run.stderr) == (0, "")
    assert parse(run.stdout) == (0.25, [[4.0]], [[1.0]])


CHECKED_CONTAINERS_PROGRAM = r"""
#include <tavrel.hpp>
#include <iostream>
int main() {
    tavrel::Matrix a({{1.0, 2.0, 3.0}, {4.0, 5.0, 6.5}, {7.0, 8.0, 9.0}});
    tavrel::Matrix b(3, 3, 0.5);
    tavrel::Matrix r = ((a + b) - 1.0) * a.transpose() + 2.0 * (a ^ 2.0) / 4.0 - (1.0 - b);
    tavrel::Matrix s = r.vStack(a).hStack(tavrel::Matrix(6, 1, 1.0)).insertCol(3.0, 0).insertRow(1.0, 6);
    std::cout << s.extractMatrix({0, 6}, {0, 4}).shape().first << ' ' << (a.inverse() * a == tavrel::Matrix::identity(3)) << '\n';
}
"""


def test_a_program_built_with_the_checked_standard_containers_compiles_and_runs(tmp_path):
    # _GLIBCXX_DEBUG checks every iterator range handed to a container: the
    # iterators the library builds rows from must be complete ones.
    compiler = shutil.which("c++") or shutil.which("g++")
    if compiler is None:
        pytest.skip("no C++ compiler")
    source = tmp_path / "checked.cpp"
    source.write_text(CHECKED_CONTAINERS_PROGRAM)
    program = tmp_path / "checked"
    subprocess.run([compiler, "-std=c++17", "-O0", "-ffp-contract=off", "-D_GLIBCXX_DEBUG", "-D_GLIBCXX_ASSERTIONS",
                    f"-I{ROOT / 'include'}", str(source), "-o", str(program)], check=True, capture_output=True, text=True)
    out = subprocess.run([str(program)], check=True, capture_output=True, text=True)
    assert out.stdout == "7 1\n"

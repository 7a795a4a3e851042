"""The installed type stub describes every registered function as pybind11
renders it, and type checkers use it."""

import ast
import importlib.util
import re
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

import tavrelPy
from tavrelPy import Matrix

ROOT = Path(__file__).resolve().parents[2]
SOURCE_STUB = ROOT / "bindings" / "tavrelPy.pyi"
MODULE_DIR = Path(tavrelPy.__file__).parent

# Where the stub states a type other than pybind11's rendering: sequences
# other than lists are accepted too, a float is anything float() converts
# (but a str), a size or index anything with __index__, an index is a pair,
# and == takes any object (a non-Matrix is simply unequal).
STATED_INSTEAD = {
    "list[list[float]]": "Sequence[Sequence[_Real]]",
    "list[float]": "Sequence[_Real]",
    "float": "_Real",
    "int": "SupportsIndex",
    "tuple[int, int]": "_Range",
    "tuple": "tuple[SupportsIndex, SupportsIndex]",
}
EQ_OPERAND = "object"


def stub_functions():
    """name -> [FunctionDef, ...] of class Matrix in the stub, in the stub's order."""
    (matrix,) = [node for node in ast.parse(SOURCE_STUB.read_text()).body if isinstance(node, ast.ClassDef)]
    functions = {}
    for node in matrix.body:
        if isinstance(node, ast.FunctionDef):
            functions.setdefault(node.name, []).append(node)
    return functions


def registered_overloads(name):
    """[(signature as a FunctionDef, docstring or None), ...] from pybind11's rendered __doc__."""
    doc = getattr(Matrix, name).__doc__
    if doc.startswith(f"{name}(*args, **kwargs)\nOverloaded function.\n"):
        parts = re.split(rf"^\d+\. (?={name}\()", doc, flags=re.M)[1:]
    else:
        parts = [doc]
    overloads = []
    for part in parts:
        signature, _, text = part.partition("\n")
        function = ast.parse(f"def {signature.replace('tavrelPy.', '')}: ...").body[0]
        overloads.append((function, text.strip() or None))
    return overloads


def registered_names():
    return [name for name, value in vars(Matrix).items()
            if (getattr(value, "__doc__", None) or "").startswith(f"{name}(") and not name.startswith("_pybind11")]


def test_stub_is_installed_beside_the_module_and_as_a_stub_package():
    if "site-packages" not in MODULE_DIR.parts:
        pytest.skip("the module comes from a build folder, not an installation (make sanitize)")
    assert (MODULE_DIR / "tavrelPy.pyi").read_bytes() == SOURCE_STUB.read_bytes()
    assert (MODULE_DIR / "tavrelPy-stubs" / "__init__.pyi").read_bytes() == SOURCE_STUB.read_bytes()


def test_stub_lists_the_registered_functions_in_order_and_marks_matrix_unhashable():
    assert list(stub_functions()) == registered_names()
    assert "__hash__: ClassVar[None]" in SOURCE_STUB.read_text()


@pytest.mark.parametrize("name", registered_names())
def test_stub_signatures_match_the_registered_ones(name):
    stubbed = stub_functions()[name]
    registered = registered_overloads(name)
    assert len(stubbed) == len(registered)
    for stub, (runtime, doc) in zip(stubbed, registered):
        assert ast.get_docstring(stub) == doc
        assert ast.unparse(stub.returns) == ast.unparse(runtime.returns)
        args = stub.args
        assert (args.vararg, args.kwonlyargs, args.kwarg, args.defaults) == (None, [], None, [])
        positional_only = {arg.arg for arg in args.posonlyargs}
        stub_params = args.posonlyargs + args.args
        assert len(stub_params) == len(runtime.args.args)
        for stub_arg, runtime_arg in zip(stub_params[1:], runtime.args.args[1:]):
            # pybind11 names an argument registered without a name argN, and
            # it cannot be passed by keyword.
            if re.fullmatch(r"arg\d+", runtime_arg.arg):
                assert stub_arg.arg in positional_only
            else:
                assert (stub_arg.arg, stub_arg.arg in positional_only) == (runtime_arg.arg, False)
            runtime_type = ast.unparse(runtime_arg.annotation)
            stated = EQ_OPERAND if name == "__eq__" else STATED_INSTEAD.get(runtime_type, runtime_type)
            assert ast.unparse(stub_arg.annotation) == stated


def run_mypy(*args, cwd):
    if importlib.util.find_spec("mypy") is None and sysconfig.get_config_var("Py_GIL_DISABLED"):
        pytest.skip("mypy is not installed: it has no wheel for the free-threaded interpreter")
    return subprocess.run([sys.executable, "-m", *args], cwd=cwd, capture_output=True, text=True)


def test_stubtest_finds_the_stub_consistent_with_the_module(tmp_path):
    run = run_mypy("mypy.stubtest", "tavrelPy", "--allowlist", str(Path(__file__).with_name("stubtest_allowlist.txt")),
                   cwd=tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr


@pytest.fixture(scope="module")
def mypy_cache(tmp_path_factory):
    return tmp_path_factory.mktemp("mypy-cache")


def test_examples_pass_strict_type_checking(mypy_cache, tmp_path):
    examples = sorted(str(path) for path in (ROOT / "examples").glob("*.py"))
    run = run_mypy("mypy", "--strict", "--cache-dir", str(mypy_cache), *examples, cwd=tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr
    assert run.stdout.startswith(f"Success: no issues found in {len(examples)} source files")


MISUSES = """\
from tavrelPy import Matrix
m = Matrix([[1.0, 2.0]])
Matrix(2.0, 2, 0.0)  # size must be an int
Matrix("ab")  # a str is no sequence of rows
m[0]  # an index is a pair
m[0, 0] = "x"
m.insertRow(["x"], 0)
m.insertRow(1.0, idx=0.5)
m.hStack(other=m)  # positional only
m.extractMatrix((0, 1, 2), (0, 1))
2 / m  # no reflected division
m ** m
m + "a"
count: int = m.sum()
shape: tuple[int, int, int] = m.shape()
"""


def test_type_checker_refuses_what_the_module_refuses(mypy_cache, tmp_path):
    (tmp_path / "misuse.py").write_text(MISUSES)
    run = run_mypy("mypy", "--strict", "--cache-dir", str(mypy_cache), "misuse.py", cwd=tmp_path)
    flagged = {int(line.split(":")[1]) for line in run.stdout.splitlines() if ": error:" in line}
    assert flagged == set(range(3, MISUSES.count("\n") + 1)), run.stdout
    setup, lines = MISUSES.splitlines()[:2], MISUSES.splitlines()[2:]
    names = {}
    exec("\n".join(setup), names)
    for line in lines:
        if ": " not in line.split("#")[0]:  # the annotated lines misuse a result, not the module
            with pytest.raises(TypeError):
                exec(line, names)


# Calls the module accepts, each with operands of a kind the stub must allow too.
ACCEPTED = """\
from fractions import Fraction
from tavrelPy import Matrix
class Index:
    def __index__(self) -> int:
        return 1
class Real:
    def __float__(self) -> float:
        return 0.5
m = Matrix([[1.0, 2.0], [3.0, 4.0]])
Matrix(((1, 2), [3, 4.5]))
Matrix([[True, Fraction(1, 2), Real(), Index()]])
Matrix(2, Index(), Fraction(1, 3))
Matrix(rows=True, cols=2, initialValue=Real())
x: float = m[Index(), 0]
m[0, True] = Fraction(1, 4)
m[1, 1] = Index()
m.insertRow((1, 2.5), Index())
m.insertRow(Real(), idx=0)
m.insertCol(col=[Fraction(1, 2), 3], idx=2)
m.insertCol(Index(), True)
m.extractMatrix([0, 1], (Index(), 1))
m.extractMatrix(rowSlice=(0, 0), colSlice=[1, 1])
m.hStack(m).vStack(m.hStack(m))
m ** Fraction(1, 2)
m ** Index()
(m + m - 1 + Real()) * m
2 - m * Index() / Fraction(3, 2)
Real() * m + True
equal: bool = m == 3 or m != m
"""


def test_type_checker_allows_what_the_module_accepts(mypy_cache, tmp_path):
    exec(ACCEPTED, {})
    (tmp_path / "accepted.py").write_text(ACCEPTED)
    run = run_mypy("mypy", "--strict", "--cache-dir", str(mypy_cache), "accepted.py", cwd=tmp_path)
    assert run.returncode == 0, run.stdout

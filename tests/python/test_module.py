import os
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

import tavrelPy
from tavrelPy import Matrix

VERSION_MISMATCH = (
    "Python version mismatch: module was compiled for Python 3.13, "
    "but the interpreter version is incompatible: {}."
)


def test_module_and_class_identity():
    assert tavrelPy.__doc__ == "Python bindings for tavrel library"
    assert Matrix.__module__ == "tavrelPy"
    assert Matrix.__name__ == "Matrix"
    assert Matrix.__doc__ is None
    assert [name for name in vars(tavrelPy) if not name.startswith("__")] == ["Matrix"]
    assert hasattr(Matrix, "_pybind11_conduit_v1_")


@pytest.mark.parametrize(
    "function, doc",
    [
        (
            Matrix.shape,
            "shape(self: tavrelPy.Matrix) -> tuple[int, int]\n\nReturns the (rows, cols) of the matrix.\n",
        ),
        (
            Matrix.__init__,
            "__init__(*args, **kwargs)\nOverloaded function.\n\n"
            "1. __init__(self: tavrelPy.Matrix, container: list[list[float]]) -> None\n\n"
            "Construct a Matrix from a 2D vector.\n\n"
            "2. __init__(self: tavrelPy.Matrix, rows: int, cols: int, initialValue: float) -> None\n\n"
            "Construct a Matrix with given dimensions and an initial value.\n",
        ),
        (Matrix.__getitem__, "__getitem__(self: tavrelPy.Matrix, arg0: tuple) -> float\n"),
        (Matrix.__setitem__, "__setitem__(self: tavrelPy.Matrix, arg0: tuple, arg1: float) -> None\n"),
        (Matrix.__str__, "__str__(self: tavrelPy.Matrix) -> str\n"),
        (Matrix.__repr__, "__repr__(self: tavrelPy.Matrix) -> str\n"),
    ],
)
def test_rendered_signatures_and_docstrings(function, doc):
    assert function.__doc__ == doc


def test_module_imports_from_any_directory(tmp_path):
    out = subprocess.run(
        [sys.executable, "-c", "import tavrelPy; print(tavrelPy.Matrix([[2]]).shape())"],
        cwd=tmp_path, capture_output=True, text=True, check=True,
    )
    assert out.stdout == "(1, 1)\n"


def find_python312():
    pyenv = shutil.which("pyenv")
    root = subprocess.run([pyenv, "root"], capture_output=True, text=True).stdout.strip() if pyenv else ""
    candidates = sorted(Path(root, "versions").glob("3.12*/bin/python3.12")) if root else []
    return candidates[-1] if candidates else shutil.which("python3.12")


@pytest.mark.xfail(
    bool(sysconfig.get_config_var("Py_GIL_DISABLED")), strict=True,
    reason="the free-threaded build also needs _Py_DecRefShared, _Py_MergeZeroLocalRefcount, PyMutex_Lock and "
           "PyMutex_Unlock referenced weakly, or 3.12 refuses it with an undefined symbol before the version check",
)
def test_older_interpreter_is_refused_with_the_version_message(tmp_path):
    python312 = find_python312()
    if python312 is None:
        pytest.skip("no Python 3.12 interpreter on this machine to try the import with")
    shutil.copy(tavrelPy.__file__, tmp_path / "tavrelPy.so")
    script = (
        "import sys\n"
        "try:\n    import tavrelPy\n"
        "except ImportError as e:\n    print(type(e).__name__); print(e); print(sys.version)\n"
    )
    env = dict(os.environ, PYTHONPATH=str(tmp_path))
    out = subprocess.run([str(python312), "-c", script], cwd=tmp_path, env=env,
                         capture_output=True, text=True, check=True)
    kind, message, version = out.stdout.split("\n", 2)
    assert kind == "ImportError"
    assert message == VERSION_MISMATCH.format(version.rstrip("\n"))
    assert version.startswith("3.12")

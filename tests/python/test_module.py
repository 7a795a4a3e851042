import os
import shutil
import subprocess
import sys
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
    assert [name for name in vars(tavrelPy) if not name.startswith("__")] == ["Matrix"]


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

import json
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


def older_interpreters():
    """Every CPython 3 older than 3.13 that pyenv has here, or python3.12 on the PATH."""
    pyenv = shutil.which("pyenv")
    root = subprocess.run([pyenv, "root"], capture_output=True, text=True).stdout.strip() if pyenv else ""
    found = {}
    for python in sorted(Path(root, "versions").glob("3.*/bin/python3")) if root else []:
        version = python.parent.parent.name
        if not version.endswith("t") and tuple(map(int, version.split(".")[:2])) < (3, 13):
            found.setdefault(version.rsplit(".", 1)[0], python)
    if not found and shutil.which("python3.12"):
        found["3.12"] = Path(shutil.which("python3.12"))
    return [pytest.param(python, id=minor) for minor, python in found.items()] or \
        [pytest.param(None, marks=pytest.mark.skip(reason="no older Python 3 interpreter on this machine"))]


@pytest.mark.parametrize("python", older_interpreters())
def test_older_interpreter_is_refused_with_the_version_message(tmp_path, python):
    # Older interpreters import a module from a plain .so, and must load this one
    # far enough to run its version check: no symbol of theirs may be missing.
    shutil.copy(tavrelPy.__file__, tmp_path / "tavrelPy.so")
    script = (
        "import json, sys\n"
        "try:\n    import tavrelPy\n"
        "except ImportError as e:\n    print(json.dumps([type(e).__name__, str(e), sys.version]))\n"
    )
    env = dict(os.environ, PYTHONPATH=str(tmp_path))
    out = subprocess.run([str(python), "-c", script], cwd=tmp_path, env=env,
                         capture_output=True, text=True, check=True)
    kind, message, version = json.loads(out.stdout)
    assert kind == "ImportError"
    assert message == VERSION_MISMATCH.format(version)
    assert not version.startswith("3.13")

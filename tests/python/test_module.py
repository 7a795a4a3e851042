import json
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


ABI_MISMATCH = (
    "Python ABI mismatch: module was compiled for the {} build of Python 3.13, "
    "but the interpreter is the {} build: {}."
)


def other_flavour_interpreter():
    """A 3.13 interpreter of the other flavour than this one: the free-threaded
    3.13t that make test-ft caches, or a default 3.13 from pyenv."""
    if sysconfig.get_config_var("Py_GIL_DISABLED"):
        pyenv = shutil.which("pyenv")
        root = subprocess.run([pyenv, "root"], capture_output=True, text=True).stdout.strip() if pyenv else ""
        candidates = sorted(Path(root, "versions").glob("3.13.*[0-9]/bin/python3")) if root else []
        candidates += [Path(p) for p in [shutil.which("python3.13")] if p]
    else:
        cache = Path(os.environ.get("TAVREL_CACHE", Path.home() / ".cache" / "tavrel"))
        candidates = [cache / "python3.13t" / "bin" / "python3.13t"]
    for python in candidates:
        if python.is_file():
            probe = subprocess.run([str(python), "-c", "import sys; print(sys.version_info[:2] == (3, 13), sys.abiflags)"],
                                   capture_output=True, text=True)
            ok, flags = (probe.stdout.split() + [""])[:2] if probe.returncode == 0 else ("False", "")
            if ok == "True" and ("t" in flags) != bool(sysconfig.get_config_var("Py_GIL_DISABLED")):
                return python
    return None


def test_interpreter_of_the_other_flavour_is_refused_with_the_abi_message(tmp_path):
    # The default and the free-threaded 3.13 lay out objects differently and both
    # pass the version check: a module loaded into the other one crashed in its
    # first step, whether from a plain .so or given to a loader by file name.
    python = other_flavour_interpreter()
    if python is None:
        pytest.skip("no 3.13 interpreter of the other flavour on this machine")
    built, running = ("free-threaded", "default") if sysconfig.get_config_var("Py_GIL_DISABLED") \
        else ("default", "free-threaded")
    shutil.copy(tavrelPy.__file__, tmp_path / "tavrelPy.so")
    script = (
        "import json, sys, importlib.machinery, importlib.util\n"
        "results = []\n"
        "try:\n    import tavrelPy\n"
        "except ImportError as e:\n    results.append([type(e).__name__, str(e)])\n"
        f"path = {str(tavrelPy.__file__)!r}\n"
        "loader = importlib.machinery.ExtensionFileLoader('tavrelPy', path)\n"
        "try:\n    importlib.util.module_from_spec(importlib.util.spec_from_file_location('tavrelPy', path, loader=loader))\n"
        "except ImportError as e:\n    results.append([type(e).__name__, str(e)])\n"
        "print(json.dumps([results, sys.version]))\n"
    )
    env = dict(os.environ, PYTHONPATH=str(tmp_path))
    env.pop("PYTHON_GIL", None)
    out = subprocess.run([str(python), "-c", script], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    results, version = json.loads(out.stdout)
    assert results == [["ImportError", ABI_MISMATCH.format(built, running, version)]] * 2

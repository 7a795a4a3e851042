// The interpreter checked at import: its version, then its object layout.
//
// The version check is pybind11 2.13.6's own (PYBIND11_CHECK_PYTHON_VERSION,
// which the entry function runs in its place), with its message.
//
// A module built for the free-threaded 3.13 ("3.13t") and one built for the
// default 3.13 lay out every object differently, yet both pass the version
// check: loaded into the other interpreter (from a plain .so, or by a loader
// given the file), the module crashed in its first pybind11 step. The flavour
// is read from sys.abiflags ('t' for free-threaded) through function calls
// only: no object of the interpreter is read here, so the check itself works
// in either layout.
#pragma once

#include <pybind11/pybind11.h>

#include <cstring>

namespace abicheck {

#ifdef Py_GIL_DISABLED
inline constexpr bool builtFreeThreaded = true;
#else
inline constexpr bool builtFreeThreaded = false;
#endif

// Whether the import may go on; raises ImportError and returns false when the
// interpreter's version or flavour differs from the module's.
inline bool interpreterMatches() {
    const char* compiledVersion = PYBIND11_TOSTRING(PY_MAJOR_VERSION) "." PYBIND11_TOSTRING(PY_MINOR_VERSION);
    const char* runtimeVersion = Py_GetVersion();
    const size_t length = std::strlen(compiledVersion);
    if (std::strncmp(runtimeVersion, compiledVersion, length) != 0 ||
        (runtimeVersion[length] >= '0' && runtimeVersion[length] <= '9')) {
        PyErr_Format(PyExc_ImportError,
                     "Python version mismatch: module was compiled for Python %s, "
                     "but the interpreter version is incompatible: %s.",
                     compiledVersion, runtimeVersion);
        return false;
    }
    PyObject* flags = PySys_GetObject("abiflags");  // borrowed
    const char* text = flags != nullptr ? PyUnicode_AsUTF8(flags) : nullptr;
    if (text == nullptr) {
        PyErr_Clear();
        text = "";
    }
    const bool freeThreaded = std::strchr(text, 't') != nullptr;
    if (freeThreaded == builtFreeThreaded) return true;
    PyErr_Format(PyExc_ImportError,
                 "Python ABI mismatch: module was compiled for the %s build of Python %d.%d, "
                 "but the interpreter is the %s build: %s.",
                 builtFreeThreaded ? "free-threaded" : "default", PY_MAJOR_VERSION, PY_MINOR_VERSION,
                 freeThreaded ? "free-threaded" : "default", runtimeVersion);
    return false;
}

}  // namespace abicheck

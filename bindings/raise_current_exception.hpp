// The C++ exception being handled, raised as a Python exception the way the
// registered functions raise theirs: pybind11's translation, so the class and
// message are the same. For the functions the interpreter calls directly,
// which no C++ exception may leave.
#pragma once

#include <pybind11/pybind11.h>

namespace fastpaths {

inline void raiseCurrentException() {
    try {
        throw;
    } catch (pybind11::error_already_set& e) {
        e.restore();
    } catch (...) {
        pybind11::detail::try_translate_exceptions();
    }
}

}  // namespace fastpaths

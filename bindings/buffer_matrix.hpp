// Matrix(a) for a numpy array, copied straight from the array's buffer.
//
// The registered constructor walks the array as a sequence of rows of numpy
// scalars and converts each scalar on its own. For an exact two-dimensional
// ndarray of float64, float32, integers or bools in native byte order, that
// walk gives each element's value converted to a double as C converts it,
// which is what is read here, row by row, in any memory layout.
#pragma once

#include <Python.h>

#include <optional>

#include "tavrel.hpp"

namespace fastpaths {

// The matrix the rows constructor makes of `container`, or nothing when
// `container` is not such an array. Throws what that constructor throws.
std::optional<tavrel::Matrix> matrixFromArray(PyObject* container);

}  // namespace fastpaths

// Fast paths for the calls that dominate the cost on small matrices.
//
// pybind11's dispatcher tries overloads one by one and converts every
// argument through generic casters; for a 2 x 2 matrix that costs more than
// the arithmetic. The type slots installed here take the common, exactly
// typed calls (Matrix, float and int operands, int indices, lists of
// numbers) straight to the library. Every other call goes to the registered
// pybind11 functions unchanged, so NotImplemented and argument errors are
// exactly the registered ones; a failing operation raises its exception
// through pybind11's own translation, as the registered function would.
#pragma once

#include <pybind11/pybind11.h>

#include "matrix_caster.hpp"
#include "number_caster.hpp"
#include "tavrel.hpp"

namespace fastpaths {

void install(pybind11::class_<tavrel::Matrix>& matrixClass);

}  // namespace fastpaths

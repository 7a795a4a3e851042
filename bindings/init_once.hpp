// A Python Matrix is initialised at most once.
//
// An object holds a matrix exactly when its holder is constructed
// (pybind11::detail::heldMatrix). Every way of giving an object its matrix
// goes through initialiseOnce, and every call of the registered __init__
// (Matrix(...), Matrix.__init__(m, ...), super().__init__, the function's
// tp_call, calls from inside a conversion of another __init__'s arguments)
// passes the guard that installGuard puts in front of pybind11's dispatcher.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "matrix_caster.hpp"
#include "tavrel.hpp"

namespace fastpaths {

// Gives `self`, an object of Matrix or a subclass, `value`, unless it holds a
// matrix already (a conversion that ran since it was checked may have given
// it one): then `value` is dropped. Returns whether `self` took it.
bool initialiseOnce(PyObject* self, std::unique_ptr<tavrel::Matrix> value);

// A new, uninitialised object of exactly Matrix, or null with a Python error set.
PyObject* newMatrixObject();

// Makes every call of Matrix.__init__ do nothing for an object that holds a
// matrix, and construct other objects' matrices without their taking part:
// into a fresh object, whose matrix is then handed over once.
void installGuard(pybind11::class_<tavrel::Matrix>& matrixClass);

}  // namespace fastpaths

// Every registered function reads its keyword arguments from a dict that no
// Python code can reach.
//
// pybind11's dispatcher takes the values it converts from the call's keyword
// dict by borrowed references, reads the dict again for each overload, and
// runs Python code meanwhile: a conversion's __float__, __index__ or __len__.
// That code finds the dict through gc.get_objects(), and clearing it, or
// putting values in for the next overload and dropping them, freed what the
// dispatcher read next. So every function of the class hands its dispatcher
// a copy that the collector does not track; the copy holds its own
// references, and nothing can find it to change it.
#pragma once

#include <pybind11/pybind11.h>

#include "tavrel.hpp"

namespace fastpaths {

// Puts the copy in front of the dispatcher of every function registered on the class so far.
void installPrivateKeywords(pybind11::class_<tavrel::Matrix>& matrixClass);

}  // namespace fastpaths

// The module reads some of pybind11's internals: its instance layout, how its
// dispatcher treats constructors, and the steps of its number conversions.
// They were written for one release, and a bump must stop here until they
// are checked against the new one.
#pragma once

#include <pybind11/pybind11.h>

static_assert(PYBIND11_VERSION_MAJOR == 2 && PYBIND11_VERSION_MINOR == 13 && PYBIND11_VERSION_PATCH == 6,
              "the bindings rely on pybind11 2.13.6's internals");

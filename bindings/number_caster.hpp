// Number arguments converted as pybind11 converts them, except that an
// interrupt stays an interrupt.
//
// pybind11 clears whatever error a number's __float__ or __index__ raises and
// treats the argument as one that does not convert, so Ctrl-C or sys.exit()
// inside a conversion would surface as a TypeError, or as NotImplemented from
// an operator. Here an ordinary Exception keeps that meaning (the next
// overload is tried), while KeyboardInterrupt, SystemExit, GeneratorExit and
// MemoryError end the call unchanged. The steps are pybind11 2.13.6's own.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <type_traits>

#include "pybind11_internals.hpp"

namespace pybind11::detail {

// Leaves the error raised by a conversion set and ends the call, unless it is an
// ordinary Exception other than MemoryError.
inline void propagateIfNotOrdinary() {
    if (!PyErr_ExceptionMatches(PyExc_Exception) || PyErr_ExceptionMatches(PyExc_MemoryError))
        throw error_already_set();
}

template <class T>
class number_caster {
    static constexpr bool isFloat = std::is_floating_point_v<T>;

public:
    bool load(handle src, bool convert) {
        if (!src) return false;
        T converted;
        if constexpr (isFloat) {
            if (!convert && !PyFloat_Check(src.ptr())) return false;
            converted = PyFloat_AsDouble(src.ptr());
        } else {
            if (PyFloat_Check(src.ptr()) || (!convert && !PyLong_Check(src.ptr()) && !PyIndex_Check(src.ptr())))
                return false;
            converted = PyLong_AsUnsignedLong(src.ptr());
        }
        if (converted == static_cast<T>(-1) && PyErr_Occurred()) {
            propagateIfNotOrdinary();
            PyErr_Clear();
            if (!convert || !PyNumber_Check(src.ptr())) return false;
            auto number = reinterpret_steal<object>(isFloat ? PyNumber_Float(src.ptr()) : PyNumber_Long(src.ptr()));
            if (!number) {
                propagateIfNotOrdinary();
                PyErr_Clear();
            }
            return load(number, false);
        }
        value = converted;
        return true;
    }

    static handle cast(T src, return_value_policy, handle) {
        if constexpr (isFloat) {
            return PyFloat_FromDouble(src);
        } else {
            return PyLong_FromSize_t(src);
        }
    }

    PYBIND11_TYPE_CASTER(T, const_name<isFloat>("float", "int"));
};

static_assert(std::is_same_v<size_t, unsigned long>, "sizes convert through PyLong_AsUnsignedLong");

template <>
class type_caster<double> : public number_caster<double> {};
template <>
class type_caster<size_t> : public number_caster<size_t> {};

}  // namespace pybind11::detail

// Matrix arguments come only from objects that hold a matrix.
//
// On its own, pybind11 passes None to a member function bound by pointer as a
// null receiver, and gives an object whose __init__ never ran a freshly
// allocated, uninitialised Matrix. Refusing both here makes such a call fail
// like any other argument that does not convert: TypeError from a method,
// NotImplemented from an operator. Every file of the module that binds or
// calls Matrix functions includes this before pybind11 instantiates a caster.
#pragma once

#include <pybind11/pybind11.h>

#include "tavrel.hpp"

namespace pybind11::detail {

template <>
class type_caster<tavrel::Matrix> : public type_caster_base<tavrel::Matrix> {
public:
    bool load(handle src, bool convert) {
        return holdsMatrix(src) && type_caster_base<tavrel::Matrix>::load(src, convert);
    }

private:
    bool holdsMatrix(handle src) const {
        if (typeinfo == nullptr || !PyObject_TypeCheck(src.ptr(), typeinfo->type)) return false;
        const auto v_h = reinterpret_cast<instance*>(src.ptr())->get_value_and_holder(typeinfo, false);
        return v_h && v_h.holder_constructed();
    }
};

}  // namespace pybind11::detail

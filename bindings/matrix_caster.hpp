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

#include "pybind11_internals.hpp"
#include "tavrel.hpp"

namespace fastpaths {

// The receiver of __repr__: any Matrix object, with `matrix` null when it
// holds none. The message of a refused call quotes the repr of its
// arguments, so repr answers for an object whose __init__ never ran, rather
// than refusing it with a message that would quote the same object again.
struct ReprReceiver {
    pybind11::handle self;
    const tavrel::Matrix* matrix;
};

}  // namespace fastpaths

namespace pybind11::detail {

// The matrix that `src` holds, or null when it is no Matrix object or holds none.
inline const tavrel::Matrix* heldMatrix(handle src, const type_info* matrixInfo) {
    if (matrixInfo == nullptr || !PyObject_TypeCheck(src.ptr(), matrixInfo->type)) return nullptr;
    const auto v_h = reinterpret_cast<instance*>(src.ptr())->get_value_and_holder(matrixInfo, false);
    return v_h && v_h.holder_constructed() ? static_cast<const tavrel::Matrix*>(v_h.value_ptr()) : nullptr;
}

template <>
class type_caster<tavrel::Matrix> : public type_caster_base<tavrel::Matrix> {
public:
    bool load(handle src, bool convert) {
        return heldMatrix(src, typeinfo) != nullptr && type_caster_base<tavrel::Matrix>::load(src, convert);
    }
};

template <>
class type_caster<fastpaths::ReprReceiver> {
public:
    PYBIND11_TYPE_CASTER(fastpaths::ReprReceiver, const_name<tavrel::Matrix>());

    bool load(handle src, bool) {
        const type_info* matrixInfo = get_type_info(typeid(tavrel::Matrix));
        if (matrixInfo == nullptr || !PyObject_TypeCheck(src.ptr(), matrixInfo->type)) return false;
        value = {src, heldMatrix(src, matrixInfo)};
        return true;
    }
};

}  // namespace pybind11::detail

// Sequence arguments converted as pybind11 converts them, except that an
// error raised by the sequence's length ends the call with that error.
//
// pybind11 2.13.6 asks a sequence for its length twice, once to reserve the
// vector and once for the end of its loop over the items, and only checks
// the first answer: an error from the second was left set while the items
// were read, and the call failed with SystemError in its place.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <vector>

#include "pybind11_internals.hpp"

namespace pybind11::detail {

template <class Vector, class Value>
struct checked_list_caster : list_caster<Vector, Value> {
    bool load(handle src, bool convert) {
        if (!isinstance<sequence>(src) || isinstance<bytes>(src) || isinstance<str>(src)) return false;
        auto s = reinterpret_borrow<sequence>(src);
        this->value.clear();
        this->value.reserve(s.size());
        const ssize_t end = PySequence_Size(s.ptr());
        if (end == -1) throw error_already_set();
        for (ssize_t i = 0; i < end; ++i) {
            make_caster<Value> conv;
            if (!conv.load(s[i], convert)) return false;
            this->value.push_back(cast_op<Value&&>(std::move(conv)));
        }
        return true;
    }
};

template <>
struct type_caster<std::vector<double>> : checked_list_caster<std::vector<double>, double> {};
template <>
struct type_caster<std::vector<std::vector<double>>>
    : checked_list_caster<std::vector<std::vector<double>>, std::vector<double>> {};

}  // namespace pybind11::detail

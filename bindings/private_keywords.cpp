/*
 * Points each pybind11 function found in the class's dict at a wrapper that copies the call's
 * keyword dict, untracks the copy and passes it to the one shared dispatcher. The first dispatcher
 * seen is recorded, so installPrivateKeywords must run after the functions are registered.
 */
#include "private_keywords.hpp"

#include <stdexcept>

#include "newer_python_symbols.hpp"

namespace py = pybind11;

namespace fastpaths {
namespace {

// pybind11 gives every function its own method record, all of them with this one dispatcher.
PyCFunctionWithKeywords registeredDispatcher;

PyObject* dispatchWithPrivateKeywords(PyObject* self, PyObject* args, PyObject* kwargs) {
    // With no keywords there is nothing to copy, so the dispatcher gets null as before.
    if (kwargs == nullptr) return registeredDispatcher(self, args, nullptr);
    PyObject* keywords = PyDict_Copy(kwargs);
    if (keywords == nullptr) return nullptr;
    // Untracked, the copy is never returned by gc.get_objects(), and it holds its own references
    // to the values.
    PyObject_GC_UnTrack(keywords);
    PyObject* result = registeredDispatcher(self, args, keywords);
    Py_DECREF(keywords);
    return result;
}

}  // namespace

void installPrivateKeywords(py::class_<tavrel::Matrix>& matrixClass) {
    const py::dict members(matrixClass.attr("__dict__"));
    for (auto [name, member] : members) {
        if (!PyInstanceMethod_Check(member.ptr())) continue;
        PyObject* function = PyInstanceMethod_GET_FUNCTION(member.ptr());
        if (!PyCFunction_Check(function)) continue;
        PyMethodDef* record = reinterpret_cast<PyCFunctionObject*>(function)->m_ml;
        const auto dispatcher =
            reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)()>(record->ml_meth));
        if (registeredDispatcher == nullptr) registeredDispatcher = dispatcher;
        // Only records called as (self, args, kwargs) with the one recorded dispatcher are
        // rewritten, because the wrapper forwards to that dispatcher alone.
        if (record->ml_flags != (METH_VARARGS | METH_KEYWORDS) || dispatcher != registeredDispatcher)
            throw std::logic_error("a registered function that is not called through pybind11's dispatcher");
        record->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(dispatchWithPrivateKeywords));
    }
}

}  // namespace fastpaths

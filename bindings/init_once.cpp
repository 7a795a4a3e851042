#include "init_once.hpp"

#include <stdexcept>
#include <utility>

#include "newer_python_symbols.hpp"
#include "pybind11_internals.hpp"

namespace py = pybind11;
using tavrel::Matrix;

namespace fastpaths {
namespace {

PyTypeObject* matrixType;
const py::detail::type_info* matrixInfo;
PyCFunctionWithKeywords registeredInit;

// pybind11 would also enter an object in its registry of C++ pointers, to
// find the Python object of a C++ object returned by reference (no function
// of this module returns a Matrix that way) and to skip a second __init__,
// which the holder tells here. The entry costs as much as a small result's
// arithmetic; an object not marked registered is not looked for when freed.
void install(PyObject* self, std::unique_ptr<Matrix> value) {
    auto v_h = reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder(matrixInfo);
    v_h.value_ptr() = value.get();
    new (std::addressof(v_h.holder<std::unique_ptr<Matrix>>())) std::unique_ptr<Matrix>(std::move(value));
    v_h.set_holder_constructed();
}

// pybind11's dispatcher takes an object whose instance is not registered for
// uninitialised, frees what its holder owns before it converts the arguments,
// and constructs into it after they converted, while a conversion may have
// initialised it meanwhile. So it only ever sees a fresh object here, which no
// Python code can reach, and the guard hands the result over.
PyObject* guardedInit(PyObject* function, PyObject* args, PyObject* kwargs) {
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    PyObject* self = nargs > 0 ? PyTuple_GET_ITEM(args, 0) : nullptr;
    // Anything but a Matrix object is refused by pybind11's own message.
    if (self == nullptr || !PyObject_TypeCheck(self, matrixType)) return registeredInit(function, args, kwargs);
    if (py::detail::heldMatrix(self, matrixInfo) != nullptr) Py_RETURN_NONE;

    py::object fresh = py::reinterpret_steal<py::object>(newMatrixObject());
    py::tuple freshArgs(nargs);
    if (!fresh || !freshArgs) return nullptr;
    PyTuple_SET_ITEM(freshArgs.ptr(), 0, fresh.inc_ref().ptr());
    for (Py_ssize_t i = 1; i < nargs; ++i) PyTuple_SET_ITEM(freshArgs.ptr(), i, Py_NewRef(PyTuple_GET_ITEM(args, i)));
    py::object selfAlive = py::reinterpret_borrow<py::object>(self);  // a conversion may drop the caller's reference

    PyObject* result = registeredInit(function, freshArgs.ptr(), kwargs);
    auto v_h = reinterpret_cast<py::detail::instance*>(fresh.ptr())->get_value_and_holder(matrixInfo);
    if (result != nullptr && v_h.holder_constructed())
        initialiseOnce(self, std::move(v_h.holder<std::unique_ptr<Matrix>>()));
    return result;
}

}  // namespace

bool initialiseOnce(PyObject* self, std::unique_ptr<Matrix> value) {
    if (py::detail::heldMatrix(self, matrixInfo) != nullptr) return false;
    install(self, std::move(value));
    return true;
}

PyObject* newMatrixObject() {
    PyObject* obj = matrixType->tp_alloc(matrixType, 0);
    if (obj != nullptr) reinterpret_cast<py::detail::instance*>(obj)->allocate_layout();
    return obj;
}

void installGuard(py::class_<Matrix>& matrixClass) {
    matrixType = reinterpret_cast<PyTypeObject*>(matrixClass.ptr());
    matrixInfo = py::detail::get_type_info(typeid(Matrix));
    py::object init = matrixClass.attr("__init__");
    if (!PyInstanceMethod_Check(init.ptr())) throw std::logic_error("__init__ is not a pybind11 method");
    // The method record is shared by every route to the function: its vectorcall
    // (left empty by pybind11), tp_call and the bound forms all end in ml_meth.
    PyMethodDef* record = reinterpret_cast<PyCFunctionObject*>(PyInstanceMethod_GET_FUNCTION(init.ptr()))->m_ml;
    registeredInit = reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)()>(record->ml_meth));
    record->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guardedInit));
}

}  // namespace fastpaths

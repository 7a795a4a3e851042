#include "init_once.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>
#include <utility>

#include "newer_python_symbols.hpp"
#include "pybind11_internals.hpp"
#include "raise_current_exception.hpp"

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

// The matrix that the registered __init__ constructed into `fresh`, if any,
// leaving `fresh` an object that holds none and is not registered. Python code
// may have reached `fresh` (gc.get_objects() finds the argument tuple that
// holds it) and may use it afterwards: nothing it is used for may reach the
// matrix, which its receiver owns from now on.
std::unique_ptr<Matrix> takenMatrix(PyObject* fresh) {
    auto* inst = reinterpret_cast<py::detail::instance*>(fresh);
    auto v_h = inst->get_value_and_holder(matrixInfo);
    std::unique_ptr<Matrix> value;
    if (v_h.holder_constructed()) {
        auto& holder = v_h.holder<std::unique_ptr<Matrix>>();
        value = std::move(holder);
        holder.~unique_ptr();
        v_h.set_holder_constructed(false);
    }
    if (v_h.instance_registered()) {
        py::detail::deregister_instance(inst, v_h.value_ptr(), matrixInfo);
        v_h.set_instance_registered(false);
    }
    v_h.value_ptr() = nullptr;
    return value;
}

// The fresh objects whose registered __init__ runs on this thread, innermost last.
thread_local std::vector<PyObject*> freshInFlight;

struct InFlight {
    explicit InFlight(PyObject* fresh) { freshInFlight.push_back(fresh); }
    ~InFlight() { freshInFlight.pop_back(); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

bool inFlight(PyObject* obj) { return std::find(freshInFlight.begin(), freshInFlight.end(), obj) != freshInFlight.end(); }

// pybind11's dispatcher takes an object whose instance is not registered for
// uninitialised, frees what its holder owns before it converts the arguments,
// and constructs into it after they converted, while a conversion may have
// initialised it meanwhile. So it only ever constructs into a fresh object
// here, and the guard hands the result over. A conversion that reaches the
// fresh object and calls __init__ on it changes nothing: the object's own
// construction is on its way.
PyObject* guardedInitImpl(PyObject* function, PyObject* args, PyObject* kwargs) {
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    PyObject* self = nargs > 0 ? PyTuple_GET_ITEM(args, 0) : nullptr;
    // Anything but a Matrix object is refused by pybind11's own message.
    if (self == nullptr || !PyObject_TypeCheck(self, matrixType)) return registeredInit(function, args, kwargs);
    if (inFlight(self) || py::detail::heldMatrix(self, matrixInfo) != nullptr) Py_RETURN_NONE;

    py::object fresh = py::reinterpret_steal<py::object>(newMatrixObject());
    auto freshArgs = py::reinterpret_steal<py::tuple>(PyTuple_New(nargs));  // null, not a throw, without memory
    if (!fresh || !freshArgs) return nullptr;
    PyTuple_SET_ITEM(freshArgs.ptr(), 0, fresh.inc_ref().ptr());
    for (Py_ssize_t i = 1; i < nargs; ++i) PyTuple_SET_ITEM(freshArgs.ptr(), i, Py_NewRef(PyTuple_GET_ITEM(args, i)));
    py::object selfAlive = py::reinterpret_borrow<py::object>(self);  // a conversion may drop the caller's reference

    PyObject* result;
    {
        const InFlight running(fresh.ptr());
        result = registeredInit(function, freshArgs.ptr(), kwargs);
    }
    std::unique_ptr<Matrix> value = takenMatrix(fresh.ptr());
    if (result != nullptr && value) initialiseOnce(self, std::move(value));
    return result;
}

// The interpreter calls it: no C++ exception may leave it.
PyObject* guardedInit(PyObject* function, PyObject* args, PyObject* kwargs) {
    try {
        return guardedInitImpl(function, args, kwargs);
    } catch (...) {
        raiseCurrentException();
        return nullptr;
    }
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

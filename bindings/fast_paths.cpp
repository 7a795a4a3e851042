#include "fast_paths.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "buffer_matrix.hpp"
#include "init_once.hpp"
#include "newer_python_symbols.hpp"
#include "private_keywords.hpp"
#include "pybind11_internals.hpp"
#include "raise_current_exception.hpp"

namespace py = pybind11;
using tavrel::Matrix;

namespace fastpaths {
namespace {

PyTypeObject* matrixType;
initproc registeredInit;
binaryfunc registeredGetItem;
objobjargproc registeredSetItem;
richcmpfunc registeredCompare;

// The native matrix inside an initialised object of exactly this class.
Matrix* matrixOf(PyObject* obj) {
    if (Py_TYPE(obj) != matrixType) return nullptr;
    auto* inst = reinterpret_cast<py::detail::instance*>(obj);
    if (!inst->simple_layout || !inst->simple_holder_constructed) return nullptr;
    return static_cast<Matrix*>(inst->simple_value_holder[0]);
}

// A float, or an int that converts to a double, as the registered functions convert them.
bool exactNumber(PyObject* obj, double& value) {
    if (PyFloat_CheckExact(obj)) {
        value = PyFloat_AS_DOUBLE(obj);
        return true;
    }
    if (PyLong_CheckExact(obj)) {
        value = PyLong_AsDouble(obj);
        if (value == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            return false;
        }
        return true;
    }
    return false;
}

bool exactIndex(PyObject* obj, size_t& index) {
    if (!PyLong_CheckExact(obj)) return false;
    index = PyLong_AsSize_t(obj);
    if (index == static_cast<size_t>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    return true;
}

// The (row, col) of an exact tuple of two ints within the matrix.
bool exactElement(const Matrix& m, PyObject* key, size_t& row, size_t& col) {
    if (!PyTuple_CheckExact(key) || PyTuple_GET_SIZE(key) != 2) return false;
    if (!exactIndex(PyTuple_GET_ITEM(key, 0), row) || !exactIndex(PyTuple_GET_ITEM(key, 1), col)) return false;
    const auto [nrows, ncols] = m.shape();
    return row < nrows && col < ncols;
}

bool exactSequence(PyObject* obj) { return PyList_CheckExact(obj) || PyTuple_CheckExact(obj); }

// The items of an exact list or tuple, each converted by `item`.
template <class T, bool (*item)(PyObject*, T&)>
bool exactItems(PyObject* obj, std::vector<T>& out) {
    if (!exactSequence(obj)) return false;
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(obj);
    PyObject** items = PySequence_Fast_ITEMS(obj);
    out.resize(static_cast<size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i)
        if (!item(items[i], out[static_cast<size_t>(i)])) return false;
    return true;
}

// The values of an exact list or tuple of numbers.
constexpr auto exactValues = exactItems<double, exactNumber>;
// Rows from an exact list or tuple of exact lists or tuples of numbers.
constexpr auto exactRows = exactItems<std::vector<double>, exactValues>;

// A new Python object owning `m`.
PyObject* toPython(Matrix&& m) {
    PyObject* obj = newMatrixObject();
    if (obj == nullptr) return nullptr;
    try {
        initialiseOnce(obj, std::make_unique<Matrix>(std::move(m)));
    } catch (...) {
        Py_DECREF(obj);
        throw;
    }
    return obj;
}
PyObject* toPython(double x) { return PyFloat_FromDouble(x); }
PyObject* toPython(std::pair<size_t, size_t> shape) { return Py_BuildValue("(nn)", shape.first, shape.second); }

// The Python form of what `make` computes. A failure is raised from here:
// handing the call to the registered function would compute it all again.
template <class Make>
PyObject* respond(Make make) {
    try {
        return toPython(make());
    } catch (...) {
        raiseCurrentException();
        return nullptr;
    }
}

// What the interpreter's generic slot does for a class whose operator
// methods are Python-visible functions: the left operand's method, or the
// reflected method of the right operand.
PyObject* registeredBinary(PyObject* a, PyObject* b, PyObject* method, PyObject* reflected) {
    if (Py_TYPE(a) == matrixType) {
        PyObject* args[] = {a, b};
        return PyObject_VectorcallMethod(method, args, 2, nullptr);
    }
    if (reflected != nullptr && Py_TYPE(b) == matrixType) {
        PyObject* args[] = {b, a};
        return PyObject_VectorcallMethod(reflected, args, 2, nullptr);
    }
    Py_RETURN_NOTIMPLEMENTED;
}

struct Names {
    PyObject *add, *radd, *sub, *rsub, *mul, *rmul, *truediv;
} names;

// The matrix of Matrix(container) when the container is an exact list or
// tuple of rows of numbers, or a numpy array; nothing for any other container.
std::optional<Matrix> fromContainer(PyObject* container) {
    std::vector<std::vector<double>> rows;
    if (exactRows(container, rows)) return Matrix(std::move(rows));
    return matrixFromArray(container);
}

int fastInit(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (Py_TYPE(self) == matrixType && (kwargs == nullptr || PyDict_GET_SIZE(kwargs) == 0) &&
        PyTuple_GET_SIZE(args) == 1 && matrixOf(self) == nullptr) {
        try {
            if (std::optional<Matrix> value = fromContainer(PyTuple_GET_ITEM(args, 0))) {
                initialiseOnce(self, std::make_unique<Matrix>(std::move(*value)));
                return 0;
            }
        } catch (...) {
            raiseCurrentException();
            return -1;
        }
    }
    return registeredInit(self, args, kwargs);
}

PyObject* fastGetItem(PyObject* self, PyObject* key) {
    size_t row, col;
    if (Matrix* m = matrixOf(self); m && exactElement(*m, key, row, col)) return PyFloat_FromDouble((*m)(row, col));
    return registeredGetItem(self, key);
}

int fastSetItem(PyObject* self, PyObject* key, PyObject* value) {
    size_t row, col;
    double x;
    if (Matrix* m = matrixOf(self); m && value && exactNumber(value, x) && exactElement(*m, key, row, col)) {
        (*m)(row, col) = x;
        return 0;
    }
    return registeredSetItem(self, key, value);
}

PyObject* fastCompare(PyObject* a, PyObject* b, int op) {
    const Matrix* x = matrixOf(a);
    const Matrix* y = matrixOf(b);
    if (x && y && (op == Py_EQ || op == Py_NE)) return PyBool_FromLong((*x == *y) == (op == Py_EQ));
    return registeredCompare(a, b, op);
}

// The three forms of +, - and *: matrix with matrix, matrix with scalar, scalar with matrix.
template <class MatrixOp, class ScalarOp, class ReflectedOp>
PyObject* fastArithmetic(PyObject* a, PyObject* b, MatrixOp matrixOp, ScalarOp scalarOp, ReflectedOp reflectedOp,
                         PyObject* method, PyObject* reflected) {
    const Matrix* x = matrixOf(a);
    const Matrix* y = matrixOf(b);
    double s;
    if (x && y) return respond([&] { return matrixOp(*x, *y); });
    if (x && exactNumber(b, s)) return respond([&] { return scalarOp(*x, s); });
    if (y && exactNumber(a, s)) return respond([&] { return reflectedOp(s, *y); });
    return registeredBinary(a, b, method, reflected);
}

PyObject* fastAdd(PyObject* a, PyObject* b) {
    return fastArithmetic(
        a, b, [](const Matrix& x, const Matrix& y) { return x + y; }, [](const Matrix& x, double s) { return x + s; },
        [](double s, const Matrix& y) { return s + y; }, names.add, names.radd);
}

PyObject* fastSubtract(PyObject* a, PyObject* b) {
    return fastArithmetic(
        a, b, [](const Matrix& x, const Matrix& y) { return x - y; }, [](const Matrix& x, double s) { return x - s; },
        [](double s, const Matrix& y) { return s - y; }, names.sub, names.rsub);
}

PyObject* fastMultiply(PyObject* a, PyObject* b) {
    return fastArithmetic(
        a, b, [](const Matrix& x, const Matrix& y) { return x * y; }, [](const Matrix& x, double s) { return x * s; },
        [](double s, const Matrix& y) { return s * y; }, names.mul, names.rmul);
}

PyObject* fastTrueDivide(PyObject* a, PyObject* b) {
    const Matrix* x = matrixOf(a);
    double s;
    if (x && exactNumber(b, s)) return respond([&] { return *x / s; });
    return registeredBinary(a, b, names.truediv, nullptr);
}

// How a registered function is called when its fast entry does not take the
// call: as the interpreter would without the entry, through tp_call with an
// argument tuple and keyword dict, which reaches pybind11's dispatcher.
// The interpreter calls it, so it raises no C++ exception: out of memory, the
// C API's constructors return null where py::tuple and py::dict would throw.
PyObject* registeredCall(PyObject* function, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    auto positional = py::reinterpret_steal<py::tuple>(PyTuple_New(nargs));
    auto keywords = py::reinterpret_steal<py::dict>(PyDict_New());
    if (!positional || !keywords) return nullptr;
    for (Py_ssize_t i = 0; i < nargs; ++i) PyTuple_SET_ITEM(positional.ptr(), i, Py_NewRef(args[i]));
    const Py_ssize_t nkwargs = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t i = 0; i < nkwargs; ++i)
        if (PyDict_SetItem(keywords.ptr(), PyTuple_GET_ITEM(kwnames, i), args[nargs + i]) < 0) return nullptr;
    return Py_TYPE(function)->tp_call(function, positional.ptr(), nkwargs ? keywords.ptr() : nullptr);
}

// An exact tuple or list of two ints.
bool exactPair(PyObject* obj, std::pair<size_t, size_t>& pair) {
    return exactSequence(obj) && PySequence_Fast_GET_SIZE(obj) == 2 &&
           exactIndex(PySequence_Fast_GET_ITEM(obj, 0), pair.first) &&
           exactIndex(PySequence_Fast_GET_ITEM(obj, 1), pair.second);
}

// A method without arguments, such as m.shape() or m.transpose().
template <auto method>
PyObject* fastNoArguments(PyObject* function, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    if (PyVectorcall_NARGS(nargsf) == 1 && kwnames == nullptr)
        if (const Matrix* m = matrixOf(args[0])) return respond([&] { return (m->*method)(); });
    return registeredCall(function, args, nargsf, kwnames);
}

PyObject* fastExtractMatrix(PyObject* function, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    std::pair<size_t, size_t> rows, cols;
    if (PyVectorcall_NARGS(nargsf) == 3 && kwnames == nullptr && exactPair(args[1], rows) && exactPair(args[2], cols))
        if (const Matrix* m = matrixOf(args[0])) return respond([&] { return m->extractMatrix(rows, cols); });
    return registeredCall(function, args, nargsf, kwnames);
}

// m.hStack(other) or m.vStack(other).
template <Matrix (Matrix::*method)(const Matrix&) const>
PyObject* fastWithMatrix(PyObject* function, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    if (PyVectorcall_NARGS(nargsf) == 2 && kwnames == nullptr)
        if (const Matrix *m = matrixOf(args[0]), *other = matrixOf(args[1]); m && other)
            return respond([&] { return (m->*method)(*other); });
    return registeredCall(function, args, nargsf, kwnames);
}

// m.insertRow(values, idx) or m.insertRow(value, idx), and the same for
// insertCol: the overload the registered function picks for such arguments.
template <Matrix (Matrix::*withValues)(std::vector<double>, size_t) const,
          Matrix (Matrix::*withValue)(double, size_t) const>
PyObject* fastInsert(PyObject* function, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    size_t idx;
    double value;
    std::vector<double> values;
    if (PyVectorcall_NARGS(nargsf) == 3 && kwnames == nullptr && exactIndex(args[2], idx))
        if (const Matrix* m = matrixOf(args[0])) {
            if (exactNumber(args[1], value)) return respond([&] { return (m->*withValue)(value, idx); });
            if (exactValues(args[1], values)) return respond([&] { return (m->*withValues)(std::move(values), idx); });
        }
    return registeredCall(function, args, nargsf, kwnames);
}

// Gives the registered function `name` a vectorcall entry; the function object,
// its name, signature and docstring stay as registered.
void putInFront(py::class_<Matrix>& matrixClass, const char* name, vectorcallfunc entry) {
    py::object method = matrixClass.attr(name);
    if (!PyInstanceMethod_Check(method.ptr())) throw std::logic_error("not a pybind11 method");
    // pybind11 functions take their arguments as a tuple, so the interpreter
    // leaves this slot empty and calls tp_call; with it set, calls skip the tuple.
    reinterpret_cast<PyCFunctionObject*>(PyInstanceMethod_GET_FUNCTION(method.ptr()))->vectorcall = entry;
}

PyObject* intern(const char* name) {
    PyObject* s = PyUnicode_InternFromString(name);
    if (s == nullptr) throw py::error_already_set();
    return s;
}

}  // namespace

void install(py::class_<Matrix>& matrixClass) {
    installPrivateKeywords(matrixClass);  // first: the guard of __init__ calls the dispatcher through it
    installGuard(matrixClass);
    matrixType = reinterpret_cast<PyTypeObject*>(matrixClass.ptr());
    names = {intern("__add__"), intern("__radd__"), intern("__sub__"), intern("__rsub__"),
             intern("__mul__"), intern("__rmul__"), intern("__truediv__")};

    registeredInit = std::exchange(matrixType->tp_init, fastInit);
    registeredGetItem = std::exchange(matrixType->tp_as_mapping->mp_subscript, fastGetItem);
    registeredSetItem = std::exchange(matrixType->tp_as_mapping->mp_ass_subscript, fastSetItem);
    registeredCompare = std::exchange(matrixType->tp_richcompare, fastCompare);
    PyNumberMethods* number = matrixType->tp_as_number;
    number->nb_add = fastAdd;
    number->nb_subtract = fastSubtract;
    number->nb_multiply = fastMultiply;
    number->nb_true_divide = fastTrueDivide;
    PyType_Modified(matrixType);

    putInFront(matrixClass, "shape", fastNoArguments<&Matrix::shape>);
    putInFront(matrixClass, "transpose", fastNoArguments<&Matrix::transpose>);
    putInFront(matrixClass, "determinant", fastNoArguments<&Matrix::determinant>);
    putInFront(matrixClass, "inverse", fastNoArguments<&Matrix::inverse>);
    putInFront(matrixClass, "sum", fastNoArguments<&Matrix::sum>);
    putInFront(matrixClass, "mean", fastNoArguments<&Matrix::mean>);
    putInFront(matrixClass, "extractMatrix", fastExtractMatrix);
    putInFront(matrixClass, "hStack", fastWithMatrix<&Matrix::hStack>);
    putInFront(matrixClass, "vStack", fastWithMatrix<&Matrix::vStack>);
    putInFront(matrixClass, "insertRow",
               fastInsert<py::overload_cast<std::vector<double>, size_t>(&Matrix::insertRow, py::const_),
                          py::overload_cast<double, size_t>(&Matrix::insertRow, py::const_)>);
    putInFront(matrixClass, "insertCol",
               fastInsert<py::overload_cast<std::vector<double>, size_t>(&Matrix::insertCol, py::const_),
                          py::overload_cast<double, size_t>(&Matrix::insertCol, py::const_)>);
}

}  // namespace fastpaths

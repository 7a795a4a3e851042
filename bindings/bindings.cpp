// The tavrelPy extension module: registers tavrel::Matrix as tavrelPy.Matrix.
//
// Rows are registered in a fixed order; pybind11 renders the signatures and
// docstrings from it, and the overload chains are tried in that order.
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "abi_check.hpp"
#include "fast_paths.hpp"
#include "heap_threshold.hpp"
#include "matrix_caster.hpp"
#include "number_caster.hpp"
#include "sequence_caster.hpp"
#include "newer_python_symbols.hpp"
#include "tavrel.hpp"

namespace py = pybind11;
using tavrel::Matrix;

namespace {

// The index is taken as a tuple and its items cast here, so that a bad item
// is reported by the cast rather than as an unmatched overload.
double& element(Matrix& m, const py::tuple& index) {
    if (index.size() != 2) {
        throw std::runtime_error("Index must be a tuple of two elements (row, col)");
    }
    const auto row = index[0].cast<size_t>();
    const auto col = index[1].cast<size_t>();
    return m(row, col);
}

double getItem(Matrix& m, const py::tuple& index) { return element(m, index); }

void setItem(Matrix& m, const py::tuple& index, double value) { element(m, index) = value; }

Matrix power(const Matrix& m, double exponent) { return m ^ exponent; }

std::string str(const Matrix& m) {
    std::ostringstream os;
    os << m;
    return os.str();
}

// An object whose __init__ never ran shows as Python's default repr.
py::str repr(const fastpaths::ReprReceiver& receiver) {
    if (receiver.matrix == nullptr) {
        PyObject* text = PyBaseObject_Type.tp_repr(receiver.self.ptr());
        if (text == nullptr) throw py::error_already_set();
        return py::reinterpret_steal<py::str>(text);
    }
    std::ostringstream os;
    os << "Matrix(" << *receiver.matrix << ")";
    return os.str();
}

}  // namespace

// The entry function's first step: pybind11's version check, then the check
// of the object layout, before pybind11 touches any object.
#undef PYBIND11_CHECK_PYTHON_VERSION
#define PYBIND11_CHECK_PYTHON_VERSION \
    if (!abicheck::interpreterMatches()) return nullptr;

PYBIND11_MODULE(tavrelPy, m) {
    m.doc() = "Python bindings for tavrel library";

    py::class_<Matrix> matrixClass(m, "Matrix");
    matrixClass
        .def(py::init<const std::vector<std::vector<double>>&>(), py::arg("container"),
             "Construct a Matrix from a 2D vector.")
        .def(py::init<size_t, size_t, double>(), py::arg("rows"), py::arg("cols"),
             py::arg("initialValue"), "Construct a Matrix with given dimensions and an initial value.")
        .def("shape", &Matrix::shape, "Returns the (rows, cols) of the matrix.")
        .def("transpose", &Matrix::transpose, "Returns the transposed matrix.")
        .def("determinant", &Matrix::determinant, "Computes the determinant of the matrix.")
        .def("inverse", &Matrix::inverse, "Computes the inverse of the matrix.")
        .def("insertRow", py::overload_cast<std::vector<double>, size_t>(&Matrix::insertRow, py::const_),
             py::arg("row"), py::arg("idx"), "Insert a new row (as vector) at index idx.")
        .def("insertRow", py::overload_cast<double, size_t>(&Matrix::insertRow, py::const_), py::arg("rowVal"),
             py::arg("idx"), "Insert a new row filled with rowVal at index idx.")
        .def("insertCol", py::overload_cast<std::vector<double>, size_t>(&Matrix::insertCol, py::const_),
             py::arg("col"), py::arg("idx"), "Insert a new column (as vector) at index idx.")
        .def("insertCol", py::overload_cast<double, size_t>(&Matrix::insertCol, py::const_), py::arg("colVal"),
             py::arg("idx"), "Insert a new column filled with colVal at index idx.")
        .def("hStack", &Matrix::hStack, "Horizontally concatenates two matrices (same number of rows).")
        .def("vStack", &Matrix::vStack, "Vertically concatenates two matrices (same number of columns).")
        .def("extractMatrix", &Matrix::extractMatrix, py::arg("rowSlice"), py::arg("colSlice"),
             "Extracts a submatrix given row and column index ranges (as pairs).")
        .def("sum", &Matrix::sum, "Computes the sum of the elements of a vector.")
        .def("mean", &Matrix::mean, "Computes the mean (average) of the elements of a vector.")
        .def("__getitem__", &getItem)
        .def("__setitem__", &setItem)
        .def("__pow__", &power, py::is_operator())
        .def(py::self + py::self)
        .def(py::self + double())
        .def(double() + py::self)
        .def(py::self - py::self)
        .def(py::self - double())
        .def(double() - py::self)
        .def(py::self * py::self)
        .def(py::self * double())
        .def(double() * py::self)
        .def(py::self / double())
        .def(py::self == py::self)
        .def("__str__", &str)
        .def("__repr__", &repr);

    fastpaths::install(matrixClass);
    heapthreshold::raiseHeapTrimThreshold();
}

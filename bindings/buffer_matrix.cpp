#include "buffer_matrix.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "newer_python_symbols.hpp"

using tavrel::Matrix;

namespace fastpaths {
namespace {

// numpy.ndarray itself, looked up once numpy has been imported (no array can
// exist before). Subclasses such as np.matrix and masked arrays iterate
// differently and are left to the registered constructor.
bool isExactArray(PyObject* obj) {
    static PyObject* ndarray = nullptr;
    if (ndarray == nullptr) {
        if (Py_TYPE(obj)->tp_as_buffer == nullptr) return false;
        PyObject* numpy = PyDict_GetItemString(PyImport_GetModuleDict(), "numpy");
        if (numpy == nullptr) return false;
        PyObject* type = PyObject_GetAttrString(numpy, "ndarray");
        if (type == nullptr || !PyType_Check(type)) {
            Py_XDECREF(type);
            PyErr_Clear();
            return false;
        }
        ndarray = type;  // kept for the life of the process, as numpy is
    }
    return Py_TYPE(obj) == reinterpret_cast<PyTypeObject*>(ndarray);
}

// The buffer of `obj`, released when this goes out of scope.
class BufferView {
public:
    explicit BufferView(PyObject* obj) : ok(PyObject_GetBuffer(obj, &view, PyBUF_RECORDS_RO) == 0) {
        if (!ok) PyErr_Clear();  // not exportable (a datetime array, say): the registered route decides
    }
    ~BufferView() {
        if (ok) PyBuffer_Release(&view);
    }
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;

    bool ok;
    Py_buffer view;
};

// An element of type T as a double: C's conversion, as numpy's scalars give it.
template <class T>
double toDouble(const char* p) {
    T x;
    std::memcpy(&x, p, sizeof x);  // the buffer need not be aligned
    return static_cast<double>(x);
}

// numpy's bool is a byte; any non-zero byte reads as True.
struct Bool {};
template <>
double toDouble<Bool>(const char* p) {
    return *p != 0 ? 1.0 : 0.0;
}

// Every element of the rows x cols buffer into the rows of m. Row-major
// layouts are read row by row, contiguous rows in loops the compiler
// vectorises; column-major ones a band of rows at a time, so that every
// cache line read serves the whole band.
template <class T>
void copyElements(const char* data, Py_ssize_t rowStride, Py_ssize_t colStride, Matrix& m) {
    const auto [rows, cols] = m.shape();
    const bool contiguousRows = colStride == static_cast<Py_ssize_t>(sizeof(T));
    if (contiguousRows || std::abs(rowStride) >= std::abs(colStride)) {
        for (size_t i = 0; i < rows; ++i) {
            const char* in = data + static_cast<Py_ssize_t>(i) * rowStride;
            double* out = &m(i, 0);
            if (contiguousRows)
                for (size_t j = 0; j < cols; ++j) out[j] = toDouble<T>(in + j * sizeof(T));
            else
                for (size_t j = 0; j < cols; ++j) out[j] = toDouble<T>(in + static_cast<Py_ssize_t>(j) * colStride);
        }
        return;
    }
    constexpr size_t band = 8;
    for (size_t i0 = 0; i0 < rows; i0 += band) {
        const size_t height = std::min(band, rows - i0);
        double* out[band];
        for (size_t r = 0; r < height; ++r) out[r] = &m(i0 + r, 0);
        const char* in = data + static_cast<Py_ssize_t>(i0) * rowStride;
        for (size_t j = 0; j < cols; ++j, in += colStride)
            for (size_t r = 0; r < height; ++r) out[r][j] = toDouble<T>(in + static_cast<Py_ssize_t>(r) * rowStride);
    }
}

using Copier = void (*)(const char*, Py_ssize_t, Py_ssize_t, Matrix&);

// The copy for a format in native byte order, or nullptr for any other format
// (complex, object, half or extended precision, records, ...).
Copier copierFor(const char* format, Py_ssize_t itemsize) {
    constexpr bool littleEndian = PY_LITTLE_ENDIAN;
    if (*format == '@' || *format == '=' || (*format == '<' && littleEndian)) ++format;
    if (format[0] == '\0' || format[1] != '\0') return nullptr;
    const char code = format[0];
    if (code == 'd' && itemsize == 8) return copyElements<double>;
    if (code == 'f' && itemsize == 4) return copyElements<float>;
    if (code == '?' && itemsize == 1) return copyElements<Bool>;
    const bool isSigned = std::strchr("bhilq", code) != nullptr;
    if (!isSigned && std::strchr("BHILQ", code) == nullptr) return nullptr;
    switch (itemsize) {
        case 1: return isSigned ? copyElements<int8_t> : copyElements<uint8_t>;
        case 2: return isSigned ? copyElements<int16_t> : copyElements<uint16_t>;
        case 4: return isSigned ? copyElements<int32_t> : copyElements<uint32_t>;
        case 8: return isSigned ? copyElements<int64_t> : copyElements<uint64_t>;
        default: return nullptr;
    }
}

}  // namespace

std::optional<Matrix> matrixFromArray(PyObject* container) {
    if (!isExactArray(container)) return std::nullopt;
    const BufferView buffer(container);
    if (!buffer.ok || buffer.view.ndim != 2) return std::nullopt;
    const Copier copy = copierFor(buffer.view.format, buffer.view.itemsize);
    if (copy == nullptr) return std::nullopt;
    const auto rows = static_cast<size_t>(buffer.view.shape[0]);
    const auto cols = static_cast<size_t>(buffer.view.shape[1]);
    // No rows, or rows without elements: the rows constructor's own cases.
    if (rows == 0 || cols == 0) return Matrix(std::vector<std::vector<double>>(rows));
    Matrix m(rows, cols, 0.0);
    copy(static_cast<const char*>(buffer.view.buf), buffer.view.strides[0], buffer.view.strides[1], m);
    return m;
}

}  // namespace fastpaths

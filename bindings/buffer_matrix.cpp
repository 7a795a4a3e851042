#include "buffer_matrix.hpp"

#include <cstdint>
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

template <class T>
double convertedAt(const char* p) {
    T x;
    std::memcpy(&x, p, sizeof x);
    return static_cast<double>(x);
}

double boolAt(const char* p) { return *p != 0 ? 1.0 : 0.0; }

using Reader = double (*)(const char*);

// How to read one element of a format in native byte order, or nullptr for
// any other format (complex, object, half or extended precision, records, ...).
Reader readerFor(const char* format, Py_ssize_t itemsize) {
    constexpr bool littleEndian = PY_LITTLE_ENDIAN;
    if (*format == '@' || *format == '=' || (*format == '<' && littleEndian)) ++format;
    if (format[0] == '\0' || format[1] != '\0') return nullptr;
    const char code = format[0];
    if (code == 'd' && itemsize == 8) return convertedAt<double>;
    if (code == 'f' && itemsize == 4) return convertedAt<float>;
    if (code == '?' && itemsize == 1) return boolAt;
    const bool isSigned = std::strchr("bhilq", code) != nullptr;
    if (!isSigned && std::strchr("BHILQ", code) == nullptr) return nullptr;
    switch (itemsize) {
        case 1: return isSigned ? convertedAt<int8_t> : convertedAt<uint8_t>;
        case 2: return isSigned ? convertedAt<int16_t> : convertedAt<uint16_t>;
        case 4: return isSigned ? convertedAt<int32_t> : convertedAt<uint32_t>;
        case 8: return isSigned ? convertedAt<int64_t> : convertedAt<uint64_t>;
        default: return nullptr;
    }
}

// n elements from `in`, `stride` bytes apart, into `out`. A contiguous row of
// doubles is one copy; other rows convert element by element.
void readRow(Reader read, const char* in, Py_ssize_t stride, size_t n, double* out) {
    if (read == convertedAt<double> && stride == sizeof(double)) {
        std::memcpy(out, in, n * sizeof(double));
        return;
    }
    for (size_t j = 0; j < n; ++j) out[j] = read(in + static_cast<Py_ssize_t>(j) * stride);
}

}  // namespace

std::optional<Matrix> matrixFromArray(PyObject* container) {
    if (!isExactArray(container)) return std::nullopt;
    const BufferView buffer(container);
    if (!buffer.ok || buffer.view.ndim != 2) return std::nullopt;
    const Reader read = readerFor(buffer.view.format, buffer.view.itemsize);
    if (read == nullptr) return std::nullopt;
    const auto rows = static_cast<size_t>(buffer.view.shape[0]);
    const auto cols = static_cast<size_t>(buffer.view.shape[1]);
    // No rows, or rows without elements: the rows constructor's own cases.
    if (rows == 0 || cols == 0) return Matrix(std::vector<std::vector<double>>(rows));
    Matrix m(rows, cols, 0.0);
    const auto* data = static_cast<const char*>(buffer.view.buf);
    for (size_t i = 0; i < rows; ++i)
        readRow(read, data + static_cast<Py_ssize_t>(i) * buffer.view.strides[0], buffer.view.strides[1], cols,
                &m(i, 0));
    return m;
}

}  // namespace fastpaths

#include "buffer_matrix.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "newer_python_symbols.hpp"

using tavrel::Matrix;
using Rows = std::vector<std::vector<double>>;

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

// The rows x cols elements as rows of doubles, each row allocated and written
// once. A contiguous, aligned row is converted as a range, in a loop the
// compiler vectorises (a copy for doubles); any other row element by element.
// Column-major arrays read well row by row too: the cache lines one row
// touches hold the next rows' elements.
template <class T>
Rows copyElements(const char* data, Py_ssize_t rowStride, Py_ssize_t colStride, size_t rows, size_t cols) {
    Rows result;
    result.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        const char* in = data + static_cast<Py_ssize_t>(i) * rowStride;
        const bool aligned = reinterpret_cast<uintptr_t>(in) % alignof(T) == 0;
        if constexpr (!std::is_same_v<T, Bool>) {
            if (colStride == static_cast<Py_ssize_t>(sizeof(T)) && aligned) {
                const auto* first = reinterpret_cast<const T*>(in);
                result.emplace_back(first, first + cols);
                continue;
            }
        }
        result.push_back(tavrel::detail::generatedRow(
            cols, [&](size_t j) { return toDouble<T>(in + static_cast<Py_ssize_t>(j) * colStride); }));
    }
    return result;
}

using Copier = Rows (*)(const char*, Py_ssize_t, Py_ssize_t, size_t, size_t);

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
    return Matrix(copy(static_cast<const char*>(buffer.view.buf), buffer.view.strides[0], buffer.view.strides[1],
                       rows, cols));
}

}  // namespace fastpaths

#include "buffer_matrix.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "newer_python_symbols.hpp"

using tavrel::Matrix;
using Rows = std::vector<std::vector<double>>;

namespace fastpaths {
namespace {

// numpy.ndarray itself: a static type of that name that exports buffers.
// Whatever a module named numpy holds is not trusted for it, and no other
// type is ever taken for it. Subclasses such as np.matrix and masked arrays
// iterate differently and are left to the registered constructor.
bool isNumpyArrayType(PyTypeObject* type) {
    return !PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE) && std::strcmp(type->tp_name, "numpy.ndarray") == 0 &&
           type->tp_as_buffer != nullptr && type->tp_as_buffer->bf_getbuffer != nullptr;
}

bool isExactArray(PyObject* obj) {
    static PyTypeObject* ndarray = nullptr;  // once seen, for the life of the process, as numpy's
    PyTypeObject* type = Py_TYPE(obj);
    if (ndarray == nullptr && isNumpyArrayType(type)) ndarray = type;
    return type == ndarray;
}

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

double fromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A 64-bit integer as C's conversion gives it, computed from its two 32-bit
// halves: x86 before AVX-512DQ has no vector instruction for the conversion,
// and one scalar conversion an element took a quarter of the call. Each half
// is placed in the mantissa of a double, which makes it exactly (the high one
// times 2^32, less 2^52); their sum is the one rounding, as the conversion's
// own, in any rounding mode. Only a zero sum needs its sign fixed: when
// rounding downward, x - x is -0, while 0 converts to +0.
template <class T>
double fromHalves(T x) {
    static_assert(sizeof(T) == sizeof(uint64_t) && std::is_integral_v<T>);
    const auto bits = static_cast<uint64_t>(x);
    const double low = fromBits((bits & 0xFFFFFFFF) | 0x4330000000000000);  // 2^52 + the low half
    const double high = std::is_signed_v<T>
                            ? fromBits((bits >> 32) ^ 0x4530000080000000) - fromBits(0x4530000080100000)
                            : fromBits((bits >> 32) | 0x4530000000000000) - fromBits(0x4530000000100000);
    const double sum = high + low;
    return sum == 0.0 ? 0.0 : sum;
}

// How a contiguous row of T becomes doubles in a vectorised loop.
template <class T, bool int64ByHalves>
double converted(T x) {
    if constexpr (int64ByHalves && sizeof(T) == sizeof(uint64_t) && std::is_integral_v<T>) return fromHalves(x);
    return static_cast<double>(x);
}

// The rows x cols elements as rows of doubles, each row allocated and written
// once. A contiguous, aligned row is converted as a range, in a loop the
// compiler vectorises (a copy for doubles); any other row element by element.
template <class T, bool int64ByHalves>
TAVREL_INLINE Rows copyRows(const char* data, Py_ssize_t rowStride, Py_ssize_t colStride, size_t rows, size_t cols) {
    if constexpr (std::is_same_v<T, double>) {
        // Contiguous, aligned columns of doubles: the matrix is their transpose.
        constexpr auto size = static_cast<Py_ssize_t>(sizeof(double));
        if (rowStride == size && std::abs(colStride) > size && colStride % size == 0 &&
            reinterpret_cast<uintptr_t>(data) % alignof(double) == 0) {
            std::vector<const double*> columns(cols);
            for (size_t j = 0; j < cols; ++j)
                columns[j] = reinterpret_cast<const double*>(data + static_cast<Py_ssize_t>(j) * colStride);
            return tavrel::detail::transposedRows(columns.data(), cols, rows);
        }
    }
    Rows result;
    result.reserve(rows);
    if (std::abs(rowStride) < std::abs(colStride)) {
        // Column-major: zeros first, then a band of rows at a time, so that
        // every cache line read serves the whole band.
        for (size_t i = 0; i < rows; ++i) result.emplace_back(cols);
        constexpr size_t band = 8;
        for (size_t i0 = 0; i0 < rows; i0 += band) {
            const size_t height = std::min(band, rows - i0);
            double* out[band];
            for (size_t r = 0; r < height; ++r) out[r] = result[i0 + r].data();
            const char* in = data + static_cast<Py_ssize_t>(i0) * rowStride;
            for (size_t j = 0; j < cols; ++j, in += colStride)
                for (size_t r = 0; r < height; ++r) out[r][j] = toDouble<T>(in + static_cast<Py_ssize_t>(r) * rowStride);
        }
        return result;
    }
    for (size_t i = 0; i < rows; ++i) {
        const char* in = data + static_cast<Py_ssize_t>(i) * rowStride;
        const bool aligned = reinterpret_cast<uintptr_t>(in) % alignof(T) == 0;
        if constexpr (!std::is_same_v<T, Bool>) {
            if (colStride == static_cast<Py_ssize_t>(sizeof(T)) && aligned) {
                const auto* first = reinterpret_cast<const T*>(in);
                if constexpr (std::is_same_v<T, double>) {
                    result.emplace_back(first, first + cols);
                } else {
                    tavrel::detail::appendGeneratedRow(
                        result, cols, [first](size_t j) { return converted<T, int64ByHalves>(first[j]); });
                }
                continue;
            }
        }
        tavrel::detail::appendGeneratedRow(
            result, cols, [&](size_t j) { return toDouble<T>(in + static_cast<Py_ssize_t>(j) * colStride); });
    }
    return result;
}

// The same compiled for wider instruction sets, chosen at run time: there a
// conversion to double takes one instruction for a whole vector of elements
// (for 64-bit integers only with AVX-512DQ).
template <class T>
TAVREL_TARGET("avx512f,avx512dq") TAVREL_FLATTEN
Rows copyRowsAvx512(const char* data, Py_ssize_t rowStride, Py_ssize_t colStride, size_t rows, size_t cols) {
    return copyRows<T, false>(data, rowStride, colStride, rows, cols);
}

template <class T>
TAVREL_TARGET("avx2") TAVREL_FLATTEN
Rows copyRowsAvx2(const char* data, Py_ssize_t rowStride, Py_ssize_t colStride, size_t rows, size_t cols) {
    return copyRows<T, true>(data, rowStride, colStride, rows, cols);
}

template <class T>
Rows copyElements(const char* data, Py_ssize_t rowStride, Py_ssize_t colStride, size_t rows, size_t cols) {
#if TAVREL_X86_DISPATCH
    static const bool avx512dq = __builtin_cpu_supports("avx512dq");
    if (tavrel::detail::bestIsa() == tavrel::detail::Isa::Avx512 && avx512dq)
        return copyRowsAvx512<T>(data, rowStride, colStride, rows, cols);
    if (tavrel::detail::bestIsa() != tavrel::detail::Isa::Baseline)
        return copyRowsAvx2<T>(data, rowStride, colStride, rows, cols);
#endif
    return copyRows<T, TAVREL_X86_DISPATCH != 0>(data, rowStride, colStride, rows, cols);
}

using Copier = Rows (*)(const char*, Py_ssize_t, Py_ssize_t, size_t, size_t);

// `itemsize` bytes fit a C type of `size` bytes; 0 stands for the type's own size.
bool sizeFits(Py_ssize_t itemsize, size_t size) { return itemsize == 0 || itemsize == static_cast<Py_ssize_t>(size); }

template <class Signed, class Unsigned>
Copier integerCopier(char code, Py_ssize_t itemsize) {
    if (!sizeFits(itemsize, sizeof(Signed))) return nullptr;
    return code >= 'a' ? copyElements<Signed> : copyElements<Unsigned>;  // the signed codes are lower case
}

// The copy for elements of a type code ('d', 'f', '?', 'b', 'H', 'q', ...),
// stored in `byteOrder` ('=', '<', '>', ...) with `itemsize` bytes (0: the
// code's own), or nullptr unless they are real numbers of a C type in the
// machine's byte order (complex, object, half or extended precision, records,
// ... are not).
Copier copierFor(char code, char byteOrder, Py_ssize_t itemsize) {
    const bool native =
        byteOrder == '@' || byteOrder == '=' || byteOrder == '|' || (byteOrder == '<' && PY_LITTLE_ENDIAN);
    if (!native) return nullptr;
    switch (code) {
        case 'd': return sizeFits(itemsize, sizeof(double)) ? copyElements<double> : nullptr;
        case 'f': return sizeFits(itemsize, sizeof(float)) ? copyElements<float> : nullptr;
        case '?': return sizeFits(itemsize, 1) ? copyElements<Bool> : nullptr;
        case 'b': case 'B': return integerCopier<signed char, unsigned char>(code, itemsize);
        case 'h': case 'H': return integerCopier<short, unsigned short>(code, itemsize);
        case 'i': case 'I': return integerCopier<int, unsigned int>(code, itemsize);
        case 'l': case 'L': return integerCopier<long, unsigned long>(code, itemsize);
        case 'q': case 'Q': return integerCopier<long long, unsigned long long>(code, itemsize);
        default: return nullptr;
    }
}

// Where an array's elements are and how to copy them.
struct ArrayView {
    const char* data;
    Py_ssize_t rows, cols, rowStride, colStride;
    Copier copy;

    bool operator==(const ArrayView& o) const {
        return data == o.data && rows == o.rows && cols == o.cols && rowStride == o.rowStride &&
               colStride == o.colStride && copy == o.copy;
    }
};

// The view of a two-dimensional array through the buffer protocol. The
// buffer is released at once: the data stays where it is while the caller
// holds the array and runs no Python code.
std::optional<ArrayView> bufferView(PyObject* array) {
    Py_buffer view;
    if (PyObject_GetBuffer(array, &view, PyBUF_RECORDS_RO) != 0) {
        PyErr_Clear();  // not exportable (a datetime array, say): the registered route decides
        return std::nullopt;
    }
    const char* format = view.format;
    const char byteOrder = std::strchr("@=<>!", *format) ? *format++ : '@';
    std::optional<ArrayView> result;
    if (view.ndim == 2 && format[0] != '\0' && format[1] == '\0')
        if (Copier copy = copierFor(format[0], byteOrder, view.itemsize))
            result = ArrayView{static_cast<const char*>(view.buf), view.shape[0], view.shape[1], view.strides[0],
                               view.strides[1], copy};
    PyBuffer_Release(&view);
    return result;
}

// numpy's array object and type descriptor as its C API lays them out
// (numpy/ndarraytypes.h, the same from numpy 1.7 to 2.x): the fields that
// numpy's own inline accessors read in every compiled extension. Read here
// directly, an array costs nothing to inspect, where the buffer protocol
// formats a type string on every call; the layout is trusted only once it
// has given the buffer protocol's view of an array.
struct NumpyArrayHead {
    PyObject_HEAD
    char* data;
    int nd;
    Py_intptr_t* dimensions;
    Py_intptr_t* strides;
    PyObject* base;
    PyObject* descr;
};
struct NumpyDescrHead {
    PyObject_HEAD
    PyTypeObject* typeobj;
    char kind;
    char type;
    char byteorder;
};

std::optional<ArrayView> structView(PyObject* array) {
    const auto* head = reinterpret_cast<const NumpyArrayHead*>(array);
    if (head->nd != 2) return std::nullopt;
    const auto* descr = reinterpret_cast<const NumpyDescrHead*>(head->descr);
    const Copier copy = copierFor(descr->type, descr->byteorder, 0);
    if (copy == nullptr) return std::nullopt;
    return ArrayView{head->data, head->dimensions[0], head->dimensions[1], head->strides[0], head->strides[1], copy};
}

// The view of an exact ndarray: from its fields once their layout has proved
// to be numpy's, from the buffer protocol until then (and for good if it does
// not). The first comparison reads no pointer field before the data pointer
// and the dimension count have matched.
std::optional<ArrayView> arrayView(PyObject* array) {
    enum class Layout { Unchecked, Trusted, Distrusted };
    static Layout layout = Layout::Unchecked;
    if (layout == Layout::Trusted) return structView(array);
    std::optional<ArrayView> view = bufferView(array);
    if (layout == Layout::Unchecked && view) {
        const auto* head = reinterpret_cast<const NumpyArrayHead*>(array);
        const bool same = head->data == view->data && head->nd == 2 && structView(array) == view;
        layout = same ? Layout::Trusted : Layout::Distrusted;
    }
    return view;
}

}  // namespace

std::optional<Matrix> matrixFromArray(PyObject* container) {
    if (!isExactArray(container)) return std::nullopt;
    const std::optional<ArrayView> array = arrayView(container);
    if (!array) return std::nullopt;
    const auto rows = static_cast<size_t>(array->rows), cols = static_cast<size_t>(array->cols);
    // The registered route reserves each row before it converts it, so a row
    // too long for a vector fails as that reserve fails. (The table of rows is
    // reserved first on both routes; with a row that long, it has at most 7.)
    if (rows > 0 && cols > std::vector<double>().max_size()) std::vector<double>().reserve(cols);
    return Matrix(array->copy(array->data, array->rowStride, array->colStride, rows, cols));
}

}  // namespace fastpaths

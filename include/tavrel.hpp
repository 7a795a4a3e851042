// tavrel: a dense matrix of doubles with exact, reproducible results.
//
// Every operation follows one fixed order of plain double operations, so a
// result is the same to the last bit on every machine, compiler and
// optimisation level. The header keeps the compiler from fusing its multiplies
// and adds itself (tavrel/unfused.hpp); the CMake target `tavrel::tavrel`
// adds -ffp-contract=off as well. It refuses the compiler options it cannot
// correct (tavrel/refused_options.hpp), computes under the default
// floating-point environment whatever the caller's (tavrel/default_environment.hpp)
// and shares no function with files compiled for other targets
// (tavrel/target_namespace.hpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tavrel/default_environment.hpp"
#include "tavrel/determinant.hpp"
#include "tavrel/dispatch.hpp"
#include "tavrel/equality.hpp"
#include "tavrel/elementwise.hpp"
#include "tavrel/inverse.hpp"
#include "tavrel/product.hpp"
#include "tavrel/target_namespace.hpp"
#include "tavrel/transpose.hpp"
#include "tavrel/unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_NAMESPACE_BEGIN

class Matrix {
    // Absolute tolerance of == and the smallest pivot inverse() accepts.
    static constexpr double EPS = 1e-9;
    static constexpr size_t smallTransposeRows = 16;

    size_t ncols;
    size_t nrows;
    std::vector<std::vector<double>> container;

    using Rows = detail::Rows;

    static void checkRows(const Rows& rows) {
        if (rows.empty()) {
            throw std::invalid_argument(
                "Matrix is empty. Expected `const std::vector<std::vector<double>>& container`");
        }
        for (const auto& row : rows) {
            if (row.size() != rows[0].size()) throw std::invalid_argument("Inconsistent row sizes in matrix");
        }
    }

    // Built row by row: filling from a prototype row would allocate it once more.
    static Rows zeros(size_t rows, size_t cols) {
        Rows result;
        result.reserve(rows);
        for (size_t i = 0; i < rows; ++i) result.emplace_back(cols, 0.0);
        return result;
    }

    void requireSameShape(const Matrix& other) const {
        if (nrows != other.nrows || ncols != other.ncols) throw std::invalid_argument("Matrix dims don't align");
    }

    // Every element op(e), or op(e, f) with the matching element f of `other`, row by row.
    template <class Op>
    Matrix elementWise(Op op) const {
        return Matrix(detail::elementRows(nrows, ncols, [&](size_t i, size_t j) { return op(container[i][j]); }));
    }

    template <class Op>
    Matrix elementWise(const Matrix& other, Op op) const {
        requireSameShape(other);
        return Matrix(detail::elementRows(
            nrows, ncols, [&](size_t i, size_t j) { return op(container[i][j], other.container[i][j]); }));
    }

public:
    // (rows, columns).
    std::pair<size_t, size_t> shape() const { return {nrows, ncols}; }

    // The first row decides the column count; rows may all be empty (K x 0).
    Matrix(const std::vector<std::vector<double>>& rows) : Matrix(Rows(rows)) {}

    // The same, taking over rows the caller has built instead of copying them:
    // every operation that computes fresh rows hands them over this way.
    Matrix(std::vector<std::vector<double>>&& rows) : ncols(0), nrows(rows.size()) {
        checkRows(rows);
        ncols = rows[0].size();
        container = std::move(rows);
    }

    Matrix(size_t rows, size_t cols, double initialValue) : ncols(cols), nrows(rows) {
        if (rows == 0 || cols == 0) {
            throw std::invalid_argument("Matrix dimensions must be greater than 0.");
        }
        container.assign(rows, std::vector<double>(cols, initialValue));
    }

    static Matrix identity(size_t dim) {
        Rows I = zeros(dim, dim);
        for (size_t i = 0; i < dim; ++i) I[i][i] = 1.0;
        return Matrix(std::move(I));
    }

    Matrix operator+(const Matrix& other) const {
        const detail::DefaultEnvironment environment;
        return elementWise(other, [](double a, double b) { return a + b; });
    }

    Matrix operator+(double scalar) const {
        const detail::DefaultEnvironment environment;
        return elementWise([scalar](double e) { return e + scalar; });
    }

    friend Matrix operator+(double scalar, const Matrix& other) { return other + scalar; }

    Matrix operator-(const Matrix& other) const {
        const detail::DefaultEnvironment environment;
        return elementWise(other, [](double a, double b) { return a - b; });
    }

    Matrix operator-(double scalar) const {
        const detail::DefaultEnvironment environment;
        return elementWise([scalar](double e) { return e - scalar; });
    }

    friend Matrix operator-(double scalar, const Matrix& other) {
        const detail::DefaultEnvironment environment;
        return other.elementWise([scalar](double e) { return scalar - e; });
    }

    // Equal shapes and every element within an absolute EPS; a NaN difference
    // is not greater than EPS, so it never makes matrices unequal.
    bool operator==(const Matrix& other) const {
        if (nrows != other.nrows) return false;
        if (ncols != other.ncols) return false;
        const detail::DefaultEnvironment environment;
        return environment.pinned(detail::runBest<detail::WithinTolerance>(container, other.container, EPS));
    }

    // Each element is one running sum from +0.0 over k ascending.
    Matrix operator*(const Matrix& other) const {
        if (ncols != other.nrows) {
            throw std::invalid_argument("Incorrect dims: For matrix m x n and p x r, n must be equal to p.");
        }
        const detail::DefaultEnvironment environment;
        Rows mulResContainer = zeros(nrows, other.ncols);
        detail::runBest<detail::Product>(container, other.container, mulResContainer);
        return Matrix(std::move(mulResContainer));
    }

    Matrix operator*(double scalar) const {
        const detail::DefaultEnvironment environment;
        return elementWise([scalar](double e) { return e * scalar; });
    }

    friend Matrix operator*(double scalar, const Matrix& other) { return other * scalar; }

    // Multiplies by the reciprocal, so x / 10 is x * 0.1 to the last bit.
    Matrix operator/(double scalar) const {
        const detail::DefaultEnvironment environment;
        const double divisor = environment.pinned(scalar);
        if (divisor == 0.0) throw std::runtime_error("Division by Zero");
        return *this * (1.0 / divisor);
    }

    // Element-wise pow(). A zero element under a non-positive exponent is kept
    // as it is and reported on standard output instead.
    Matrix operator^(double scalar) const {
        const detail::DefaultEnvironment environment;
        const double exponent = environment.pinned(scalar);
        if (exponent == 1.0) return *this;
        return elementWise([exponent](double e) {
            if (exponent <= 0.0 && e == 0.0) {
                std::cout << "[WARNING]: Div by 0 occured" << std::endl;
                return e;
            }
            return std::pow(e, exponent);
        });
    }

    // Bounds-checked element reference.
    double& operator()(size_t row, size_t col) {
        if (row >= nrows || col >= ncols) {
            throw std::out_of_range("Index out of bounds");
        }
        return container[row][col];
    }

    // Transposed a band of output rows at a time, in register blocks, from a
    // table of the source rows.
    Matrix transpose() const {
        if (nrows <= smallTransposeRows) {
            const double* rows[smallTransposeRows];  // no allocation for a small matrix's table
            for (size_t i = 0; i < nrows; ++i) rows[i] = container[i].data();
            return Matrix(detail::transposedRows(rows, nrows, ncols));
        }
        std::vector<const double*> rows(nrows);
        for (size_t i = 0; i < nrows; ++i) rows[i] = container[i].data();
        return Matrix(detail::transposedRows(rows.data(), nrows, ncols));
    }

    // LU factorisation with partial pivoting; a column whose best pivot is
    // below 1e-12 makes the determinant 0.0.
    double determinant() const {
        if (ncols != nrows) throw std::invalid_argument("Det only for sq. matrices");
        const detail::DefaultEnvironment environment;
        Rows LU = container;
        return environment.pinned(detail::runBest<detail::Determinant>(LU));
    }

    // Gauss-Jordan elimination with partial pivoting on [A | I].
    Matrix inverse() const {
        if (nrows != ncols) throw std::invalid_argument("Matrix must be square to invert.");
        const detail::DefaultEnvironment environment;
        Rows A = container;
        Matrix I = identity(nrows);
        detail::runBest<detail::Inverse>(A, I.container, EPS);
        return I;
    }

    Matrix insertRow(std::vector<double> row, size_t idx) const {
        if (row.size() != ncols) {
            throw std::invalid_argument("Ill formed row. Should be of same size as the rest of the matrix");
        }
        if (idx > nrows) throw std::invalid_argument("Row index out of range");
        return withRowAt(std::move(row), idx);
    }

    Matrix insertRow(double rowVal, size_t idx) const {
        if (idx > nrows) throw std::invalid_argument("Row index out of range");
        return withRowAt(std::vector<double>(ncols, rowVal), idx);
    }

    Matrix insertCol(std::vector<double> col, size_t idx) const {
        if (col.size() != nrows) {
            throw std::invalid_argument("Ill formed column. Should be of same size as the rest of the matrix");
        }
        if (idx > ncols) throw std::invalid_argument("Column index out of range");
        return spliced(idx, 1, [&](size_t r) { return &col[r]; });
    }

    Matrix insertCol(double colVal, size_t idx) const {
        if (idx > ncols) throw std::invalid_argument("Column index out of range");
        return spliced(idx, 1, [&](size_t) { return &colVal; });
    }

    Matrix hStack(const Matrix& other) const {
        if (nrows != other.nrows) throw std::invalid_argument("Horizontal stack requires alignment of no. of rows");
        return spliced(ncols, other.ncols, [&](size_t r) { return other.container[r].data(); });
    }

    Matrix vStack(const Matrix& other) const {
        if (ncols != other.ncols) throw std::invalid_argument("Vertical stack requires alignment of no. of cols");
        std::vector<const double*> starts;
        starts.reserve(nrows + other.nrows);
        for (const auto& row : container) starts.push_back(row.data());
        for (const auto& row : other.container) starts.push_back(row.data());
        return Matrix(detail::copiedRows(starts.data(), starts.size(), ncols));
    }

    // Both ranges are inclusive: (first, last).
    Matrix extractMatrix(std::pair<size_t, size_t> rowSlice, std::pair<size_t, size_t> colSlice) const {
        const auto [rowStart, rowEnd] = rowSlice;
        const auto [colStart, colEnd] = colSlice;
        if (rowStart >= nrows || rowEnd >= nrows || rowStart > rowEnd || colStart >= ncols || colEnd >= ncols ||
            colStart > colEnd) {
            throw std::out_of_range("Slice indices are out of bounds or invalid.");
        }
        Rows slice;
        slice.reserve(rowEnd - rowStart + 1);
        for (size_t i = rowStart; i <= rowEnd; ++i)
            slice.emplace_back(container[i].data() + colStart, container[i].data() + colEnd + 1);
        return Matrix(std::move(slice));
    }

    // Sequential sum from +0.0 of a 1 x K or K x 1 matrix.
    TAVREL_UNFUSED double sum() const {
        if (ncols != 1 && nrows != 1) {
            throw std::invalid_argument("Sum can only be calculated for (K, 1) or (1, K) dim matrices");
        }
        const detail::DefaultEnvironment environment;
        double total = 0.0;
        if (nrows == 1) {
            for (double e : container[0]) total = total + e;
        } else {
            for (const auto& row : container) total = total + row[0];
        }
        return environment.pinned(total);
    }

    TAVREL_UNFUSED double mean() const {
        const detail::DefaultEnvironment environment;
        const double total = sum();
        const size_t count = nrows == 1 ? ncols : nrows;
        return environment.pinned(total / static_cast<double>(count));
    }

    // One bracketed line per row; elements in the stream's current number format.
    friend std::ostream& operator<<(std::ostream& os, const Matrix& m) {
        const detail::DefaultEnvironment environment;  // the C library rounds decimals in the current mode
        os << "[\n";
        for (size_t i = 0; i < m.nrows; ++i) {
            os << "  [";
            for (size_t j = 0; j < m.ncols; ++j) {
                os << m.container[i][j];
                if (j < m.ncols - 1) os << ", ";
            }
            os << "]";
            os << (i < m.nrows - 1 ? ",\n" : "\n");
        }
        os << "]\n";
        return os;
    }

private:
    // A copy with `row` inserted in front of row `idx`; the callers have checked both.
    Matrix withRowAt(std::vector<double> row, size_t idx) const {
        Matrix result(*this);
        result.container.insert(result.container.begin() + static_cast<std::ptrdiff_t>(idx), std::move(row));
        ++result.nrows;
        return result;
    }

    // Every row with `count` elements from extra(r) inserted at column `at`,
    // built at its final size in one pass.
    template <class Extra>
    Matrix spliced(size_t at, size_t count, Extra extra) const {
        Rows rows;
        rows.reserve(nrows);
        for (size_t r = 0; r < nrows; ++r) {
            const auto& src = container[r];
            const double* inserted = extra(r);
            auto& row = rows.emplace_back();
            row.reserve(ncols + count);
            row.insert(row.end(), src.data(), src.data() + at);
            row.insert(row.end(), inserted, inserted + count);
            row.insert(row.end(), src.data() + at, src.data() + src.size());
        }
        return Matrix(std::move(rows));
    }
};

TAVREL_NAMESPACE_END

TAVREL_UNFUSED_END

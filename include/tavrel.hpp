// tavrel: a dense matrix of doubles with exact, reproducible results.
//
// Every operation follows one fixed order of plain double operations, so a
// result is the same to the last bit on every machine. Consumers must compile
// with -ffp-contract=off (the CMake target `tavrel::tavrel` adds it), otherwise
// the compiler may fuse a multiply and an add and change the last bit.
#pragma once

#include <cmath>
#include <cstddef>
#include <iostream>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavrel {

class Matrix {
    // Absolute tolerance of == and the smallest pivot inverse() accepts.
    static constexpr double EPS = 1e-9;

    size_t ncols;
    size_t nrows;
    std::vector<std::vector<double>> container;

    void requireSameShape(const Matrix& other) const {
        if (nrows != other.nrows || ncols != other.ncols) throw std::invalid_argument("Matrix dims don't align");
    }

public:
    // (rows, columns).
    std::pair<size_t, size_t> shape() const { return {nrows, ncols}; }

    // The first row decides the column count; rows may all be empty (K x 0).
    Matrix(const std::vector<std::vector<double>>& container) : ncols(0), nrows(container.size()) {
        if (nrows == 0) {
            throw std::invalid_argument(
                "Matrix is empty. Expected `const std::vector<std::vector<double>>& container`");
        }
        ncols = container[0].size();
        for (const auto& row : container) {
            if (row.size() != ncols) {
                throw std::invalid_argument("Inconsistent row sizes in matrix");
            }
        }
        this->container = container;
    }

    Matrix(size_t rows, size_t cols, double initialValue) : ncols(cols), nrows(rows) {
        if (rows == 0 || cols == 0) {
            throw std::invalid_argument("Matrix dimensions must be greater than 0.");
        }
        container.assign(rows, std::vector<double>(cols, initialValue));
    }

    static Matrix identity(size_t dim) {
        std::vector<std::vector<double>> I(dim, std::vector<double>(dim, 0.0));
        for (size_t i = 0; i < dim; ++i) I[i][i] = 1.0;
        return Matrix(I);
    }

    Matrix operator+(const Matrix& other) const {
        requireSameShape(other);
        Matrix result(*this);
        for (size_t i = 0; i < nrows; ++i)
            for (size_t j = 0; j < ncols; ++j) result.container[i][j] = container[i][j] + other.container[i][j];
        return result;
    }

    Matrix operator+(double scalar) const {
        Matrix result(*this);
        for (auto& row : result.container)
            for (double& e : row) e = e + scalar;
        return result;
    }

    friend Matrix operator+(double scalar, const Matrix& other) { return other + scalar; }

    Matrix operator-(const Matrix& other) const {
        requireSameShape(other);
        Matrix result(*this);
        for (size_t i = 0; i < nrows; ++i)
            for (size_t j = 0; j < ncols; ++j) result.container[i][j] = container[i][j] - other.container[i][j];
        return result;
    }

    Matrix operator-(double scalar) const {
        Matrix result(*this);
        for (auto& row : result.container)
            for (double& e : row) e = e - scalar;
        return result;
    }

    friend Matrix operator-(double scalar, const Matrix& other) {
        Matrix result(other);
        for (auto& row : result.container)
            for (double& e : row) e = scalar - e;
        return result;
    }

    // Equal shapes and every element within an absolute EPS; a NaN difference
    // is not greater than EPS, so it never makes matrices unequal.
    bool operator==(const Matrix& other) const {
        if (nrows != other.nrows) return false;
        if (ncols != other.ncols) return false;
        for (size_t i = 0; i < nrows; ++i)
            for (size_t j = 0; j < ncols; ++j)
                if (std::fabs(container[i][j] - other.container[i][j]) > EPS) return false;
        return true;
    }

    // Each element is one running sum from +0.0 over k ascending.
    Matrix operator*(const Matrix& other) const {
        if (ncols != other.nrows) {
            throw std::invalid_argument("Incorrect dims: For matrix m x n and p x r, n must be equal to p.");
        }
        std::vector<std::vector<double>> mulResContainer(nrows, std::vector<double>(other.ncols, 0.0));
        for (size_t i = 0; i < nrows; ++i) {
            for (size_t j = 0; j < other.ncols; ++j) {
                double sum = 0.0;
                for (size_t k = 0; k < ncols; ++k) sum = sum + container[i][k] * other.container[k][j];
                mulResContainer[i][j] = sum;
            }
        }
        return Matrix(mulResContainer);
    }

    Matrix operator*(double scalar) const {
        Matrix result(*this);
        for (auto& row : result.container)
            for (double& e : row) e = e * scalar;
        return result;
    }

    friend Matrix operator*(double scalar, const Matrix& other) { return other * scalar; }

    // Multiplies by the reciprocal, so x / 10 is x * 0.1 to the last bit.
    Matrix operator/(double scalar) const {
        if (scalar == 0.0) throw std::runtime_error("Division by Zero");
        return *this * (1.0 / scalar);
    }

    // Element-wise pow(). A zero element under a non-positive exponent is kept
    // as it is and reported on standard output instead.
    Matrix operator^(double scalar) const {
        Matrix result(*this);
        if (scalar == 1.0) return result;
        for (auto& row : result.container) {
            for (double& e : row) {
                if (scalar <= 0.0 && e == 0.0) {
                    std::cout << "[WARNING]: Div by 0 occured" << std::endl;
                } else {
                    e = std::pow(e, scalar);
                }
            }
        }
        return result;
    }

    // Bounds-checked element reference.
    double& operator()(size_t row, size_t col) {
        if (row >= nrows || col >= ncols) {
            throw std::out_of_range("Index out of bounds");
        }
        return container[row][col];
    }

    Matrix transpose() const {
        std::vector<std::vector<double>> transposeContainer(ncols, std::vector<double>(nrows, 0.0));
        for (size_t i = 0; i < nrows; ++i)
            for (size_t j = 0; j < ncols; ++j) transposeContainer[j][i] = container[i][j];
        return Matrix(transposeContainer);
    }

    // LU factorisation with partial pivoting; a column whose best pivot is
    // below 1e-12 makes the determinant 0.0.
    double determinant() const {
        if (ncols != nrows) throw std::invalid_argument("Det only for sq. matrices");
        const size_t n = nrows;
        std::vector<std::vector<double>> LU = container;
        int numRowSwaps = 0;
        for (size_t i = 0; i < n; ++i) {
            double maxVal = std::fabs(LU[i][i]);
            size_t pivotRow = i;
            for (size_t k = i + 1; k < n; ++k) {
                const double val = std::fabs(LU[k][i]);
                if (val > maxVal) {
                    maxVal = val;
                    pivotRow = k;
                }
            }
            if (maxVal < 1e-12) return 0.0;
            if (pivotRow != i) {
                std::swap(LU[i], LU[pivotRow]);
                ++numRowSwaps;
            }
            for (size_t j = i + 1; j < n; ++j) {
                LU[j][i] = LU[j][i] / LU[i][i];
                for (size_t k = i + 1; k < n; ++k) LU[j][k] = LU[j][k] - LU[j][i] * LU[i][k];
            }
        }
        double det = numRowSwaps % 2 ? -1.0 : 1.0;
        for (size_t i = 0; i < n; ++i) det = det * LU[i][i];
        return det;
    }

    // Gauss-Jordan elimination with partial pivoting on [A | I].
    Matrix inverse() const {
        if (nrows != ncols) throw std::invalid_argument("Matrix must be square to invert.");
        const size_t n = nrows;
        Matrix A(*this);
        Matrix I = identity(n);
        auto& a = A.container;
        auto& inv = I.container;
        for (size_t i = 0; i < n; ++i) {
            size_t pivot = i;
            for (size_t j = i + 1; j < n; ++j)
                if (std::fabs(a[j][i]) > std::fabs(a[pivot][i])) pivot = j;
            if (std::fabs(a[pivot][i]) < EPS) throw std::runtime_error("Singular matrix");
            std::swap(a[i], a[pivot]);
            std::swap(inv[i], inv[pivot]);
            const double pivotVal = a[i][i];
            for (size_t j = 0; j < n; ++j) {
                a[i][j] = a[i][j] / pivotVal;
                inv[i][j] = inv[i][j] / pivotVal;
            }
            for (size_t k = 0; k < n; ++k) {
                if (k == i) continue;
                const double factor = a[k][i];
                for (size_t j = 0; j < n; ++j) {
                    a[k][j] = a[k][j] - a[i][j] * factor;
                    inv[k][j] = inv[k][j] - inv[i][j] * factor;
                }
            }
        }
        return I;
    }

    Matrix insertRow(std::vector<double> row, size_t idx) const {
        if (row.size() != ncols) {
            throw std::invalid_argument("Ill formed row. Should be of same size as the rest of the matrix");
        }
        if (idx > nrows) throw std::invalid_argument("Row index out of range");
        Matrix result(*this);
        result.container.insert(result.container.begin() + idx, std::move(row));
        ++result.nrows;
        return result;
    }

    Matrix insertRow(double rowVal, size_t idx) const {
        if (idx > nrows) throw std::invalid_argument("Row index out of range");
        return insertRow(std::vector<double>(ncols, rowVal), idx);
    }

    Matrix insertCol(std::vector<double> col, size_t idx) const {
        if (col.size() != nrows) {
            throw std::invalid_argument("Ill formed column. Should be of same size as the rest of the matrix");
        }
        if (idx > ncols) throw std::invalid_argument("Column index out of range");
        Matrix result(*this);
        for (size_t r = 0; r < nrows; ++r) result.container[r].insert(result.container[r].begin() + idx, col[r]);
        ++result.ncols;
        return result;
    }

    Matrix insertCol(double colVal, size_t idx) const {
        if (idx > ncols) throw std::invalid_argument("Column index out of range");
        return insertCol(std::vector<double>(nrows, colVal), idx);
    }

    Matrix hStack(const Matrix& other) const {
        if (nrows != other.nrows) throw std::invalid_argument("Horizontal stack requires alignment of no. of rows");
        Matrix result(*this);
        for (size_t i = 0; i < other.nrows; ++i) {
            const auto& extra = other.container[i];
            result.container[i].insert(result.container[i].end(), extra.begin(), extra.end());
        }
        result.ncols += other.ncols;
        return result;
    }

    Matrix vStack(const Matrix& other) const {
        if (ncols != other.ncols) throw std::invalid_argument("Vertical stack requires alignment of no. of cols");
        Matrix result(*this);
        result.container.insert(result.container.end(), other.container.begin(), other.container.end());
        result.nrows += other.nrows;
        return result;
    }

    // Both ranges are inclusive: (first, last).
    Matrix extractMatrix(std::pair<size_t, size_t> rowSlice, std::pair<size_t, size_t> colSlice) const {
        const auto [rowStart, rowEnd] = rowSlice;
        const auto [colStart, colEnd] = colSlice;
        if (rowStart >= nrows || rowEnd >= nrows || rowStart > rowEnd || colStart >= ncols || colEnd >= ncols ||
            colStart > colEnd) {
            throw std::out_of_range("Slice indices are out of bounds or invalid.");
        }
        std::vector<std::vector<double>> slice(rowEnd - rowStart + 1);
        for (size_t i = rowStart; i <= rowEnd; ++i)
            slice[i - rowStart].assign(container[i].begin() + colStart, container[i].begin() + colEnd + 1);
        return Matrix(slice);
    }

    // Sequential sum from +0.0 of a 1 x K or K x 1 matrix.
    double sum() const {
        if (ncols != 1 && nrows != 1) {
            throw std::invalid_argument("Sum can only be calculated for (K, 1) or (1, K) dim matrices");
        }
        double total = 0.0;
        if (nrows == 1) {
            for (double e : container[0]) total = total + e;
        } else {
            for (const auto& row : container) total = total + row[0];
        }
        return total;
    }

    double mean() const {
        const double total = sum();
        const size_t count = nrows == 1 ? ncols : nrows;
        return total / static_cast<double>(count);
    }

    // One bracketed line per row; elements in the stream's current number format.
    friend std::ostream& operator<<(std::ostream& os, const Matrix& m) {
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
};

}  // namespace tavrel

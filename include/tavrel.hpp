// tavrel: a dense matrix of doubles with exact, reproducible results.
//
// Every operation follows one fixed order of plain double operations, so a
// result is the same to the last bit on every machine. Consumers must compile
// with -ffp-contract=off (the CMake target `tavrel::tavrel` adds it), otherwise
// the compiler may fuse a multiply and an add and change the last bit.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavrel {

class Matrix {
    size_t ncols;
    size_t nrows;
    std::vector<std::vector<double>> container;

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

    // Bounds-checked element reference.
    double& operator()(size_t row, size_t col) {
        if (row >= nrows || col >= ncols) {
            throw std::out_of_range("Index out of bounds");
        }
        return container[row][col];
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

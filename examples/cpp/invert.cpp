// Reads a square matrix from standard input and prints its determinant, its
// inverse and the product of the matrix with its inverse.
//
// Input: the number of rows and of columns, then the elements row by row:
//   2 2
//   4 7
//   2 6
// Numbers are printed with 17 significant digits, enough to tell any two
// doubles apart, so the output shows every result to the last bit: the same
// bits as the Python module's on any machine.
#include <iomanip>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <tavrel.hpp>

namespace {

tavrel::Matrix readMatrix(std::istream& in) {
    size_t rows = 0, cols = 0;
    if (!(in >> rows >> cols)) throw std::runtime_error("expected the number of rows and of columns");
    std::vector<std::vector<double>> container(rows, std::vector<double>(cols));
    for (auto& row : container) {
        for (double& element : row) {
            if (!(in >> element)) throw std::runtime_error("expected " + std::to_string(rows * cols) + " elements");
        }
    }
    return tavrel::Matrix(container);
}

}  // namespace

int main() {
    try {
        const tavrel::Matrix a = readMatrix(std::cin);
        std::cout << std::setprecision(std::numeric_limits<double>::max_digits10);
        std::cout << "determinant: " << a.determinant() << "\n";
        const tavrel::Matrix inverse = a.inverse();
        // The text form takes the stream's number format: 17 digits here.
        std::cout << "inverse:\n" << inverse;
        std::cout << "matrix * inverse:\n" << a * inverse;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}

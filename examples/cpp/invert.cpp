// Reads a square matrix from standard input and prints its determinant, its
// inverse and the product of the matrix with its inverse.
//
// Input: the number of rows and of columns, then the elements row by row:
//   2 2
//   4 7
//   2 6
// Sizes are positive integers; elements are numbers as C's strtod reads them
// (inf and nan included). Input that is not of this form is reported with
// what is wrong, and the program exits with status 1.
// Numbers are printed with 17 significant digits, enough to tell any two
// doubles apart, so the output shows every result to the last bit: the same
// bits as the Python module's on any machine.
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <tavrel.hpp>

namespace {

std::runtime_error inputError(const std::string& what) { return std::runtime_error("bad input: " + what); }

// A size: digits only, not zero, and within size_t.
size_t parseSize(std::istream& in, const std::string& name) {
    std::string token;
    if (!(in >> token)) throw inputError("missing the number of " + name);
    const bool digits = token.find_first_not_of("0123456789") == std::string::npos;
    const size_t value = digits && token.size() <= 19 ? std::stoull(token) : 0;
    if (value == 0)
        throw inputError("the number of " + name + " must be a positive integer of up to 19 digits, not \"" + token +
                         "\"");
    return value;
}

double parseElement(const std::string& token, size_t position) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0')
        throw inputError("element " + std::to_string(position) + " is not a number: \"" + token + "\"");
    return value;
}

tavrel::Matrix readMatrix(std::istream& in) {
    const size_t rows = parseSize(in, "rows");
    const size_t cols = parseSize(in, "columns");
    std::vector<double> elements;  // all of them first: a size alone says nothing of how many follow
    for (std::string token; in >> token;) elements.push_back(parseElement(token, elements.size() + 1));
    if (elements.size() % cols != 0 || elements.size() / cols != rows)
        throw inputError("expected " + std::to_string(rows) + " x " + std::to_string(cols) + " elements, got " +
                         std::to_string(elements.size()));
    std::vector<std::vector<double>> container;
    for (size_t r = 0; r < rows; ++r)
        container.emplace_back(elements.begin() + r * cols, elements.begin() + (r + 1) * cols);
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

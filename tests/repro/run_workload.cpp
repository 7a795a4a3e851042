// Runs the workload file written by workload.py and prints the same lines as
// its Python runs: each case's label and the digest of its result, the
// message of the exception it raised, or for `**` whether every element
// equals std::pow on this machine. Standard error names the kernels the
// library chose on this CPU.
//
//     run_workload WORKLOAD_FILE [hostile]
//
// With `hostile` the workload runs after the program has set rounding upward,
// and flush-to-zero and denormals-are-zero where the machine has them; the
// lines must not change, and every operation, also one that throws, must
// leave that environment as it found it.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tavrel.hpp"

using tavrel::Matrix;
using Rows = std::vector<std::vector<double>>;

namespace {

// ---- Reading the workload ------------------------------------------------------

// The file is little-endian; each number is put together from its bytes, so
// that big-endian machines read the same values.
class Reader {
public:
    explicit Reader(const char* path) : in(path, std::ios::binary) {
        if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    }
    bool atEnd() { return in.peek() == std::char_traits<char>::eof(); }
    uint64_t u64() {
        unsigned char bytes[8];
        readBytes(bytes, sizeof bytes);
        uint64_t value = 0;
        for (size_t i = sizeof bytes; i-- > 0;) value = value << 8 | bytes[i];
        return value;
    }
    // A u64 count or index, which must fit this machine's size_t.
    size_t size() {
        const uint64_t n = u64();
        if (n > SIZE_MAX) throw std::runtime_error("size too large for this machine");
        return static_cast<size_t>(n);
    }
    double f64() {
        const uint64_t bits = u64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    char tag() {
        unsigned char c;
        readBytes(&c, 1);
        return static_cast<char>(c);
    }
    std::string text() {
        std::string s(size(), '\0');
        readBytes(s.data(), s.size());
        return s;
    }
    std::vector<double> doubles(size_t count) {
        std::vector<double> v(count);
        for (double& x : v) x = f64();
        return v;
    }

private:
    template <class Byte>
    void readBytes(Byte* out, size_t count) {
        if (!in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count)))
            throw std::runtime_error("truncated workload");
    }
    std::ifstream in;
};

// One operand: a matrix (M), a number (S), a size (I), a vector (V) or a pair of sizes (P).
struct Operand {
    char tag;
    Rows rows;
    std::vector<double> vector;
    double number = 0;
    size_t first = 0, second = 0;
};

Operand readOperand(Reader& r) {
    Operand x{r.tag(), {}, {}};
    switch (x.tag) {
        case 'M': {
            const size_t rows = r.size(), cols = r.size();
            for (size_t i = 0; i < rows; ++i) x.rows.push_back(r.doubles(cols));
            break;
        }
        case 'S': x.number = r.f64(); break;
        case 'I': x.first = r.size(); break;
        case 'V': x.vector = r.doubles(r.size()); break;
        case 'P': x.first = r.size(), x.second = r.size(); break;
        default: throw std::runtime_error(std::string("unknown operand tag ") + x.tag);
    }
    return x;
}

// ---- The operations ----------------------------------------------------------------

// The elements of a power that differ from std::pow of the base's.
struct PowerCheck {
    size_t differing;
};
using Result = std::variant<Matrix, double, bool, PowerCheck>;

struct Args {
    const std::vector<Operand>& operands;
    Matrix m(size_t i) const { return Matrix(operands[i].rows); }
    double s(size_t i) const { return operands[i].number; }
    size_t n(size_t i) const { return operands[i].first; }
    const std::vector<double>& v(size_t i) const { return operands[i].vector; }
    std::pair<size_t, size_t> p(size_t i) const { return {operands[i].first, operands[i].second}; }
};

uint64_t bitsOf(double x) {
    if (std::isnan(x)) return 0x7ff8000000000000;  // every NaN alike
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

PowerCheck comparedWithPow(const Args& a) {
    Matrix power = a.m(0) ^ a.s(1);
    const Rows& base = a.operands[0].rows;
    const tavrel::detail::DefaultEnvironment environment;  // the library's pow runs there
    size_t differing = 0;
    for (size_t i = 0; i < base.size(); ++i)
        for (size_t j = 0; j < base[i].size(); ++j)
            differing += bitsOf(power(i, j)) != bitsOf(std::pow(base[i][j], a.s(1)));
    return {differing};
}

// Keyed by the operation and its operands' tags. Built on first use: the
// driver has no static initialisers, so a copy compiled for a wider target
// can be linked in and never run (scripts/repro.sh).
const std::map<std::string, std::function<Result(const Args&)>>& operations() {
    static const std::map<std::string, std::function<Result(const Args&)>> table = {
        {"+ MM", [](const Args& a) -> Result { return a.m(0) + a.m(1); }},
        {"+ MS", [](const Args& a) -> Result { return a.m(0) + a.s(1); }},
        {"+ SM", [](const Args& a) -> Result { return a.s(0) + a.m(1); }},
        {"- MM", [](const Args& a) -> Result { return a.m(0) - a.m(1); }},
        {"- MS", [](const Args& a) -> Result { return a.m(0) - a.s(1); }},
        {"- SM", [](const Args& a) -> Result { return a.s(0) - a.m(1); }},
        {"* MM", [](const Args& a) -> Result { return a.m(0) * a.m(1); }},
        {"* MS", [](const Args& a) -> Result { return a.m(0) * a.s(1); }},
        {"* SM", [](const Args& a) -> Result { return a.s(0) * a.m(1); }},
        {"/ MS", [](const Args& a) -> Result { return a.m(0) / a.s(1); }},
        {"== MM", [](const Args& a) -> Result { return a.m(0) == a.m(1); }},
        {"** MS", [](const Args& a) -> Result { return comparedWithPow(a); }},
        {"transpose M", [](const Args& a) -> Result { return a.m(0).transpose(); }},
        {"determinant M", [](const Args& a) -> Result { return a.m(0).determinant(); }},
        {"inverse M", [](const Args& a) -> Result { return a.m(0).inverse(); }},
        {"sum M", [](const Args& a) -> Result { return a.m(0).sum(); }},
        {"mean M", [](const Args& a) -> Result { return a.m(0).mean(); }},
        {"insertRow MVI", [](const Args& a) -> Result { return a.m(0).insertRow(a.v(1), a.n(2)); }},
        {"insertRow MSI", [](const Args& a) -> Result { return a.m(0).insertRow(a.s(1), a.n(2)); }},
        {"insertCol MVI", [](const Args& a) -> Result { return a.m(0).insertCol(a.v(1), a.n(2)); }},
        {"insertCol MSI", [](const Args& a) -> Result { return a.m(0).insertCol(a.s(1), a.n(2)); }},
        {"hStack MM", [](const Args& a) -> Result { return a.m(0).hStack(a.m(1)); }},
        {"vStack MM", [](const Args& a) -> Result { return a.m(0).vStack(a.m(1)); }},
        {"extractMatrix MPP", [](const Args& a) -> Result { return a.m(0).extractMatrix(a.p(1), a.p(2)); }},
    };
    return table;
}

// ---- Digests (the same as workload.py's) ----------------------------------------------

class Digest {
public:
    void add(uint64_t word) {
        uint64_t z = h ^ word;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        h = (z ^ (z >> 31)) + gamma;
    }
    std::string hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
        return text;
    }

private:
    static constexpr uint64_t gamma = 0x9e3779b97f4a7c15;
    uint64_t h = gamma;
};

const char* kernelsName(tavrel::detail::Isa isa) {
    switch (isa) {
        case tavrel::detail::Isa::Avx512: return "avx512";
        case tavrel::detail::Isa::Avx2: return "avx2";
        case tavrel::detail::Isa::Baseline: break;
    }
    return "baseline";
}

std::string describe(Result result) {
    if (auto* check = std::get_if<PowerCheck>(&result))
        return check->differing ? "differs from pow in " + std::to_string(check->differing) + " elements"
                                : "equals pow";
    Digest digest;
    if (auto* flag = std::get_if<bool>(&result)) digest.add(*flag);
    if (auto* number = std::get_if<double>(&result)) digest.add(bitsOf(*number));
    if (auto* m = std::get_if<Matrix>(&result)) {
        const auto [rows, cols] = m->shape();
        digest.add(rows);
        digest.add(cols);
        for (size_t i = 0; i < rows; ++i)
            for (size_t j = 0; j < cols; ++j) digest.add(bitsOf((*m)(i, j)));
    }
    return digest.hex();
}

// Rounding upward, and flush-to-zero and denormals-are-zero where the machine has them.
void makeEnvironmentHostile() {
    std::fesetround(FE_UPWARD);
#if defined(__x86_64__) || defined(__i386__)
    unsigned csr;
    __asm__ __volatile__("stmxcsr %0" : "=m"(csr));
    csr |= 0x8040;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(csr));
#elif defined(__aarch64__)
    uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= uint64_t{1} << 24;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#elif defined(__arm__) && defined(__ARM_FP)
    uint32_t fpscr;
    __asm__ __volatile__("vmrs %0, fpscr" : "=r"(fpscr));
    fpscr |= uint32_t{1} << 24;
    __asm__ __volatile__("vmsr fpscr, %0" : : "r"(fpscr));
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const bool hostile = argc == 3 && std::string(argv[2]) == "hostile";
    if (argc != 2 && !hostile) {
        std::cerr << "usage: run_workload WORKLOAD_FILE [hostile]\n";
        return 2;
    }
    std::cerr << "run_workload: " << kernelsName(tavrel::detail::bestIsa()) << " kernels\n";
    if (hostile) makeEnvironmentHostile();
    const auto environment = tavrel::detail::DefaultEnvironment::controls();
    try {
        Reader reader(argv[1]);
        while (!reader.atEnd()) {
            const std::string label = reader.text(), operation = reader.text();
            std::vector<Operand> operands(reader.size());
            std::string key = operation + " ";
            for (Operand& x : operands) {
                x = readOperand(reader);
                key += x.tag;
            }
            const auto found = operations().find(key);
            if (found == operations().end()) throw std::runtime_error("unknown operation " + key);
            std::string outcome;
            try {
                outcome = describe(found->second(Args{operands}));
            } catch (const std::exception& e) {
                outcome = std::string("raises ") + e.what();
            }
            std::cout << label << ' ' << outcome << '\n';
            if (tavrel::detail::DefaultEnvironment::controls() != environment)
                throw std::runtime_error("the floating-point environment changed in " + label);
        }
    } catch (const std::exception& e) {
        std::cerr << "run_workload: " << e.what() << '\n';
        return 2;
    }
    return 0;
}

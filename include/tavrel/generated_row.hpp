// A row whose elements are computed, written once.
//
// A vector built from an iterator range is allocated at its final size and
// filled straight from the iterator; a sized constructor would first fill it
// with zeros, and on large matrices that second pass over memory costs as
// much as the arithmetic.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "target_namespace.hpp"
#include "unfused.hpp"

TAVREL_UNFUSED_BEGIN

TAVREL_DETAIL_BEGIN

// Yields f(0), f(1), ... in order. Random access, so that std::vector takes
// the row's length from the distance of the two ends and allocates once; and
// with every operation of that category, which std::vector may use (its
// checked builds, _GLIBCXX_DEBUG, compare the ends with <= first).
template <class F>
struct GeneratingIterator {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = double;

    size_t index;
    const F* f;

    double operator*() const { return (*f)(index); }
    double operator[](difference_type n) const { return (*f)(index + static_cast<size_t>(n)); }
    GeneratingIterator& operator++() {
        ++index;
        return *this;
    }
    GeneratingIterator operator++(int) {
        GeneratingIterator before = *this;
        ++index;
        return before;
    }
    GeneratingIterator& operator--() {
        --index;
        return *this;
    }
    GeneratingIterator operator--(int) {
        GeneratingIterator before = *this;
        --index;
        return before;
    }
    GeneratingIterator& operator+=(difference_type n) {
        index += static_cast<size_t>(n);
        return *this;
    }
    GeneratingIterator& operator-=(difference_type n) {
        index -= static_cast<size_t>(n);
        return *this;
    }
    GeneratingIterator operator+(difference_type n) const { return GeneratingIterator{index + static_cast<size_t>(n), f}; }
    friend GeneratingIterator operator+(difference_type n, const GeneratingIterator& it) { return it + n; }
    GeneratingIterator operator-(difference_type n) const { return GeneratingIterator{index - static_cast<size_t>(n), f}; }
    difference_type operator-(const GeneratingIterator& other) const {
        return static_cast<difference_type>(index) - static_cast<difference_type>(other.index);
    }
    bool operator==(const GeneratingIterator& other) const { return index == other.index; }
    bool operator!=(const GeneratingIterator& other) const { return index != other.index; }
    bool operator<(const GeneratingIterator& other) const { return index < other.index; }
    bool operator<=(const GeneratingIterator& other) const { return index <= other.index; }
    bool operator>(const GeneratingIterator& other) const { return index > other.index; }
    bool operator>=(const GeneratingIterator& other) const { return index >= other.index; }
};

// Appends the row f(0), ..., f(n-1), computed in that order. It is built in
// its place in `rows`: a row built apart and moved in took 3 % longer at
// n = 64, where the row's allocation is most of the cost.
template <class F>
void appendGeneratedRow(std::vector<std::vector<double>>& rows, size_t n, const F& f) {
    rows.emplace_back(GeneratingIterator<F>{0, &f}, GeneratingIterator<F>{n, &f});
}

TAVREL_DETAIL_END

TAVREL_UNFUSED_END

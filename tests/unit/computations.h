// The two computations a unit table can run: the shipped library, and the
// dense reference of the tests (reference/dense.h). Tables run the shipped
// one always and the reference where that is cheap.
#ifndef RIBOMORPH_TESTS_COMPUTATIONS_H
#define RIBOMORPH_TESTS_COMPUTATIONS_H

#include <vector>

enum class Computation { shipped, reference };

inline const std::vector<Computation>& bothComputations() {
    static const std::vector<Computation> both = {Computation::shipped, Computation::reference};
    return both;
}

inline const char* computationName(Computation c) {
    return c == Computation::shipped ? "shipped" : "reference";
}

#endif

// CompensationScorer: the nucleotide alphabet and the letter pairs that may
// form a base pair; this tool asks it only whether two residues may pair.
#ifndef RIBOMORPH_COMPENSATIONSCORER_H
#define RIBOMORPH_COMPENSATIONSCORER_H

#include <string>

#include "../tools2/Vec.h"

class CompensationScorer {
public:
    // Alphabet "ACGU", equal base frequencies, the pairs GC CG AU UA GU UG.
    CompensationScorer();
    virtual ~CompensationScorer() = default;

    // True when the two residues form one of the allowed pairs, in either
    // order; exact letters, a gap ('-') never pairs.
    virtual bool isAllowedPair(char first, char second) const;

    virtual int getAlgorithm() const { return algorithm; }
    virtual const Vec<double>& getBaseFrequencies() const { return baseFrequencies; }
    virtual const Vec<std::string>& getAllowedPairs() const { return allowedPairs; }
    virtual const std::string& getAlphabet() const { return alphabet; }
    virtual const Vec<Vec<int>>& getSubMatrix() const { return subMatrix; }
    virtual void setAlgorithm(int value) { algorithm = value; }
    virtual void setAlphabet(const std::string& value) { alphabet = value; }
    virtual void setBaseFrequencies(const Vec<double>& value) { baseFrequencies = value; }
    virtual void setAllowedPairs(const Vec<std::string>& value) { allowedPairs = value; }
    virtual void setCompatibilityExponent(double value) { compatibilityExponent = value; }
    virtual void setSubMatrix(const Vec<Vec<int>>& value) { subMatrix = value; }

private:
    int algorithm;
    std::string alphabet;
    Vec<double> baseFrequencies;
    Vec<std::string> allowedPairs;
    Vec<Vec<int>> subMatrix;
    double compatibilityExponent;
};

#endif

// Stem: one helix, the pairs (start + k, stop - k) for k = 0 .. length - 1,
// with its energy and the letters of both strands; its one-line text form
// and its two orderings.
#ifndef RIBOMORPH_STEM_H
#define RIBOMORPH_STEM_H

#include <ostream>
#include <string>

class Stem {
public:
    Stem() = default;
    Stem(int start, int stop, int length, double energy = 0.0)
        : start_(start), stop_(stop), length_(length), energy_(energy) {}
    Stem(const Stem& other) { copy(other); }
    Stem& operator=(const Stem& other) {
        if (this != &other) {
            copy(other);
        }
        return *this;
    }
    // Moving takes the strings along: lists of stems grow and sort without
    // copying them.
    Stem(Stem&& other) noexcept = default;
    Stem& operator=(Stem&& other) noexcept = default;
    virtual ~Stem() = default;

    void copy(const Stem& other);

    virtual bool isValid() const { return length_ > 0; }
    virtual unsigned int size() const { return static_cast<unsigned int>(length_); }
    virtual int getStart() const { return start_; }
    virtual int getStop() const { return stop_; }
    virtual int getLength() const { return length_; }
    virtual double getEnergy() const { return energy_; }
    virtual const std::string& getSequence1() const { return sequence1_; }
    virtual const std::string& getSequence2() const { return sequence2_; }
    virtual bool contains(int i, int j) const;
    virtual bool isOverlapping(const Stem& other) const;
    virtual bool isSimilar(const Stem& other, int slack) const;
    virtual int orderInt() const;
    virtual void clear();
    virtual void setStart(int start) { start_ = start; }
    virtual void setStop(int stop) { stop_ = stop; }
    virtual void setLength(int length) { length_ = length; }
    virtual void setEnergy(double energy) { energy_ = energy; }
    virtual void setSequence1(const std::string& s) { sequence1_ = s; }
    virtual void setSequence2(const std::string& s) { sequence2_ = s; }

private:
    int start_ = 0;
    int stop_ = 0;
    int length_ = 0;
    double energy_ = 0.0;
    std::string sequence1_;
    std::string sequence2_;
};

// "start+1 stop+1 length energy seq1 seq2 " ('-' for an empty sequence).
std::ostream& operator<<(std::ostream& os, const Stem& stem);

// By start, then stop, then length.
bool operator<(const Stem& a, const Stem& b);

// By length only.
struct StemLengthComparator {
    bool operator()(const Stem& a, const Stem& b) const { return a.getLength() < b.getLength(); }
};

#endif

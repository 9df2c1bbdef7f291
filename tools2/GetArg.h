// Option reader: each call scans a whole argument vector for one option name;
// command files are read into an argument vector of the same shape.
#ifndef RIBOMORPH_GETARG_H
#define RIBOMORPH_GETARG_H

#include <istream>
#include <string>
#include <vector>

// Classifies one word. An option word replaces the current option name and
// gives true; the word's value (possibly empty) is returned through value.
// A long option may carry its value after '=' (--if=4).
bool searchValueOfOption(std::string& option, std::string& value, const char* word);

// The scan. Names are given without the dash that the user types in front of
// them ("-if" for --if, "i" for -i).
void getArg(const char* name, std::string& value, int argc, char** argv,
            std::string defaultValue, bool presenceMode = false);
void getArg(const char* name, int& value, int argc, char** argv, int defaultValue);
void getArg(const char* name, unsigned int& value, int argc, char** argv, unsigned int defaultValue);
void getArg(const char* name, double& value, int argc, char** argv, double defaultValue);
void getArg(const char* name, bool& value, int argc, char** argv);

// True when one of the words is exactly "-" followed by the name.
bool isPresent(const std::string& name, int argc, char** argv);

// An argument vector that owns its words: argv() has count() entries and is a
// null pointer when there are none.
class ArgumentVector {
public:
    ArgumentVector() = default;
    explicit ArgumentVector(std::vector<std::string> words);
    ArgumentVector(const ArgumentVector& other);
    ArgumentVector& operator=(const ArgumentVector& other);

    int count() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.empty() ? nullptr : pointers_.data(); }
    const std::vector<std::string>& words() const { return words_; }

private:
    void point();
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Reads a command file: the words of every line, up to a word that starts
// with '#'. The program name, when not empty, is the first word.
ArgumentVector streamToCommands(std::istream& is, int& count, const std::string& programName);

#endif

// Text and number utilities: strict conversions, word splitting, index lists,
// line reading and text clean-up.
#include "StringTools.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "debug.h"

namespace {

bool isWide(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads one double with the stream's formatted extraction; false when none.
bool readDouble(const std::string& text, double& value) {
    std::istringstream is(text);
    is >> value;
    return !is.fail();
}

[[noreturn]] void conversionFailure(const std::string& text, const char* what, const char* reason) {
    std::cerr << "\"" << text << "\"" << what << std::endl;
    ERROR(reason);
}

}  // namespace

int stoi(const std::string& text) {
    double d = 0.0;
    if (!readDouble(text, d)) {
        conversionFailure(text, " is no integer!!", "Integer expected");
    }
    // Values outside the int range cannot be truncated to an int.
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::trunc(d)) {
        conversionFailure(text, " is no integer!!", "Wrong format");
    }
    return static_cast<int>(d);
}

unsigned int stoui(const std::string& text) {
    double d = 0.0;
    if (!readDouble(text, d)) {
        conversionFailure(text, " is no unsigned integer!!", "Integer expected");
    }
    if (!(d >= 0.0 && d <= 4294967295.0) || d != std::trunc(d)) {
        conversionFailure(text, " is no unsigned integer!!", "Wrong format");
    }
    return static_cast<unsigned int>(d);
}

double stod(const std::string& text) {
    double d = 0.0;
    if (!readDouble(text, d)) {
        conversionFailure(text, " is no double!!", "Wrong format");
    }
    return d;
}

std::string itos(const int& value) {
    return std::to_string(value);
}

std::vector<std::string> getTokens(const std::string& text) {
    std::vector<std::string> result;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        while (i < n && isWide(text[i])) {
            ++i;
        }
        std::size_t start = i;
        while (i < n && !isWide(text[i])) {
            ++i;
        }
        if (i > start) {
            result.emplace_back(text, start, i - start);
        }
    }
    return result;
}

std::vector<std::string> getTokens(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> result;
    if (text.empty()) {
        return result;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (delimiters.find(text[i]) != std::string::npos) {
            result.emplace_back(text, start, i - start);
            start = i + 1;
        }
    }
    if (start < text.size()) {
        result.emplace_back(text, start, std::string::npos);
    }
    return result;
}

std::vector<unsigned int> parseStringToSubVector(const std::string& text) {
    std::vector<unsigned int> result;
    if (text.empty()) {
        return result;
    }
    if (text[0] == '-') {
        unsigned int n = ::stoui(text.substr(1));
        for (std::uint64_t k = 1; k <= n; ++k) {
            result.push_back(static_cast<unsigned int>(k));
        }
        return result;
    }
    if (text.find('-') != std::string::npos) {
        std::vector<std::string> words = getTokens(text, "-");
        if (words.size() != 2) {
            ERROR("minimum and maximum value expected in range specifier!");
        }
        unsigned int lo = ::stoui(words[0]);
        unsigned int hi = ::stoui(words[1]);
        for (std::uint64_t k = lo; k <= hi; ++k) {
            result.push_back(static_cast<unsigned int>(k));
        }
        return result;
    }
    result.push_back(::stoui(text));
    return result;
}

std::vector<unsigned int> parseStringToVector(const std::string& text) {
    std::vector<unsigned int> result;
    for (const std::string& word : getTokens(text, ",")) {
        std::vector<unsigned int> part = parseStringToSubVector(word);
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

std::string getLine(std::istream& is) {
    std::string line;
    std::getline(is, line);
    // A line ended by the end of the stream rather than by a newline leaves
    // the stream failed, as reading it one character at a time would.
    if (is.eof()) {
        is.setstate(std::ios::failbit);
    }
    return line;
}

std::string removeFromString(const std::string& text, char c) {
    std::string result;
    result.reserve(text.size());
    for (char x : text) {
        if (x != c) {
            result.push_back(x);
        }
    }
    return result;
}

std::string removeFromString(const std::string& text, const std::string& characters) {
    std::string result = text;
    for (char c : characters) {
        result = removeFromString(result, c);
    }
    return result;
}

std::string removeWhiteSpaceFromString(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char x : text) {
        if (x != ' ' && x != '\t' && x != '\n' && x != '\r') {
            result.push_back(x);
        }
    }
    return result;
}

std::string trimWhiteSpaceFromString(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::size_t first = 0;
    while (first < text.size() && isWide(text[first])) {
        ++first;
    }
    if (first == text.size()) {
        return std::string();
    }
    std::size_t last = text.size() - 1;
    while (isWide(text[last])) {
        --last;
    }
    return text.substr(first, last - first + 1);
}

void upperCase(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

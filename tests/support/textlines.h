// Test support: the lines and the words of a program's output.
#ifndef RIBOMORPH_TEST_TEXTLINES_H
#define RIBOMORPH_TEST_TEXTLINES_H

#include <sstream>
#include <string>
#include <vector>

namespace textlines {

// The lines of the text without their line ends; a last line without one
// counts too.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The words of a line, split at white space.
inline std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

}  // namespace textlines

#endif

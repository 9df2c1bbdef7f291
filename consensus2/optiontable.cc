// The option table of ribomorph and the check for option words it does not
// know.
#include "optiontable.h"

#include <string_view>

namespace {

struct KnownOption {
    std::string_view word;  // as the user types it
    bool takesValue;
};

// Every option the run reads, plus --diag-zero, which the usage text has
// always named: it is accepted with its value and has no effect.
constexpr KnownOption kOptions[] = {
    {"--all", false},
    {"--collapse", true},
    {"--commands", true},
    {"--compare", true},
    {"--compare-if", true},
    {"--consensus", true},
    {"--diag-zero", true},
    {"--expand", true},
    {"--flip", false},
    {"--gap-frac-alpha", true},
    {"--help", false},
    {"--highlight", true},
    {"--if", true},
    {"--join-strands", false},
    {"--length", true},
    {"--letters", false},
    {"--list-formats", false},
    {"--log", true},
    {"--matrix", true},
    {"--nested", false},
    {"--notation", true},
    {"--of", true},
    {"--offset", true},
    {"--root", true},
    {"--rotate", true},
    {"--slip", true},
    {"--stem-length", true},
    {"--stem-min", true},
    {"--subset", true},
    {"--value-range", true},
    {"--value-style", true},
    {"--values", true},
    {"--verbose", true},
    {"--version", false},
    {"--wc", true},
    {"-a", true},
    {"-h", false},
    {"-i", true},
    {"-l", true},
    {"-V", false},
};

const KnownOption* findOption(std::string_view word) {
    for (const KnownOption& option : kOptions) {
        if (option.word == word) {
            return &option;
        }
    }
    return nullptr;
}

// Whether the option reader takes the word as an option word: a dash, then
// anything but a digit (a lone dash and a negative number are values).
bool isOptionWord(std::string_view word) {
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

bool isKnownOptionWord(std::string_view word) {
    if (word[1] == '-') {
        const std::size_t equals = word.find('=');
        const KnownOption* option = findOption(word.substr(0, equals));
        return option != nullptr && (equals == std::string_view::npos || option->takesValue);
    }
    // A one-letter option: its value may follow in the same word.
    const KnownOption* option = findOption(word.substr(0, 2));
    return option != nullptr && (word.size() == 2 || option->takesValue);
}

}  // namespace

std::string findUnknownOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (isOptionWord(word) && !isKnownOptionWord(word)) {
            return std::string(word);
        }
    }
    return "";
}

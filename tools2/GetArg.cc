// Option reader and command files.
#include "GetArg.h"

#include <cstring>
#include <string_view>

#include "StringTools.h"
#include "debug.h"

namespace {

// The option name and value of one word, as views into it: what
// searchValueOfOption gives, without a copy. An option word replaces the
// current name and gives true.
bool classifyWord(std::string_view& option, std::string_view& value, const char* word) {
    // The end of the word is tested before its second character is looked at as a digit. Thus "-5"
    // is a value, while "-i5" goes on to the option branches below.
    if (word[0] != '-' || word[1] == '\0' || (word[1] >= '0' && word[1] <= '9')) {
        // A value word; a lone dash and a negative number count as values too.
        value = word;
        // The option name stays as it was, so a value word belongs to the option named last: in
        // "-i 3 4" both numbers count for "i".
        return false;
    }
    if (word[1] == '-') {
        // --name=value is the option --name with that value.
        const std::string_view rest(word + 1);
        // The first '=' splits the word, and the second dash stays in the name: "--if=4" gives the
        // name "-if" and the value "4", and "--a=b=c" gives the value "b=c".
        const std::size_t equals = rest.find('=');
        if (equals != std::string_view::npos) {
            option = rest.substr(0, equals);
            value = rest.substr(equals + 1);
            return true;
        }
        option = rest;
        value = std::string_view();
        return true;
    }
    // A short option has a one-letter name, and the rest of the word is its value: "-i5" gives "i"
    // and "5", "-i" an empty value.
    option = std::string_view(word + 1, 1);
    value = word + 2;
    return true;
}

}  // namespace

bool searchValueOfOption(std::string& option, std::string& value, const char* word) {
    std::string_view optionView = option;
    std::string_view valueView;
    const bool optionWord = classifyWord(optionView, valueView, word);
    // For a value word the view still points into option itself, so a temporary string is built
    // before option is overwritten.
    option = std::string(optionView);
    value = std::string(valueView);
    return optionWord;
}

// Scans all the words and counts how often the option and its values occur, then judges the
// counts. Text that value holds on entry matters: outside presence mode it stays when the option
// is absent and keeps the default out, so the numeric overloads pass an empty string.
void getArg(const char* name, std::string& value, int argc, char** argv,
            std::string defaultValue, bool presenceMode) {
    int optionCount = 0;
    int valueCount = 0;
    const std::string_view wanted(name);
    std::string_view current;
    std::string_view wordValue;
    for (int i = 1; i < argc; ++i) {
        bool optionWord = classifyWord(current, wordValue, argv[i]);
        if (optionWord && current == wanted) {
            ++optionCount;
        }
        // A value is counted whether it came inside the option word or after it: "--if 4" and
        // "--if=4" both give one option and one value, "--if=4 5" gives two values and is refused
        // below.
        if (!wordValue.empty() && current == wanted) {
            ++valueCount;
            value = wordValue;
        }
    }
    // fixed texts, these three messages and their second lines: scripts match
    // them; the command-line cases pin them
    if (optionCount > 1) {
        failWith(ribomorph::ErrorKind::option,
                 "You have given too often the option \"" + std::string(name) + "\"\nToo many options");
    }
    if (valueCount > 1) {
        failWith(ribomorph::ErrorKind::option,
                 "You have given too many input of the option \"" + std::string(name) + "\"\nToo many options");
    }
    if (!presenceMode) {
        if (optionCount == 1 && valueCount == 0) {
            failWith(ribomorph::ErrorKind::option, "You have chosen the option \"" + std::string(name) +
                                                       "\" but havn't specified the value!\nMissing value");
        }
        if (value.empty()) {
            value = defaultValue;
        }
    } else {
        // In presence mode an option without a value is no error: the default text is stored as a
        // marker that the option was there, and an absent option leaves the text empty.
        if (optionCount == 1 && valueCount == 0 && value.empty()) {
            value = defaultValue;
        } else if (optionCount == 0 && valueCount == 0) {
            value.clear();
        }
    }
}

void getArg(const char* name, int& value, int argc, char** argv, int defaultValue) {
    // The caller's default is set first and stays unless the scan finds text; the empty default
    // passed on makes "absent" show as an empty string.
    value = defaultValue;
    std::string text;
    getArg(name, text, argc, argv, "", false);
    if (!text.empty()) {
        value = ::stoi(text);
    }
}

void getArg(const char* name, unsigned int& value, int argc, char** argv, unsigned int defaultValue) {
    value = defaultValue;
    std::string text;
    getArg(name, text, argc, argv, "", false);
    if (!text.empty()) {
        // A word such as "-5" reaches this conversion as a value, and stoui refuses it there as
        // negative.
        value = ::stoui(text);
    }
}

void getArg(const char* name, double& value, int argc, char** argv, double defaultValue) {
    value = defaultValue;
    std::string text;
    getArg(name, text, argc, argv, "", false);
    if (!text.empty()) {
        value = ::stod(text);
    }
}

void getArg(const char* name, bool& value, int argc, char** argv) {
    std::string text;
    getArg(name, text, argc, argv, "OptionPresent", true);
    value = (text == "OptionPresent");
}

bool isPresent(const std::string& name, int argc, char** argv) {
    // With an empty name the wanted word would be "-" and match a lone dash, which counts as a
    // value elsewhere.
    if (name.empty()) {
        ERROR("Empty string for option given.");
    }
    const std::string wanted = "-" + name;
    for (int i = 1; i < argc; ++i) {
        // The whole word must match, so "--if=4" does not make "-if" present.
        if (wanted == argv[i]) {
            return true;
        }
    }
    return false;
}

ArgumentVector::ArgumentVector(std::vector<std::string> words) : words_(std::move(words)) {
    point();
}

// The pointers must lead into this object's own words; copied ones would lead into those of the
// other object and dangle once it is gone.
ArgumentVector::ArgumentVector(const ArgumentVector& other) : words_(other.words_) {
    point();
}

ArgumentVector& ArgumentVector::operator=(const ArgumentVector& other) {
    if (this != &other) {
        words_ = other.words_;
        point();
    }
    return *this;
}

// Must run after every change of words_, since a string may move its characters when it is copied
// or assigned. No null entry follows the last pointer, so users have to go by count().
void ArgumentVector::point() {
    pointers_.clear();
    for (std::string& w : words_) {
        pointers_.push_back(w.data());
    }
}

ArgumentVector streamToCommands(std::istream& is, int& count, const std::string& programName) {
    std::vector<std::string> words;
    if (!programName.empty()) {
        words.push_back(programName);
    }
    // A last line without a line end sets the fail state but still returns its text, so its words
    // are taken before the loop ends.
    while (!is.fail()) {
        std::string line = getLine(is);
        for (const std::string& w : getTokens(line)) {
            // Only a '#' at the start of a word begins a comment, so "a#b" is kept. Tokens are
            // never empty, which makes w[0] valid.
            if (w[0] == '#') {
                break;
            }
            words.push_back(w);
        }
    }
    // Taken before the words are moved away in the next statement.
    count = static_cast<int>(words.size());
    return ArgumentVector(std::move(words));
}

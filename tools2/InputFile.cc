// Opening files for reading, with the byte-order mark skipped.
#include "InputFile.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <system_error>

void skipByteOrderMark(std::istream& is) {
    static const unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};
    for (int k = 0; k < 3; ++k) {
        if (is.peek() != kMark[k]) {
            // Only the start of the mark: put back what was taken.
            for (int back = 0; back < k; ++back) {
                is.unget();
            }
            is.clear(is.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
            return;
        }
        is.get();
    }
}

bool openForReading(std::ifstream& file, const std::string& name) {
    std::error_code ec;
    if (name.empty() || std::filesystem::is_directory(name, ec)) {
        return false;
    }
    file.open(name);
    if (!file.is_open()) {
        return false;
    }
    skipByteOrderMark(file);
    return true;
}

bool readWholeInput(const std::string& name, std::string& text) {
    std::ostringstream whole;
    if (name == "-") {
        whole << std::cin.rdbuf();
        text = whole.str();
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            text.erase(0, 3);
        }
        return true;
    }
    std::ifstream file;
    if (!openForReading(file, name)) {
        return false;
    }
    whole << file.rdbuf();
    text = whole.str();
    return true;
}

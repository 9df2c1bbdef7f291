// Opening files for reading, with the byte-order mark skipped.
#include "InputFile.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <system_error>

#include "StringTools.h"
#include "debug.h"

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

namespace {

// The rest of the stream, in pieces, with the bound on the length of a line
// checked as it grows: an input without line ends cannot take all the memory.
void readBounded(std::istream& is, std::string& text) {
    text.clear();
    char piece[1 << 16];
    std::size_t lineLength = 0;
    while (is) {
        is.read(piece, sizeof(piece));
        const std::size_t got = static_cast<std::size_t>(is.gcount());
        for (std::size_t k = 0; k < got; ++k) {
            lineLength = piece[k] == '\n' ? 0 : lineLength + 1;
            if (lineLength > MAX_LINE_LENGTH) {
                ERROR("Input line longer than 32 MiB!");
            }
        }
        text.append(piece, got);
    }
}

}  // namespace

bool readWholeInput(const std::string& name, std::string& text) {
    if (name == "-") {
        readBounded(std::cin, text);
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            text.erase(0, 3);
        }
        return true;
    }
    std::ifstream file;
    if (!openForReading(file, name)) {
        return false;
    }
    readBounded(file, text);
    return true;
}

// Region lists: the reader, the writer and the content test.
#include "regionlist.h"

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"

namespace {

// Start and stop of a region line: made non-negative, then 0-based. A 0
// (a list counted from 0) is refused with the line and region.
int regionPosition(const std::string& word, std::size_t line, const std::string& id) {
    long long v = ::stoi(word);
    if (v < 0) {
        v = -v;
    }
    if (v == 0) {
        ERROR("Region list line " + std::to_string(line) + ": position 0 in region " + quotedInput(id) +
              "; region lists count positions from 1.");
    }
    return static_cast<int>(v - 1);
}

}  // namespace

Vec<Stem> readStems(std::istream& is) {
    Vec<Stem> stems;
    int previousId = -999;
    std::size_t line = 0;
    while (is.good()) {
        ++line;
        Vec<std::string> words(getTokens(getLine(is)));
        if (words.empty()) {
            break;
        }
        if (words.size() < 5 || words[0][0] == '#') {
            continue;
        }
        Stem stem;
        int id = 0;
        if (words[1][0] == ')') {
            id = ::stoi(words[0]);
            stem.setStart(regionPosition(words[2], line, words[0]));
            stem.setStop(regionPosition(words[3], line, words[0]));
            stem.setLength(stouiToInt(words[4]));
            stem.setEnergy(words.size() >= 6 ? ::stod(words[5]) : 0.0);
        } else {
            // The id carries one trailing character, normally ')'.
            const std::string idWord = words[0].substr(0, words[0].size() - 1);
            id = ::stoi(idWord);
            stem.setStart(regionPosition(words[1], line, idWord));
            stem.setStop(regionPosition(words[2], line, idWord));
            stem.setLength(stouiToInt(words[3]));
            stem.setEnergy(::stod(words[4]));
        }
        if (id <= previousId) {
            break;
        }
        stems.push_back(stem);
        previousId = id;
    }
    return stems;
}

std::ostream& writeStem(std::ostream& os, const Stem& stem, int index, int offset) {
    // The letters, taken from the sequence as it was read, as every output
    // writes them.
    std::string letters1 = stem.getSequence1();
    std::string letters2 = stem.getSequence2();
    replaceUnprintableLetters(letters1);
    replaceUnprintableLetters(letters2);
    os << " " << index << " )\t" << static_cast<long long>(stem.getStart()) + offset + 1 << "\t"
       << static_cast<long long>(stem.getStop()) + offset + 1 << "\t" << stem.getLength() << "\t"
       << stem.getEnergy() << "\t" << letters1 << "\t" << letters2;
    return os;
}

void writeStems(std::ostream& os, const Vec<Stem>& stems, int offset) {
    // A written position must read back as itself: the reader takes 1 to
    // the largest int (0 and below would be read as other positions).
    constexpr long long kLargest = 2147483647LL;
    // All stems are checked in a loop of their own, so that a bad position in a late stem does not
    // leave a partial list behind.
    for (std::size_t i = 0; i < stems.size(); ++i) {
        for (const long long position : {static_cast<long long>(stems[i].getStart()) + offset + 1,
                                         static_cast<long long>(stems[i].getStop()) + offset + 1}) {
            if (position < 1 || position > kLargest) {
                ERROR("--offset " + std::to_string(offset) + " moves region " + std::to_string(i + 1) +
                      " to position " + std::to_string(position) +
                      "; a region list holds positions 1 to 2147483647.");
            }
        }
    }
    for (std::size_t i = 0; i < stems.size(); ++i) {
        writeStem(os, stems[i], static_cast<int>(i + 1), offset);
        os << '\n';
    }
    os.flush();
}

// The length and energy words are not examined; only their presence is required, through the count
// of five.
bool isRegionListLine(const std::vector<std::string_view>& w) {
    if (w.size() < 5) {
        return false;
    }
    if (w[1] == ")") {
        return isInteger(w[0]) && isInteger(w[2]) && isInteger(w[3]);
    }
    // At least two characters are needed, so that something is left to test as a number once the
    // bracket is cut off.
    return w[0].size() >= 2 && w[0].back() == ')' && isInteger(w[0].substr(0, w[0].size() - 1)) &&
           isInteger(w[1]) && isInteger(w[2]);
}

bool looksLikeRegionList(const FirstLines& lines) {
    return isRegionListLine(lines.dataWords);
}

// Strands: the strand marks taken out of lines and tables, the strands'
// names, and the marks put back for the writers.
#include "strands.h"

#include <algorithm>
#include <cctype>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"

namespace {

// "75" or "75, 150": 0-based starts as 1-based positions.
std::string positionsText(const std::vector<unsigned int>& starts) {
    std::string text;
    for (const unsigned int start : starts) {
        // Adding 1ULL widens the sum, so the largest start cannot wrap to 0.
        text += (text.empty() ? "" : ", ") + std::to_string(start + 1ULL);
    }
    return text;
}

// A structure character that marks no pair in any notation.
bool isUnpairedCharacter(char c) {
    // Letters count as pairing characters here, just as brackets do, so only characters such as
    // '.' or '-' pass. The cast keeps isalpha defined for negative char values.
    return std::string_view("()[]{}<>").find(c) == std::string_view::npos &&
           std::isalpha(static_cast<unsigned char>(c)) == 0;
}

// The 0-based characters of the marks in a line whose strands start at
// starts once the marks are out.
std::vector<std::size_t> markCharacters(const std::vector<unsigned int>& starts) {
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // Each earlier mark shifts the later ones by one: starts {3, 5} belong to marks at
        // characters 3 and 6, as in "ACG&UU+A".
        at.push_back(starts[k] + k);
    }
    return at;
}

}  // namespace

bool isStrandMark(char c) {
    return c == '&' || c == '+';
}

// Compacts the text in place and returns where each strand after the first begins in the text
// without marks: "ACG&UU+A" becomes "ACGUUA" with starts {3, 5}.
std::vector<unsigned int> takeStrandMarks(std::string& text, std::string_view what) {
    std::vector<unsigned int> starts;
    if (std::none_of(text.begin(), text.end(), isStrandMark)) {
        return starts;
    }
    std::size_t kept = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (!isStrandMark(text[k])) {
            text[kept++] = text[k];
            continue;
        }
        // Refusing empty strands is what makes the starts strictly ascending, above 0 and below
        // the final length.
        const bool empty = kept == 0 || k + 1 == text.size() || isStrandMark(text[k + 1]);
        if (empty) {
            ERROR(std::string(what) + " has an empty strand: the strand mark \"" + text[k] + "\" at character " +
                  std::to_string(k + 1) + " stands at its start, at its end or beside another mark.");
        }
        starts.push_back(static_cast<unsigned int>(kept));
    }
    text.resize(kept);
    return starts;
}

std::vector<unsigned int> takeRecordStrandMarks(std::string& sequence, std::string& structure) {
    // Taken before the marks go, since the test further down compares the structure with the
    // sequence as it was written.
    const std::size_t sequenceLength = sequence.size();
    const std::vector<unsigned int> inSequence = takeStrandMarks(sequence, "The sequence");
    const std::vector<unsigned int> inStructure = takeStrandMarks(structure, "The structure");
    // Covers equal marks, no marks at all, and marks in the structure alone.
    if (inSequence == inStructure || inSequence.empty()) {
        return inStructure;
    }
    if (!inStructure.empty()) {
        ERROR("The sequence and the structure mark different strands: the strands after the first begin at "
              "position " + positionsText(inSequence) + " of the sequence and " + positionsText(inStructure) +
              " of the structure.");
    }
    // For "AC&GU" with "(...)" both have 5 characters, so the '.' at index 2 is dropped, leaving
    // "(..)" and the start 2. A structure of another length is left as it is.
    if (structure.size() == sequenceLength) {
        // The structure holds a character where the sequence has a mark.
        const std::vector<std::size_t> marks = markCharacters(inSequence);
        for (const std::size_t at : marks) {
            if (!isUnpairedCharacter(structure[at])) {
                ERROR("The sequence marks a strand break at character " + std::to_string(at + 1) +
                      ", where the structure pairs a base (\"" + structure[at] + "\").");
            }
        }
        // Erasing from the back keeps the indices of the marks still to come valid.
        for (auto at = marks.rbegin(); at != marks.rend(); ++at) {
            structure.erase(*at, 1);
        }
    }
    return inSequence;
}

// Works in two passes, because a partner can lie further down the table: the first gives each base
// its new index, the second renumbers the partners. Rows A C & G U with partners {4, -1, -1, -1,
// 0} and the third flagged as no base become ACGU with {3, -1, -1, 0} and the start 2. The
// sequence and flags need an entry for every partner row.
Strands strandsOfTable(std::vector<int>& partners, std::string& sequence, const std::vector<unsigned char>& flags,
                       std::string_view format) {
    const std::size_t n = partners.size();
    Strands strands;
    std::vector<long long> newIndex(n, -1);
    std::size_t kept = 0;
    bool afterNoBase = false;
    const auto noBase = [&](std::size_t i, const std::string& why) {
        ERROR(std::string(format) + " position " + std::to_string(i + 1) + " (\"" + quotedInput(sequence.substr(i, 1)) +
              "\") marks a strand break and is no base, but " + why + ".");
    };
    for (std::size_t i = 0; i < n; ++i) {
        if ((flags[i] & kNoBaseRow) != 0) {
            if (partners[i] >= 0) {
                noBase(i, "it is paired with position " + std::to_string(partners[i] + 1LL));
            }
            if (kept == 0) {
                noBase(i, "it stands at the start of the table, where no strand has begun");
            }
            afterNoBase = true;
            continue;
        }
        // Starts list only the strands after the first, hence kept > 0. A run of no-base rows
        // followed by a flagged chain start gives one break, not several.
        if ((afterNoBase || (flags[i] & kChainStartRow) != 0) && kept > 0 &&
            (strands.starts.empty() || strands.starts.back() != kept)) {
            strands.starts.push_back(static_cast<unsigned int>(kept));
        }
        afterNoBase = false;
        newIndex[i] = static_cast<long long>(kept++);
    }
    // Still set after the loop only if the last row was no base, so n is at least 1 here.
    if (afterNoBase) {
        std::size_t last = n - 1;
        noBase(last, "it stands at the end of the table, after the last strand");
    }
    const long long removed = static_cast<long long>(n - kept);
    std::string bases;
    bases.reserve(kept);
    std::vector<int> renumbered;
    renumbered.reserve(kept);
    for (std::size_t i = 0; i < n; ++i) {
        if (newIndex[i] < 0) {
            continue;
        }
        const int p = partners[i];
        // A removed row has no new index, so a base that names one as its partner cannot be
        // renumbered.
        if (p >= 0 && static_cast<std::size_t>(p) < n && newIndex[static_cast<std::size_t>(p)] < 0) {
            noBase(static_cast<std::size_t>(p), "position " + std::to_string(i + 1) + " names it as its partner");
        }
        // A partner beyond the table stays beyond it, for the reader's own test.
        const long long q = p < 0 ? -1
                            : static_cast<std::size_t>(p) < n ? newIndex[static_cast<std::size_t>(p)]
                                                              : p - removed;
        renumbered.push_back(static_cast<int>(q));
        bases += sequence[i];
    }
    partners.assign(renumbered.begin(), renumbered.end());
    sequence = std::move(bases);
    return strands;
}

// Splits at '&' only, and takes the names all or none: a wrong number of parts, or an empty part
// as in "a&", clears any names set before.
void nameStrands(Strands& strands, std::string_view name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t mark = name.find('&', start);
        parts.emplace_back(name.substr(start, mark == std::string_view::npos ? std::string_view::npos : mark - start));
        if (mark == std::string_view::npos) {
            break;
        }
        start = mark + 1;
    }
    const bool named = parts.size() == strands.count() && strands.several() &&
                       std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); });
    strands.names = named ? std::move(parts) : std::vector<std::string>();
}

std::size_t strandOf(const Strands& strands, std::size_t position) {
    // Counts the starts at or before the position, which needs them in ascending order: with
    // starts {3, 5}, position 2 is in strand 0, position 3 in strand 1 and position 5 in strand 2.
    return static_cast<std::size_t>(
        std::upper_bound(strands.starts.begin(), strands.starts.end(), position) - strands.starts.begin());
}

std::string strandLayoutText(const Strands& strands, std::size_t length) {
    std::string text = std::to_string(strands.count()) + (strands.several() ? " strands " : " strand ");
    if (strands.names.size() == strands.count()) {
        std::string names;
        for (const std::string& name : strands.names) {
            names += (names.empty() ? "" : ", ") + name;
        }
        text += "(" + quotedInput(names) + ") ";
    }
    text += "of ";
    std::size_t from = 0;
    for (std::size_t k = 0; k < strands.count(); ++k) {
        const std::size_t to = k < strands.starts.size() ? strands.starts[k] : length;
        const char* separator = k == 0 ? "" : (k + 1 == strands.count() ? " and " : ", ");
        // The lengths are unsigned, so a start beyond the length would wrap; it is shown as 0
        // instead, which lets strands that do not fit be described too.
        text += separator + std::to_string(to > from ? to - from : 0);
        from = to;
    }
    return text + " positions";
}

void requireStrandsFit(const Strands& strands, std::size_t length) {
    unsigned int previous = 0;
    for (const unsigned int start : strands.starts) {
        // With previous at 0 to begin with, this also refuses a start of 0. A start equal to the
        // length would leave the last strand empty.
        if (start <= previous || start >= length) {
            ERROR("The strands of the structure (the strands after the first begin at position " +
                  positionsText(strands.starts) + ") do not fit its " + std::to_string(length) + " positions.");
        }
        previous = start;
    }
}

// Puts back what takeStrandMarks took out, though a '+' returns as '&': "ACGUUA" with starts {3,
// 5} gives "ACG&UU&A". The starts must ascend and lie within the text, as requireStrandsFit
// demands; otherwise start - from wraps or substr throws.
std::string withStrandMarks(std::string_view text, const Strands& strands) {
    std::string marked;
    marked.reserve(text.size() + strands.starts.size());
    std::size_t from = 0;
    for (const unsigned int start : strands.starts) {
        marked.append(text.substr(from, start - from));
        marked += '&';
        from = start;
    }
    marked.append(text.substr(from));
    return marked;
}

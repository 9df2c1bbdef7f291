// The shared parts of record splitting and the notice of records left out.
#include "records.h"

#include <algorithm>
#include <string>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"

// Picks titles and names out of header lines, cuts a text into line views, gathers such lines into
// records and words the notes on what was left out. A collector grows one view line by line, so
// its lines must come in order from the same buffer, and finish() must follow the last add() or
// the last record is lost.
std::string titleAfterEnergy(const std::vector<std::string_view>& words) {
    std::size_t first = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::size_t equals = words[k].find('=');
        if (equals != std::string_view::npos) {
            // "ENERGY = -20.3", "ENERGY= -20.3", "ENERGY =-20.3" or "dG=-20.3".
            const bool valueFollows = equals + 1 == words[k].size();
            // In "ENERGY = -20.3 a name" the word at k = 1 ends in '=', so the value is word 2 and
            // the title starts at word 3. In "dG=-20.3 a name" it starts at word 1.
            first = k + (valueFollows ? 2 : 1);
            break;
        }
    }
    std::string title;
    for (std::size_t k = first; k < words.size(); ++k) {
        title += (title.empty() ? "" : " ") + std::string(words[k]);
    }
    return title;
}

std::string firstFastaRecordName(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The last line may lack a line end; clamping to the size then empties the text and ends
        // the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (isBlankLine(line)) {
            continue;
        }
        std::string_view rest = line;
        while (!rest.empty() && isWideCharacter(rest.front())) {
            rest.remove_prefix(1);
        }
        if (rest.empty() || rest.front() != '>') {
            return "";
        }
        return std::string(firstWord(rest.substr(1)));
    }
    return "";
}


std::vector<std::string_view> linesWithEnds(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string_view joinViews(std::string_view first, std::string_view last) {
    // Pointer arithmetic: both views must lie in the same buffer, and whatever stands between them
    // is taken in too.
    return std::string_view(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
}

void RecordCollector::add(std::string_view line, bool starts, const std::string& name) {
    if (starts) {
        // At the first start nothing is stored, so lines gathered before it stay in current_ and
        // open the first record.
        if (seen_) {
            records_.push_back({current_, std::move(name_)});
            current_ = std::string_view();
        }
        seen_ = true;
        name_ = name;
    }
    current_ = current_.data() == nullptr ? line : joinViews(current_, line);
}

void RecordCollector::finish() {
    if (seen_) {
        records_.push_back({current_, std::move(name_)});
    } else if (!records_.empty() && current_.data() != nullptr) {
        // No start was marked, but the caller's list already held records: the lines extend its
        // last one. With an empty list they are dropped.
        records_.back().text = joinViews(records_.back().text, current_);
    }
}

void noteRecordsLeftOut(unsigned int count, ribomorph::Messages& messages) {
    if (count == 1) {
        messages.note("Note: 1 more record in the input was not converted.");
    } else if (count > 1) {
        messages.note("Note: " + std::to_string(count) + " more records in the input were not converted.");
    }
}

void noteStructuresLeftOut(unsigned int count, ribomorph::Messages& messages) {
    if (count > 0) {
        messages.note("Note: the record holds " + std::to_string(count) + " more structure" +
                      (count == 1 ? "" : "s") + " after the first; only the first was converted.");
    }
}

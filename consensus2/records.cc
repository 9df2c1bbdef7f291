// The shared parts of record splitting and the notice of records left out.
#include "records.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"

// Reads an input a window at a time, cuts it into records that are views into the window, and
// hands them out in batches. RecordWindow holds the bytes and knows where the whole lines end;
// RecordBatches runs the splitter over those lines, holds back the last record and lets the window
// read on from it. Reading on moves the bytes or maps them anew, so the views of a batch hold only
// until the next call of next(). The helpers beside them join lines into records that tile the
// text, take names and titles from header lines, and word the notes on what was not converted.
std::string titleAfterEnergy(const std::vector<std::string_view>& words) {
    std::size_t first = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::size_t equals = words[k].find('=');
        if (equals != std::string_view::npos) {
            // "ENERGY = -20.3", "ENERGY= -20.3", "ENERGY =-20.3" or "dG=-20.3".
            const bool valueFollows = equals + 1 == words[k].size();
            // An '=' that ends its word has its value in the next word, so both are skipped:
            // "ENERGY = -20.3 a name" finds it at k = 1 and starts the title at word 3, while
            // "dG=-20.3 a name" finds it at k = 0 and starts at word 1. Without any '=' first
            // stays 0 and every word is kept.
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
        // A last line without a line end has end at the size of the text; the minimum keeps the
        // cut inside the view.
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

namespace {

char* mapWindow(std::size_t bytes) {
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(mapping);
}

}  // namespace

RecordWindow::RecordWindow(std::istream& in, bool skipMark, std::size_t bytes)
    : in_(in), data_(mapWindow(bytes)), capacity_(bytes) {
    fill();
    if (skipMark) {
        // Enough bytes to tell: the mark is three, and a window holds more
        // unless the input is shorter.
        while (!ended_ && end_ < 3) {
            grow();
            fill();
        }
        if (std::string_view(data_, end_).starts_with("\xEF\xBB\xBF")) {
            std::memmove(data_, data_ + 3, end_ - 3);
            end_ -= 3;
            // The count of whole lines shrinks with the bytes. It can still be 0 here, when no
            // line end has been read, and the minimum keeps the unsigned subtraction from
            // wrapping.
            lines_ = ended_ ? end_ : lines_ - std::min<std::size_t>(lines_, 3);
        }
    }
    // A first line longer than the window leaves text() empty; reading on gives the splitter at
    // least one whole line.
    if (lines_ == 0 && !ended_) {
        readOn(0);
    }
}

RecordWindow::~RecordWindow() {
    munmap(data_, capacity_);
}

void RecordWindow::grow() {
    // A shared mapping cannot grow in place: its pages are copied to one
    // twice as large.
    char* larger = mapWindow(2 * capacity_);
    std::memcpy(larger, data_, end_);
    munmap(data_, capacity_);
    data_ = larger;
    capacity_ *= 2;
}
// Reads until the window is full or the input ends, in pieces of at most a
// MiB, and finds where the whole lines end. A line longer than 32 MiB ends
// the run as soon as it is: in a window no larger than that only the line
// running at its end can be, in a larger one (grown for a large record)
// every line read is measured.
void RecordWindow::fill() {
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    const std::string_view read(data_, capacity_);
    // Finds the start of the line left running by the last read. With end_ at 0, end_ - 1 would
    // wrap and the search would cover bytes that are not part of the text.
    const std::size_t before = end_ == 0 ? std::string_view::npos : read.rfind('\n', end_ - 1);
    std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
    std::streambuf* source = in_.rdbuf();
    while (!ended_ && end_ < capacity_) {
        const std::size_t want = std::min(kPiece, capacity_ - end_);
        const std::streamsize got = source == nullptr ? 0 : source->sgetn(data_ + end_, static_cast<std::streamsize>(want));
        if (got <= 0) {
            ended_ = true;
            // The bytes come straight from the stream buffer, which does not touch the state of
            // the stream, so the end is marked on it by hand.
            in_.setstate(std::ios::eofbit);
            break;
        }
        const std::string_view piece = read.substr(end_, static_cast<std::size_t>(got));
        if (capacity_ > MAX_LINE_LENGTH) {
            for (std::size_t at = piece.find('\n'); at != std::string_view::npos; at = piece.find('\n', at + 1)) {
                // The length leaves out the line end. With end_ at 10, lineStart at 4 and a line
                // end at 2 in the piece, the line has 12 - 4 = 8 bytes and the next one starts at
                // 13.
                if (end_ + at - lineStart > MAX_LINE_LENGTH) {
                    ERROR("Input line longer than 32 MiB!");
                }
                lineStart = end_ + at + 1;
            }
        } else if (const std::size_t last = piece.rfind('\n'); last != std::string_view::npos) {
            lineStart = end_ + last + 1;
        }
        end_ += static_cast<std::size_t>(got);
        if (end_ - lineStart > MAX_LINE_LENGTH) {
            ERROR("Input line longer than 32 MiB!");
        }
    }
    // Until the end is seen, the running line is left out, as it may be cut short. An input that
    // exactly fills the window is not known to have ended until a later fill reads nothing.
    lines_ = ended_ ? end_ : lineStart;
}

void RecordWindow::readOn(std::size_t keep) {
    // The bytes of whole lines that stay; keep must not exceed lines_. With lines_ at 100 and keep
    // at 60, reading goes on until lines_ is above 40, so at least one new line has come in, or
    // the input has ended.
    const std::size_t before = lines_ - keep;
    std::memmove(data_, data_ + keep, end_ - keep);
    end_ -= keep;
    lines_ -= keep;
    do {
        if (end_ == capacity_) {
            grow();
        }
        fill();
    } while (!ended_ && lines_ <= before);
}

bool RecordBatches::next() {
    if (started_) {
        // At the end of the input the batch before this one held every remaining record, so
        // nothing was kept back.
        if (window_.atEnd()) {
            records_.clear();
            return false;
        }
        window_.readOn(keep_);
    }
    started_ = true;
    for (;;) {
        records_ = split_(window_.text());
        if (window_.atEnd()) {
            return !records_.empty();
        }
        // The last record, and every record composed from its block, may go
        // on past the window.
        const char* last = records_.empty() ? nullptr : recordStart(records_.back());
        std::size_t kept = records_.size();
        // Steps back over all records that share the start of the last one. With starts at 0, 120,
        // 300 and 300, kept becomes 2 and keep_ 300, so that block is cut again, whole, from the
        // next window.
        while (kept > 0 && recordStart(records_[kept - 1]) == last) {
            --kept;
        }
        if (kept > 0) {
            keep_ = static_cast<std::size_t>(last - window_.text().data());
            records_.resize(kept);
            return true;
        }
        // Everything in the window belongs to one unfinished record or block, so nothing is
        // dropped and the text is split again with more lines.
        window_.readOn(0);
    }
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
    // Spans whatever lies between the two views without copying, so both must point into the same
    // buffer.
    return std::string_view(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
}

void RecordCollector::add(std::string_view line, bool starts, const std::string& name) {
    if (starts) {
        // The first start pushes nothing and leaves current_ alone, which is how lines before it
        // become part of the first record.
        if (seen_) {
            records_.push_back({current_, std::move(name_)});
            current_ = std::string_view();
        }
        seen_ = true;
        name_ = name;
    }
    // A null data pointer, not an empty view, marks that no line has been taken yet. Lines must
    // come in the order of the text, since joining runs from the first to the newest.
    current_ = current_.data() == nullptr ? line : joinViews(current_, line);
}

void RecordCollector::finish() {
    // Pushes the record still open, which no later start will push; a second call would push it
    // again.
    if (seen_) {
        records_.push_back({current_, std::move(name_)});
    } else if (!records_.empty() && current_.data() != nullptr) {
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

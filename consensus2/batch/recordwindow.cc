// The input of --all a window at a time, and its records a batch at a time.
#include "recordwindow.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"

namespace {

char* mapWindow(std::size_t bytes) {
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
            lines_ = ended_ ? end_ : lines_ - std::min<std::size_t>(lines_, 3);
        }
    }
    if (lines_ == 0 && !ended_) {
        readOn(0);
    }
}

RecordWindow::~RecordWindow() {
    munmap(data_, capacity_);
}

void RecordWindow::grow() {
    // The mapping is not grown in place: its pages are copied to one twice
    // as large.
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
    const std::size_t before = end_ == 0 ? std::string_view::npos : read.rfind('\n', end_ - 1);
    std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
    std::streambuf* source = in_.rdbuf();
    while (!ended_ && end_ < capacity_) {
        const std::size_t want = std::min(kPiece, capacity_ - end_);
        const std::streamsize got = source == nullptr ? 0 : source->sgetn(data_ + end_, static_cast<std::streamsize>(want));
        if (got <= 0) {
            ended_ = true;
            in_.setstate(std::ios::eofbit);
            break;
        }
        const std::string_view piece = read.substr(end_, static_cast<std::size_t>(got));
        if (capacity_ > MAX_LINE_LENGTH) {
            for (std::size_t at = piece.find('\n'); at != std::string_view::npos; at = piece.find('\n', at + 1)) {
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
    lines_ = ended_ ? end_ : lineStart;
}

void RecordWindow::readOn(std::size_t keep) {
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
        while (kept > 0 && recordStart(records_[kept - 1]) == last) {
            --kept;
        }
        if (kept > 0) {
            keep_ = static_cast<std::size_t>(last - window_.text().data());
            records_.resize(kept);
            return true;
        }
        window_.readOn(0);
    }
}

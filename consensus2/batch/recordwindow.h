// The input of --all, read a window at a time instead of held, and cut into
// records a batch at a time by the format's splitter.
#ifndef RIBOMORPH_RECORDWINDOW_H
#define RIBOMORPH_RECORDWINDOW_H

#include <cstddef>
#include <istream>
#include <string_view>
#include <vector>

#include "../core/records.h"

// The input of --all, read a window at a time instead of held: the bytes go
// into one anonymous mapping, whose pages go back to the system when the run
// ends with it, and the records are cut from the whole lines in it. The
// caller converts every record of the window but the last (which may go on
// past it), then keeps the text from that record on and reads on; the window
// grows only when what is kept fills it, so memory is bounded by the largest
// record, not by the input.
class RecordWindow {
public:
    // The default window; a test gives a small one.
    static constexpr std::size_t kBytes = std::size_t(4) << 20;

    // Reads from the stream (a file opened by openForReading, or standard
    // input, whose byte-order mark it skips), filling the first window.
    explicit RecordWindow(std::istream& in, bool skipMark = false, std::size_t bytes = kBytes);
    ~RecordWindow();
    RecordWindow(const RecordWindow&) = delete;
    RecordWindow& operator=(const RecordWindow&) = delete;

    // The whole lines in the window (and, at the end of the input, a last
    // line without its end). A line longer than 32 MiB ends the run
    // ("Input line longer than 32 MiB!").
    std::string_view text() const { return std::string_view(data_, lines_); }
    // Whether text() runs to the end of the input.
    bool atEnd() const { return ended_ && lines_ == end_; }
    // Drops the text before byte keep of text() and reads on; with keep 0 the
    // window holds at least one more line afterwards (or the rest of the
    // input).
    void readOn(std::size_t keep);

private:
    void fill();
    void grow();

    std::istream& in_;
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t end_ = 0;    // the bytes read into the window
    std::size_t lines_ = 0;  // of them, the whole lines
    bool ended_ = false;
};

// The records of a RecordWindow a batch at a time: every record the window
// holds but the last, which may go on past it (all of them at the end of
// the input), cut by the splitter, and but the other records composed from
// the last one's block; then the window reads on from the last record (its
// block) for the next batch. A batch is never empty: the window grows until
// it holds more than that or the rest of the input.
class RecordBatches {
public:
    RecordBatches(RecordWindow& window, RecordSplitter split) : window_(window), split_(split) {}
    // Makes the next batch; false when the input holds no more records.
    bool next();
    const std::vector<RecordText>& records() const { return records_; }

private:
    RecordWindow& window_;
    RecordSplitter split_;
    std::vector<RecordText> records_;
    std::size_t keep_ = 0;  // where the record kept for the next batch starts
    bool started_ = false;
};

#endif

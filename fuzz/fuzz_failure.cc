// The containment of a failing --all record for the fuzzing build
// (consensus2/recordchild.h): the shipped build runs the records in a child
// process, which a failure ends; here the same record loop runs in the
// fuzzing process, and the error of a record that fails is written on its
// standard error, as the child writes it, and ends only that record.
#include <iostream>
#include <streambuf>

#include "consensus2/recordchild.h"
#include "tools2/debug.h"

namespace {

// What a record writes to one stream, given to the record outputs.
class RecordStream : public std::streambuf {
public:
    RecordStream(RecordOutputs& outputs, bool errors) : outputs_(outputs), errors_(errors) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char letter = traits_type::to_char_type(c);
            xsputn(&letter, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        errors_ ? outputs_.errors(s, static_cast<std::size_t>(n)) : outputs_.output(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    RecordOutputs& outputs_;
    bool errors_;
};

// Puts a stream buffer under a stream while it lives.
class Redirect {
public:
    Redirect(std::ostream& os, std::streambuf* buffer) : os_(os), previous_(os.rdbuf(buffer)) {}
    ~Redirect() { os_.rdbuf(previous_); }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    std::ostream& os_;
    std::streambuf* previous_;
};

}  // namespace

void containRecords(const RecordConversion& convert, RecordOutputs& outputs) {
    RecordStream out(outputs, false);
    RecordStream err(outputs, true);
    Redirect toOut(std::cout, &out);
    Redirect toErr(std::cerr, &err);
    try {
        convertRecords(outputs.next(), outputs.count(), convert, [&](std::size_t) { outputs.succeeded(); });
    } catch (...) {
        std::cerr << errorOfCurrentException().text() << std::endl;
        outputs.failed();
    }
}

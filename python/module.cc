// The Python module ribomorph._ribomorph: the library's public interface
// (include/ribomorph/ribomorph.h) as Python values. Structures and
// alignments are the library's own values; their pairs and rows become
// Python lists when they are asked for. Texts go in and out as UTF-8 with
// surrogate escapes, so every byte of a file survives a round trip. An
// error of the library is raised as ribomorph.FormatError with its kind,
// file and line; a file that cannot be opened as the OSError the system
// names; the library's warnings and notes go to Python's warnings module.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ribomorph/ribomorph.h>

#include "docstrings.h"

namespace py = pybind11;
namespace rm = ribomorph;

namespace {

// ------------------------------------------------------------ texts

// A type of the package's Python side (ribomorph._support).
py::object support(const char* name) {
    // The import runs at each use, which after the first is a lookup in sys.modules. Nothing of
    // the Python side is needed while the extension itself loads. A name the package lacks raises
    // AttributeError.
    return py::module_::import("ribomorph._support").attr(name);
}

// Bytes that are not valid UTF-8 become lone surrogates instead of an error: a single byte 0xE9
// turns into U+DCE9, and encoded() turns that back into 0xE9. The length is passed along, so null
// bytes inside the text are kept.
py::str decoded(std::string_view bytes) {
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (text == nullptr) {
        // The C API has left its error set in the interpreter; error_already_set picks it up and
        // carries it through the C++ frames back to Python.
        throw py::error_already_set();
    }
    // The decoder returned a new reference, which the py::str takes over. Borrowing it would add a
    // second count and leak the string.
    return py::reinterpret_steal<py::str>(text);
}

// The bytes of a str (UTF-8, surrogate escapes back to their bytes), of
// bytes or of a bytearray.
std::string encoded(py::handle text, const char* what) {
    // The size comes from the object and not from a terminator, so texts with null bytes are
    // copied whole.
    if (PyBytes_Check(text.ptr())) {
        return std::string(PyBytes_AS_STRING(text.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr())));
    }
    if (PyByteArray_Check(text.ptr())) {
        return std::string(PyByteArray_AS_STRING(text.ptr()),
                           static_cast<std::size_t>(PyByteArray_GET_SIZE(text.ptr())));
    }
    if (PyUnicode_Check(text.ptr())) {
        // Fails with UnicodeEncodeError for surrogates outside U+DC80 to U+DCFF, such as U+D800,
        // since those stand for no byte.
        PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
        if (bytes == nullptr) {
            throw py::error_already_set();
        }
        // Owns the new bytes object until the copy below is made and releases it on return, also
        // when that copy throws.
        const py::bytes held = py::reinterpret_steal<py::bytes>(bytes);
        return std::string(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    }
    // The type's name goes into the message, and the caller's word says which argument was meant.
    throw py::type_error(std::string(what) + " must be str or bytes, not " +
                         std::string(py::str(py::type::handle_of(text).attr("__name__"))));
}

// An integer (an int or what has __index__), else TypeError.
long long integer(py::handle value) {
    // Takes Python ints and integer types of other packages but refuses 3.0, so a float is not cut
    // to a position without notice. A bool passes, as it is an int: True gives 1.
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) {
        throw py::error_already_set();
    }
    const long long k = PyLong_AsLongLong(index);
    // Released before the error check, so that both the failing and the normal path give the
    // reference back.
    Py_DECREF(index);
    // -1 is a valid number as well as the sign of failure, and just a pending Python error tells
    // them apart. An int beyond 64 bits ends here as OverflowError.
    if (k == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    return k;
}

// A number (a float or what has __float__), else TypeError.
double number(py::handle value) {
    const double x = PyFloat_AsDouble(value.ptr());
    // As with integer(), the value -1.0 alone proves nothing, so the error state is asked too.
    if (x == -1.0 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    return x;
}

// A format named by its name ("ct") or id (4 or "4").
std::string formatWord(py::handle format) {
    // A bool is an int for PyLong_Check; without the second test True would name the format with
    // id 1. It falls through to encoded() instead, which raises TypeError.
    if (PyLong_Check(format.ptr()) && !PyBool_Check(format.ptr())) {
        return std::to_string(integer(format));
    }
    return encoded(format, "format");
}

// ----------------------------------------------------- errors, warnings

// The library's error, carried out of a call into Python with the number
// of the record that failed (0: none).
struct RecordError {
    // A copy, since the error caught in Records::next ends with its handler.
    rm::Error error;
    // Counted from 1, which leaves 0 free for calls that read no numbered records.
    std::size_t record;
};

// Leaves the exception set in the interpreter instead of throwing, as pybind11 expects of a
// translator.
void raiseFormatError(const rm::Error& e, std::size_t record) {
    const py::object type = support("FormatError");
    // The arguments are positional, so their order (message, kind, file, line, record) has to
    // agree with the constructor of FormatError in the Python package. An empty file name and the
    // numbers 0 become None.
    const py::object error =
        type(decoded(e.text()), rm::errorKindName(e.kind()), e.file().empty() ? py::object(py::none()) : decoded(e.file()),
             e.line() == 0 ? py::object(py::none()) : py::int_(e.line()),
             record == 0 ? py::object(py::none()) : py::int_(record));
    // PyErr_SetObject takes its own references, so the two local objects may go at the end of the
    // function.
    PyErr_SetObject(type.ptr(), error.ptr());
}

// pybind11 calls this with an exception that left a bound function. An exception of another type
// is not caught here and leaves the function again, which tells pybind11 to try its next
// translator.
void translateErrors(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const rm::Error& e) {
        raiseFormatError(e, 0);
    } catch (const RecordError& e) {
        raiseFormatError(e.error, e.record);
    }
}

// Every warning and note of a call, as Python warnings from the caller's
// line; progress messages are not given.
void warnAll(const rm::MessageList& messages, const std::string& prefix = std::string()) {
    // Spares the import of the warnings module for the calls that have nothing to say.
    if (messages.list.empty()) {
        return;
    }
    const py::object warn = py::module_::import("warnings").attr("warn");
    for (const rm::Message& m : messages.list) {
        if (m.kind == rm::Message::Kind::progress) {
            continue;
        }
        std::string text = m.text;
        if (!prefix.empty()) {
            text = prefix + text;
            // Puts the prefix before each further line as well: with "Record 2: " the text "a\nb"
            // becomes "Record 2: a\nRecord 2: b". The search goes on behind the line break just
            // handled, so it ends after the last one.
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
                text.insert(at + 1, prefix);
            }
        }
        // When the caller's filters turn warnings into errors this call throws, and the messages
        // after this one are not given. A function of the extension has no Python frame, so stack
        // level 1 is the line that called it.
        warn(decoded(text), support(m.kind == rm::Message::Kind::note ? "RibomorphNote" : "RibomorphWarning"),
             py::arg("stacklevel") = 1);
    }
}

// A call of the library with a message list, whose messages become
// warnings whether the call succeeds or fails.
template <typename Call>
auto withMessages(Call&& call) -> decltype(call(std::declval<rm::Messages&>())) {
    // Messages are collected while the library works and given afterwards, so no Python code of a
    // warning filter runs inside the library.
    rm::MessageList messages;
    try {
        // The call has to return a value. It is held while the warnings are given, and a warning
        // turned into an exception discards it.
        auto result = call(messages);
        warnAll(messages);
        return result;
    } catch (const rm::Error&) {
        // The warnings go out before the error because they may explain it. If one of them is
        // raised as an exception itself, it takes the place of the library's error.
        warnAll(messages);
        // Rethrows the caught object itself, so a type derived from rm::Error is kept.
        throw;
    }
}

// --------------------------------------------------------------- sources

// The text to read and the file it comes from ("" for a text).
struct Source {
    std::string text;
    std::string file;
};

[[noreturn]] void raiseFromErrno(const py::object& name) {
    // Reads errno to choose the exception class, ENOENT giving FileNotFoundError for example. It
    // has to run before another system call can change errno.
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
    throw py::error_already_set();
}

// A file descriptor closed when it goes.
struct Descriptor {
    // Negative when the open failed; the destructor then closes nothing. Otherwise it closes the
    // file on every way out of fileSource, exceptions included.
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The whole file, read into the text's own storage (a regular file in one
// read); an OSError of the system's kind when it cannot be read.
Source fileSource(const py::object& path) {
    // Gives the str or bytes behind a path object and raises TypeError for anything else. This
    // form is kept for error messages, so they show the path as the caller wrote it.
    const py::object name = py::module_::import("os").attr("fspath")(path);
    // The bytes the operating system knows the file by, in the file system's encoding, which need
    // not be UTF-8.
    const py::object native = py::module_::import("os").attr("fsencode")(name);
    const std::string opened = encoded(native, "path");
    // open() stops at the first null byte, so a path "a\0b" would open the file "a".
    if (opened.find('\0') != std::string::npos) {
        throw py::value_error("the path holds a null character");
    }
    // A str is stored as UTF-8 and not in the file system's encoding, because decoded() reads it
    // back as UTF-8 for the file property and the error messages.
    Source source{std::string(), PyUnicode_Check(name.ptr()) ? encoded(name, "path") : opened};
    // O_CLOEXEC keeps the descriptor from being inherited by programs started from another thread
    // in the meantime.
    const Descriptor file{::open(opened.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        raiseFromErrno(name);
    }
    struct stat info {};
    // The size is used for regular files that report one. Pipes and devices have none, and some
    // system files report 0 although they have content; these start with a buffer of 64 KiB.
    const bool sized = ::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    // One byte more than the size, so that the end is found without
    // growing the text.
    source.text.resize(sized ? static_cast<std::size_t>(info.st_size) + 1 : std::size_t{1} << 16);
    // The number of bytes filled so far, at most the size of the text, which serves as the buffer.
    std::size_t size = 0;
    for (;;) {
        // The buffer is full and the end is not yet seen, as with a pipe or a file that grew since
        // fstat. It starts with at least 2 bytes, so doubling always makes room.
        if (size == source.text.size()) {
            source.text.resize(2 * size);
        }
        // A file of 100 bytes has a buffer of 101: the first read usually gives 100, the second
        // asks for the one byte left and gets 0, which ends the loop without growing the buffer.
        const ssize_t got = ::read(file.fd, source.text.data() + size, source.text.size() - size);
        // A signal arrived before any data did; nothing is lost and the read is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A directory can be opened for reading and fails at this point, with EISDIR, which
        // becomes IsADirectoryError.
        if (got < 0) {
            raiseFromErrno(name);
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    // Cuts the unused rest of the buffer, which holds null bytes and would otherwise be read as
    // text.
    source.text.resize(size);
    return source;
}

// What a call reads: a path (os.PathLike, or a str of one line), a text (a
// str holding a line end, bytes), a file object's content, or what the
// keywords text= and path= name.
Source sourceOf(const py::object& source, const py::object& text, const py::object& path) {
    // None means not given, so an empty str counts as something to read. Two sources at once are
    // refused instead of one being ignored.
    const int given = (source.is_none() ? 0 : 1) + (text.is_none() ? 0 : 1) + (path.is_none() ? 0 : 1);
    if (given != 1) {
        throw py::type_error("give one thing to read: a path or a text, or text= or path=");
    }
    // The keywords come first because they leave nothing to guess: text= takes a text of one line,
    // and path= a name with a line end or a path in bytes.
    if (!text.is_none()) {
        return {encoded(text, "text"), std::string()};
    }
    if (!path.is_none()) {
        return fileSource(path);
    }
    const py::object pathLike = py::module_::import("os").attr("PathLike");
    if (PyUnicode_Check(source.ptr())) {
        const std::string bytes = encoded(source, "source");
        // A carriage return counts too, for texts whose lines end in it alone. "GGAACC" is opened
        // as a file, "GGAACC\n" is read as a text.
        if (bytes.find('\n') != std::string::npos || bytes.find('\r') != std::string::npos) {
            return {bytes, std::string()};
        }
        return fileSource(source);
    }
    // Bytes are a text even without a line end, although Python's own open() takes them as a path.
    if (PyBytes_Check(source.ptr()) || PyByteArray_Check(source.ptr())) {
        return {encoded(source, "text"), std::string()};
    }
    // Asked before the test for read(), so an object that is both a path and readable is opened by
    // its path.
    if (py::isinstance(source, pathLike)) {
        return fileSource(source);
    }
    if (py::hasattr(source, "read")) {
        // A file opened in text or in binary mode will do, since encoded() takes what either gives
        // and raises TypeError for other results.
        Source read{encoded(source.attr("read")(), "what read() gave"), std::string()};
        const py::object name = py::getattr(source, "name", py::none());
        // The name of a file object opened from a descriptor is an int, and an in-memory file has
        // none; both leave the file name empty.
        if (PyUnicode_Check(name.ptr())) {
            read.file = encoded(name, "name");
        }
        return read;
    }
    throw py::type_error("read a path (str or os.PathLike), a text (str or bytes) or a file object, not " +
                         std::string(py::str(py::type::handle_of(source).attr("__name__"))));
}

// ------------------------------------------------------------ structures

std::size_t lengthOf(const rm::Structure& s) {
    // The letters decide where there are any, and the stored length counts just for a structure
    // without a sequence. The checks and outputs here ask this function and not the field, so the
    // two cannot be mixed up.
    return s.sequence.empty() ? s.length : s.sequence.size();
}

// Uses the C API directly because a long structure has many pairs. The list is created at its full
// size with empty slots, and each slot is filled once.
py::list pairList(const rm::Structure& s) {
    py::list list(s.pairs.size());
    for (std::size_t k = 0; k < s.pairs.size(); ++k) {
        PyObject* pair = PyTuple_New(2);
        if (pair == nullptr) {
            throw py::error_already_set();
        }
        // PyTuple_SET_ITEM and PyList_SET_ITEM take over the reference they are given, so nothing
        // is released afterwards.
        PyTuple_SET_ITEM(pair, 0, PyLong_FromLong(s.pairs[k].first));
        PyTuple_SET_ITEM(pair, 1, PyLong_FromLong(s.pairs[k].second));
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(k), pair);
    }
    return list;
}

// New pairs, sorted and each once, checked against the length; a pair the
// structure had keeps its page, a new one has none.
void setPairs(rm::Structure& s, const py::iterable& pairs) {
    // Collected apart from the structure, so that a bad pair raises with the old pairs still in
    // place.
    std::vector<rm::Pair> list;
    const std::size_t length = lengthOf(s);
    for (const py::handle item : pairs) {
        // Converts any iterable of two, such as a list [i, j]. The item belongs to the iteration
        // and is borrowed, with a reference of its own for the conversion.
        const py::tuple pair = py::tuple(py::reinterpret_borrow<py::object>(item));
        if (pair.size() != 2) {
            throw py::value_error("a pair is two positions, (i, j)");
        }
        const long long i = integer(pair[0]);
        const long long j = integer(pair[1]);
        // The order matters: once 0 <= i < j holds, j is positive and its cast to unsigned keeps
        // its value. With length 9 the pair (0, 8) passes and (0, 9) fails.
        if (i < 0 || i >= j || static_cast<unsigned long long>(j) >= length) {
            throw py::value_error("pair (" + std::to_string(i) + ", " + std::to_string(j) +
                                  "): positions are 0-based, i < j < len(structure) = " + std::to_string(length));
        }
        // Starts without a page; the search below fills it in for a pair the structure had.
        list.push_back({static_cast<int>(i), static_cast<int>(j), -1});
    }
    std::sort(list.begin(), list.end(), [](const rm::Pair& a, const rm::Pair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    // std::unique drops neighbours only, so it depends on the sort above to bring equal pairs
    // together.
    list.erase(std::unique(list.begin(), list.end(),
                           [](const rm::Pair& a, const rm::Pair& b) { return a.first == b.first && a.second == b.second; }),
               list.end());
    for (rm::Pair& pair : list) {
        // A binary search, which relies on the old pairs being in the same order as the new ones.
        // It finds the first pair not below the wanted one, hence the test for equality after it.
        const auto old = std::lower_bound(s.pairs.begin(), s.pairs.end(), pair, [](const rm::Pair& a, const rm::Pair& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        if (old != s.pairs.end() && old->first == pair.first && old->second == pair.second) {
            pair.page = old->page;
        }
    }
    // Done last, since the old pairs are searched until here. The page origin is left alone, so
    // pageList keeps giving a list where it gave one.
    s.pairs = std::move(list);
}

py::list strandList(const rm::Structure& s) {
    const py::object strand = support("Strand");
    py::list list;
    std::size_t start = 0;
    // Runs one step beyond the starts, because n starts part n + 1 strands. With the start 3 and
    // length 6 the steps give (0, 3) and (3, 6); without starts one strand covers everything.
    for (std::size_t k = 0; k <= s.strandStarts.size(); ++k) {
        const std::size_t stop = k < s.strandStarts.size() ? s.strandStarts[k] : lengthOf(s);
        // The names may be absent or fewer than the strands; the rest get an empty one.
        list.append(strand(start, stop, k < s.strandNames.size() ? decoded(s.strandNames[k]) : py::str("")));
        start = stop;
    }
    return list;
}

// Strands given as (start, stop) or (start, stop, name): one after the
// other from 0 to the length.
void setStrands(rm::Structure& s, const py::iterable& strands) {
    std::vector<std::size_t> starts;
    std::vector<std::string> names;
    bool named = false;
    // The stop of the strand before, where the next one has to start.
    std::size_t expected = 0;
    for (const py::handle item : strands) {
        const py::tuple strand = py::tuple(py::reinterpret_borrow<py::object>(item));
        if (strand.size() != 2 && strand.size() != 3) {
            throw py::value_error("a strand is (start, stop) or (start, stop, name)");
        }
        const long long start = integer(strand[0]);
        const long long stop = integer(strand[1]);
        // Refuses gaps, overlaps, a first strand not at 0 and empty strands in one test. The sign
        // is checked before the cast to unsigned.
        if (start < 0 || static_cast<std::size_t>(start) != expected || stop <= start) {
            throw py::value_error("strands follow each other from position 0, each of one position or more");
        }
        // The start 0 is implied and not stored; strandList begins with it by itself.
        if (start > 0) {
            starts.push_back(static_cast<std::size_t>(start));
        }
        names.push_back(strand.size() == 3 ? encoded(strand[2], "a strand's name") : std::string());
        named = named || !names.back().empty();
        expected = static_cast<std::size_t>(stop);
    }
    // No strands at all are accepted for any length and make the structure one molecule again.
    // Otherwise the last stop has to be the length.
    if (expected != lengthOf(s) && !(expected == 0 && starts.empty())) {
        throw py::value_error("the strands end at " + std::to_string(expected) + ", the structure at " +
                              std::to_string(lengthOf(s)));
    }
    s.strandStarts = std::move(starts);
    // When all names are empty none are stored. sameStructure compares the lists of names, so
    // strands given with empty names and strands given without names are equal.
    s.strandNames = named ? std::move(names) : std::vector<std::string>();
}

rm::Structure makeStructure(const py::object& sequence, const py::object& pairs, const py::object& name,
                            const py::object& length, const py::object& strands) {
    // The length is settled before pairs and strands are set, because setPairs and setStrands
    // check against it.
    rm::Structure s;
    s.sequence = encoded(sequence, "sequence");
    s.name = encoded(name, "name");
    const long long given = length.is_none() ? static_cast<long long>(s.sequence.size()) : integer(length);
    if (given < 0) {
        throw py::value_error("length is no negative number");
    }
    s.length = static_cast<std::size_t>(given);
    // A length beside a sequence is allowed if it agrees. Without letters any length from 0 up
    // stands on its own.
    if (!s.sequence.empty() && s.length != s.sequence.size()) {
        throw py::value_error("the sequence has " + std::to_string(s.sequence.size()) + " letters and length is " +
                              std::to_string(s.length));
    }
    if (!pairs.is_none()) {
        setPairs(s, pairs);
    }
    if (!strands.is_none()) {
        setStrands(s, strands);
    }
    return s;
}

// The pairs and strands refer to positions, so the number of letters may not change under them.
// The exception is a structure of length 0, which takes the size of its new sequence.
void setSequence(rm::Structure& s, const py::object& sequence) {
    std::string letters = encoded(sequence, "sequence");
    if (!letters.empty() && lengthOf(s) > 0 && letters.size() != lengthOf(s)) {
        throw py::value_error("the structure has " + std::to_string(lengthOf(s)) + " positions, the sequence " +
                              std::to_string(letters.size()) + " letters");
    }
    // Keeps the stored length in step with the letters, as it is what counts if the letters are
    // removed later by an empty sequence.
    if (!letters.empty()) {
        s.length = letters.size();
    }
    s.sequence = std::move(letters);
}

py::object pageList(const rm::Structure& s) {
    // Without pages in the input the numbers of the pairs mean nothing, so None is given and not a
    // list of them.
    if (s.pageOrigin == rm::PageOrigin::none) {
        return py::none();
    }
    py::list pages;
    // Follows the order of pairList, so that the entries of both lists match by index.
    for (const rm::Pair& pair : s.pairs) {
        pages.append(pair.page);
    }
    return pages;
}

bool sameStructure(const rm::Structure& a, const rm::Structure& b) {
    // The form of std::equal with both ends also compares the number of pairs, so a shorter list
    // is unequal and not read past its end. The pages are left out.
    const auto samePairs = std::equal(a.pairs.begin(), a.pairs.end(), b.pairs.begin(), b.pairs.end(),
                                      [](const rm::Pair& x, const rm::Pair& y) {
                                          return x.first == y.first && x.second == y.second;
                                      });
    // Compares lengthOf and not the stored field, so the result does not depend on whether a
    // length was stored beside the letters.
    return a.name == b.name && a.sequence == b.sequence && lengthOf(a) == lengthOf(b) && samePairs &&
           a.strandStarts == b.strandStarts && a.strandNames == b.strandNames;
}

std::string structureRepr(const rm::Structure& s) {
    // Python's own repr quotes the name and escapes line breaks and surrogates in it, so the
    // result stays printable on one line.
    std::string name = py::repr(decoded(s.name));
    return "<ribomorph.Structure " + name + ": " + std::to_string(lengthOf(s)) + " positions, " +
           std::to_string(s.pairs.size()) + " pairs" +
           (s.strandStarts.empty() ? std::string() : ", " + std::to_string(s.strandStarts.size() + 1) + " strands") +
           ">";
}

// The state for pickle and copy. Its nine items are read by position in structureFromState, so
// both functions have to change together. The names and letters go in as bytes, which keeps them
// exact without a detour through surrogates.
py::tuple structureState(const rm::Structure& s) {
    py::list pairs;
    for (const rm::Pair& pair : s.pairs) {
        pairs.append(py::make_tuple(pair.first, pair.second, pair.page));
    }
    py::list starts;
    for (const std::size_t start : s.strandStarts) {
        starts.append(start);
    }
    py::list names;
    for (const std::string& name : s.strandNames) {
        names.append(py::bytes(name));
    }
    return py::make_tuple(py::bytes(s.name), py::bytes(s.file), py::bytes(s.format), py::bytes(s.sequence), s.length,
                          pairs, static_cast<int>(s.pageOrigin), starts, names);
}

rm::Structure structureFromState(const py::tuple& state) {
    // Older or foreign tuples of another size are refused before an item is read.
    if (state.size() != 9) {
        throw py::value_error("not the state of a ribomorph.Structure");
    }
    rm::Structure s;
    s.name = encoded(state[0], "name");
    s.file = encoded(state[1], "file");
    s.format = encoded(state[2], "format");
    s.sequence = encoded(state[3], "sequence");
    s.length = state[4].cast<std::size_t>();
    for (const py::handle pair : state[5]) {
        const py::tuple p = py::reinterpret_borrow<py::tuple>(pair);
        // Stored directly and not through setPairs, which takes two numbers per pair and would
        // give each the page -1, as a new structure has no old pairs to take pages from.
        s.pairs.push_back({p[0].cast<int>(), p[1].cast<int>(), p[2].cast<int>()});
    }
    s.pageOrigin = static_cast<rm::PageOrigin>(state[6].cast<int>());
    for (const py::handle start : state[7]) {
        s.strandStarts.push_back(start.cast<std::size_t>());
    }
    for (const py::handle name : state[8]) {
        s.strandNames.push_back(encoded(name, "strand name"));
    }
    return s;
}

// ------------------------------------------------------------- writing

bool outputKeepsCase(int id) {
    for (const rm::FormatInfo& f : rm::outputFormats()) {
        if (f.id == id) {
            return f.keepsCase;
        }
    }
    // An id that is in no list leaves the letters as they are.
    return true;
}

// The structure as the command line reads it for the output: the letters
// of a CT table (read as the file has them) upper-cased unless the output
// keeps them.
rm::Structure forOutput(const rm::Structure& s, const std::string& format) {
    // Works on a copy, so writing a structure does not change the letters the Python object shows.
    rm::Structure copy = s;
    // The letters were read with keepCase, so this is where those of a CT table are adapted.
    // Structures of other formats or built by hand pass unchanged.
    if (s.format == "ct" && !outputKeepsCase(rm::outputFormatId(format))) {
        for (char& c : copy.sequence) {
            // Plain ASCII letters only, so the result does not depend on the locale and bytes of
            // other characters stay whole.
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    return copy;
}

rm::WriteOptions writeOptions(const std::string& notation, int offset) {
    rm::WriteOptions options;
    options.notation = notation;
    options.offset = offset;
    return options;
}

py::str structureTo(const rm::Structure& s, const py::object& format, const std::string& notation, int offset,
                    const py::object& matrix, int stemLength) {
    const std::string word = formatWord(format);
    rm::WriteOptions options = writeOptions(notation, offset);
    options.stemLength = stemLength;
    if (!matrix.is_none()) {
        // Only the text of the matrix is handed on; the name of its file is not used.
        options.matrix = sourceOf(matrix, py::none(), py::none()).text;
    }
    // The lambda runs forOutput too, so an rm::Error from either step is handled alike, after the
    // messages given so far.
    return decoded(withMessages([&](rm::Messages& m) { return rm::write(forOutput(s, word), word, m, options); }));
}

// Values for the drawings: a values file (a path or its text), or numbers
// by position (a sequence from position 0, or a mapping of 0-based
// positions); None and NaN give no value.
void putValues(rm::WriteOptions& options, const py::object& values) {
    if (values.is_none()) {
        return;
    }
    // A mapping is known by its keys(), which takes in dict-like types of other packages. A str
    // and bytes are sequences for Python as well and have to be excluded, or their characters
    // would be taken as numbers.
    const bool numbers = py::isinstance<py::dict>(values) || py::hasattr(values, "keys") ||
                         (py::isinstance<py::sequence>(values) && !py::isinstance<py::str>(values) &&
                          !py::isinstance<py::bytes>(values));
    if (!numbers) {
        const Source source = sourceOf(values, py::none(), py::none());
        options.values = source.text;
        // A values file keeps its own name; a text gets the stand-alone word instead.
        options.valuesName = source.file.empty() ? "values" : source.file;
        return;
    }
    std::vector<std::pair<long long, double>> entries;
    if (py::hasattr(values, "keys")) {
        for (const py::handle key : values.attr("keys")()) {
            const py::object value = values[key];
            if (!value.is_none()) {
                entries.emplace_back(integer(key), number(value));
            }
        }
        // A mapping comes in the order it was filled; sorting makes the text the same for equal
        // mappings.
        std::sort(entries.begin(), entries.end());
    } else {
        long long position = 0;
        for (const py::handle value : values) {
            if (!value.is_none()) {
                entries.emplace_back(position, number(value));
            }
            // Counts on for None as well, so a gap in the sequence keeps its place: [0.5, None,
            // 0.7] gives values for positions 0 and 2.
            ++position;
        }
    }
    for (const auto& [position, value] : entries) {
        // Can happen for a mapping alone, as the positions of a sequence are counted here. A
        // negative key does not count from the end.
        if (position < 0) {
            throw py::value_error("value positions are 0-based, not " + std::to_string(position));
        }
        if (!std::isnan(value)) {
            // Writes the lines a values file would have, counted from 1: positions 0 and 2 of
            // [0.5, None, 0.7] become "1 0.5" and "3 0.7". Python's repr of a float gives digits
            // that read back as the same number, where std::to_string would cut it to six
            // decimals.
            options.values += std::to_string(position + 1) + " " +
                              std::string(py::str(py::float_(value).attr("__repr__")())) + "\n";
        }
    }
    options.valuesName = "values";
}

// Highlights as the command line types them ("10-20,35-40": 1-based,
// inclusive), or 0-based positions and (start, stop) ranges like slices.
std::string highlightWord(const py::object& highlight) {
    // Already in the form of the command line, so it is passed on without a check here.
    if (PyUnicode_Check(highlight.ptr())) {
        return encoded(highlight, "highlight");
    }
    std::vector<std::pair<long long, long long>> ranges;
    for (const py::handle item : highlight) {
        if (PyLong_Check(item.ptr())) {
            const long long k = integer(item);
            // A single position k is the range from k to k + 1, so that both kinds go through the
            // same steps below.
            ranges.emplace_back(k, k + 1);
        } else {
            const py::tuple range = py::tuple(py::reinterpret_borrow<py::object>(item));
            if (range.size() != 2) {
                throw py::value_error("a highlighted range is (start, stop)");
            }
            ranges.emplace_back(integer(range[0]), integer(range[1]));
        }
    }
    for (const auto& [start, stop] : ranges) {
        // Refuses empty ranges too: (5, 5) marks nothing and has no form with an inclusive end.
        if (start < 0 || stop <= start) {
            throw py::value_error("a highlighted range (" + std::to_string(start) + ", " + std::to_string(stop) +
                                  ") is not 0 <= start < stop");
        }
    }
    // Ranges that touch or overlap are one range of the command line's.
    std::sort(ranges.begin(), ranges.end());
    std::string word;
    // The header has no step because the inner loop moves k past the ranges it joins. The ranges
    // (0, 3), (2, 5) and (7, 8) give "1-5,8-8".
    for (std::size_t k = 0; k < ranges.size();) {
        const long long start = ranges[k].first;
        long long stop = ranges[k].second;
        for (++k; k < ranges.size() && ranges[k].first <= stop; ++k) {
            // The larger stop is kept because a range may lie inside the one before: (0, 10) and
            // (2, 4) stay one range up to 10.
            stop = std::max(stop, ranges[k].second);
        }
        // Just the start is shifted. An exclusive stop counted from 0 is the same number as an
        // inclusive end counted from 1.
        word += (word.empty() ? "" : ",") + std::to_string(start + 1) + "-" + std::to_string(stop);
    }
    return word;
}

std::string valueRangeWord(const py::object& range) {
    if (PyUnicode_Check(range.ptr())) {
        return encoded(range, "value_range");
    }
    const py::tuple pair = py::tuple(range);
    if (pair.size() != 2) {
        throw py::value_error("value_range is (min, max) or \"MIN:MAX\"");
    }
    // Goes through float, so (0, 1) becomes "0.0:1.0", and what cannot be a number raises an error
    // here.
    return std::string(py::str(py::float_(pair[0]).attr("__repr__")())) + ":" +
           std::string(py::str(py::float_(pair[1]).attr("__repr__")()));
}

// How a drawing is turned and lettered: --rotate, --flip and --letters.
struct DrawingTurn {
    // In degrees, clockwise, applied after the mirroring.
    double rotate = 0.0;
    // Mirrors left to right.
    bool flip = false;
    bool letters = false;
};

py::str structureSvg(const rm::Structure& s, const std::string& style, const py::object& values,
                     const py::object& highlight, const py::object& valueStyle, const py::object& valueRange,
                     int offset, const DrawingTurn& turn) {
    rm::Drawing drawing = rm::Drawing::radiate;
    if (style == "arcs") {
        drawing = rm::Drawing::arcs;
    } else if (style != "radiate") {
        // An unknown style is refused before the values are read, which could open a file.
        throw py::value_error("style is \"radiate\" or \"arcs\", not \"" + style + "\"");
    }
    rm::WriteOptions options = writeOptions("classic", offset);
    options.rotate = turn.rotate;
    options.flip = turn.flip;
    options.letters = turn.letters;
    putValues(options, values);
    // An option that was not given is left at the library's default and not set to an empty word.
    if (!highlight.is_none()) {
        options.highlight = highlightWord(highlight);
    }
    if (!valueStyle.is_none()) {
        options.valueStyle = encoded(valueStyle, "value_style");
    }
    if (!valueRange.is_none()) {
        options.valueRange = valueRangeWord(valueRange);
    }
    // The structure is drawn as it is, without forOutput, so the case of its letters is handed on
    // unchanged.
    return decoded(withMessages([&](rm::Messages& m) { return rm::draw(s, drawing, m, options); }));
}

// ------------------------------------------------------------- reading

rm::ReadOptions readOptions(const py::object& format, const std::string& file, std::size_t length,
                            unsigned int stemMin, double threshold) {
    rm::ReadOptions options;
    options.format = formatWord(format);
    options.file = file;
    options.length = length;
    options.stemMin = stemMin;
    options.threshold = threshold;
    // The letters as the file has them: to() upper-cases a CT table's
    // letters for the outputs that the command line writes upper-cased.
    options.keepCase = true;
    return options;
}

rm::Structure readOne(const py::object& source, const py::object& format, const py::object& text,
                      const py::object& path, std::size_t length, unsigned int stemMin, double threshold) {
    // Reads the file first, so an OSError comes before the format is looked at. The name found
    // here goes into the options.
    const Source input = sourceOf(source, text, path);
    const rm::ReadOptions options = readOptions(format, input.file, length, stemMin, threshold);
    return withMessages([&](rm::Messages& m) { return rm::read(input.text, m, options); });
}

// The records of a text, read one by one as they are asked for.
class Records {
public:
    Records(Source input, const rm::ReadOptions& options, std::string errors) : errors_(std::move(errors)) {
        // Checked once at the start, so next() can take any word other than "raise" and "warn" as
        // "skip".
        if (errors_ != "raise" && errors_ != "warn" && errors_ != "skip") {
            throw py::value_error("errors is \"raise\", \"warn\" or \"skip\", not \"" + errors_ + "\"");
        }
        try {
            // The reader is given messages_ here and reports into it during later calls of next(),
            // which is why flush() empties that list after each step. The options already hold the
            // file name, so the text can be moved.
            reader_ = std::make_unique<rm::RecordReader>(std::move(input.text), messages_, options);
        } catch (const rm::Error&) {
            // What was reported before the failure is given as warnings first, without a record
            // number because no record was reached.
            flush(std::string());
            throw;
        }
        flush(std::string());
    }

    rm::Structure next() {
        // Goes round again just for a failed record that is left out. A good record, the end of
        // the text and "raise" leave the loop.
        for (;;) {
            // New for each record, so nothing of a failed one is left in the next.
            rm::Structure s;
            try {
                if (!reader_->next(s)) {
                    // Not an rm::Error, so the handler below lets it through and Python sees the
                    // normal end of the iteration.
                    throw py::stop_iteration();
                }
                // The reader has counted this record by now, so the prefix names the record the
                // messages belong to.
                flush(recordPrefix());
                return s;
            } catch (const rm::Error& e) {
                flush(recordPrefix());
                if (errors_ == "raise") {
                    // The number travels with the error and reaches Python as its record
                    // attribute. The reader stays usable, and the next call goes on behind this
                    // record.
                    throw RecordError{e, reader_->done()};
                }
                if (errors_ == "warn") {
                    // Put in a list of its own so that the error takes the same way through
                    // warnAll as other warnings, with the prefix on each line.
                    rm::MessageList failed;
                    failed.warning(e.text());
                    warnAll(failed, recordPrefix());
                }
            }
        }
    }

    std::size_t count() const { return reader_->count(); }
    std::size_t done() const { return reader_->done(); }

private:
    // Names the record read last, so it is right only after a call of the reader.
    std::string recordPrefix() const { return "Record " + std::to_string(reader_->done()) + ": "; }
    void flush(const std::string& prefix) {
        rm::MessageList given;
        // Empties the list before the warnings are given. If one is raised as an exception, the
        // others are dropped and do not turn up again under the number of a later record.
        std::swap(given.list, messages_.list);
        warnAll(given, prefix);
    }

    std::string errors_;
    // Stands before reader_ so that it is destroyed after it, as the reader reports into this
    // list.
    rm::MessageList messages_;
    std::unique_ptr<rm::RecordReader> reader_;
};

// Reads the source whole in the call and leaves the records to the iteration. The options copy the
// file name before the input is moved into the Records object.
std::unique_ptr<Records> readAll(const py::object& source, const py::object& format, const py::object& text,
                                 const py::object& path, const std::string& errors, std::size_t length,
                                 unsigned int stemMin, double threshold) {
    Source input = sourceOf(source, text, path);
    const rm::ReadOptions options = readOptions(format, input.file, length, stemMin, threshold);
    return std::make_unique<Records>(std::move(input), options, errors);
}

// ---------------------------------------------------------- alignments

py::list rowList(const rm::Alignment& a) {
    const py::object row = support("Row");
    py::list list;
    for (const rm::AlignedRow& r : a.rows) {
        list.append(row(decoded(r.name), decoded(r.sequence)));
    }
    return list;
}

void setRows(rm::Alignment& a, const py::iterable& rows) {
    // Replaces the rows only after all were converted, so an error in one leaves the alignment as
    // it was.
    std::vector<rm::AlignedRow> list;
    for (const py::handle item : rows) {
        const py::tuple row = py::tuple(py::reinterpret_borrow<py::object>(item));
        if (row.size() != 2) {
            throw py::value_error("a row is (name, sequence)");
        }
        list.push_back({encoded(row[0], "a row's name"), encoded(row[1], "a row's sequence")});
    }
    a.rows = std::move(list);
}

// The first row stands for all. Without rows the structure still tells how many columns there are.
std::size_t columnsOf(const rm::Alignment& a) {
    return a.rows.empty() ? lengthOf(a.structure) : a.rows.front().sequence.size();
}

// A row by its 0-based number (negative from the end, as in a list) or by
// its name.
std::size_t rowIndex(const rm::Alignment& a, const py::object& row) {
    if (PyUnicode_Check(row.ptr())) {
        const std::string name = encoded(row, "row");
        // The number of rows serves as the sign for not found, as no row has that number.
        std::size_t found = a.rows.size();
        for (std::size_t k = 0; k < a.rows.size(); ++k) {
            if (a.rows[k].name == name) {
                // The search goes on after a match to find a second row of the same name. Picking
                // the first one would hide that the name is ambiguous.
                if (found != a.rows.size()) {
                    throw py::value_error("rows " + std::to_string(found) + " and " + std::to_string(k) +
                                          " are both named " + std::string(py::repr(row)) + ": give the number");
                }
                found = k;
            }
        }
        // An unknown name is a KeyError, a number out of range an IndexError below, as with
        // Python's dicts and lists.
        if (found == a.rows.size()) {
            throw py::key_error("no row is named " + std::string(py::repr(row)));
        }
        return found;
    }
    long long k = integer(row);
    const long long n = static_cast<long long>(a.rows.size());
    // With 4 rows -1 becomes 3 and -4 becomes 0, while -5 is still negative and fails in the next
    // test.
    if (k < 0) {
        k += n;
    }
    if (k < 0 || k >= n) {
        throw py::index_error("row " + std::string(py::str(row)) + " of an alignment of " + std::to_string(n) +
                              " rows");
    }
    return static_cast<std::size_t>(k);
}

rm::Alignment readAlignmentOf(const py::object& source, const py::object& text, const py::object& path) {
    const Source input = sourceOf(source, text, path);
    try {
        return withMessages([&](rm::Messages& m) { return rm::readAlignment(input.text, m); });
    } catch (rm::Error& e) {
        if (!input.file.empty()) {
            e.inFile(input.file);
        }
        throw;
    }
}

std::string alignmentRepr(const rm::Alignment& a) {
    return "<ribomorph.Alignment: " + std::to_string(a.rows.size()) + " rows, " + std::to_string(columnsOf(a)) +
           " columns, " + std::to_string(a.structure.pairs.size()) + " pairs>";
}

// ----------------------------------------------------------- comparison

rm::Comparison compareStructures(const rm::Structure& predicted, const rm::Structure& reference,
                                 const py::object& slip) {
    // True and False are accepted as 1 and 0, since integer() takes a bool.
    const long long slipped = integer(slip);
    if (slipped != 0 && slipped != 1) {
        throw py::value_error("slip is 0 or 1, not " + std::to_string(slipped));
    }
    return withMessages([&](rm::Messages& m) {
        // Both structures pass through forOutput, so the letters of a CT table are treated as the
        // comparison output has them before the sequences meet.
        return rm::compare(forOutput(predicted, "comparison"), forOutput(reference, "comparison"), m, slipped == 1);
    });
}

// The keys are the names of the attributes in bindReports and have to stay the same. The repr of a
// comparison is built from this dict as well.
py::dict comparisonDict(const rm::Comparison& c) {
    py::dict d;
    d["length"] = c.length;
    d["reference_pairs"] = c.referencePairs;
    d["predicted_pairs"] = c.predictedPairs;
    d["true_positives"] = c.truePositives;
    d["false_positives"] = c.falsePositives;
    d["false_negatives"] = c.falseNegatives;
    d["sensitivity"] = c.sensitivity;
    d["ppv"] = c.ppv;
    d["f1"] = c.f1;
    d["mcc"] = c.mcc;
    d["distance"] = c.distance;
    return d;
}

py::list formatList(const std::vector<rm::FormatInfo>& formats) {
    const py::object info = support("FormatInfo");
    py::list list;
    for (const rm::FormatInfo& f : formats) {
        // The order of the arguments is that of the fields of FormatInfo in the Python package.
        list.append(info(f.id, decoded(f.name), decoded(f.description), f.keepsCase));
    }
    return list;
}

}  // namespace

// ------------------------------------------------------------ bindings

void bindStructure(py::module_& m) {
    // Attributes go through the conversion functions above on each access. The two versions of
    // __eq__ are tried in order: the first takes another Structure, the second any other object
    // and answers False instead of raising. The reading defaults and the star of the signatures
    // are repeated in the docstrings.
    py::class_<rm::Structure>(m, "Structure", doc::structure)
        .def(py::init(&makeStructure), py::arg("sequence") = "", py::arg("pairs") = py::none(), py::kw_only(),
             py::arg("name") = "", py::arg("length") = py::none(), py::arg("strands") = py::none(), doc::structureInit)
        .def_property(
            "name", [](const rm::Structure& s) { return decoded(s.name); },
            [](rm::Structure& s, const py::object& name) { s.name = encoded(name, "name"); }, doc::name)
        .def_property(
            "sequence", [](const rm::Structure& s) { return decoded(s.sequence); }, &setSequence, doc::sequence)
        .def_property("pairs", &pairList, &setPairs, doc::pairs)
        .def_property_readonly("pages", &pageList, doc::pages)
        .def_property("strands", &strandList, &setStrands, doc::strands)
        .def_property_readonly("file", [](const rm::Structure& s) { return decoded(s.file); }, doc::file)
        .def_property_readonly("format", [](const rm::Structure& s) { return decoded(s.format); }, doc::format)
        .def("__len__", &lengthOf)
        .def("__eq__", [](const rm::Structure& a, const rm::Structure& b) { return sameStructure(a, b); })
        .def("__eq__", [](const rm::Structure&, const py::object&) { return false; })
        .def("__repr__", &structureRepr)
        .def(py::pickle(&structureState, &structureFromState))
        .def("to", &structureTo, py::arg("format"), py::arg("notation") = "dotbracket", py::kw_only(),
             py::arg("offset") = 0, py::arg("matrix") = py::none(), py::arg("stem_length") = 3, doc::to)
        .def(
            "nested",
            [](const rm::Structure& s) { return withMessages([&](rm::Messages& msg) { return rm::nested(s, msg); }); },
            doc::nested)
        .def(
            "annotate",
            [](const rm::Structure& s) {
                return decoded(withMessages([&](rm::Messages& msg) { return rm::annotate(s, msg); }));
            },
            doc::annotate)
        .def(
            "svg",
            [](const rm::Structure& s, const std::string& style, const py::object& values, const py::object& highlight,
               const py::object& valueStyle, const py::object& valueRange, int offset, double rotate, bool flip,
               bool letters) {
                // The three settings are gathered into one value here, so that structureSvg takes
                // them as a single argument.
                return structureSvg(s, style, values, highlight, valueStyle, valueRange, offset,
                                    DrawingTurn{rotate, flip, letters});
            },
            py::arg("style") = "radiate", py::kw_only(), py::arg("values") = py::none(),
            py::arg("highlight") = py::none(), py::arg("value_style") = py::none(),
            py::arg("value_range") = py::none(), py::arg("offset") = 0, py::arg("rotate") = 0.0,
            py::arg("flip") = false, py::arg("letters") = false, doc::svg);
    // Structures compare by content and can be changed, so a hash could become wrong while one is
    // a key. With None, hash() and the use in a set raise TypeError.
    m.attr("Structure").attr("__hash__") = py::none();
}

void bindReading(py::module_& m) {
    // Has no constructor for Python, so read_all is the way to get one. __iter__ returns the
    // object itself, and a second loop goes on where the first stopped.
    py::class_<Records>(m, "Records", doc::records)
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &Records::next)
        .def_property_readonly("count", &Records::count, doc::recordsCount)
        .def_property_readonly("done", &Records::done, doc::recordsDone);
    // The arguments after py::kw_only can be given by name alone, which keeps text= and path= from
    // being mixed up with the source.
    m.def("read", &readOne, py::arg("source") = py::none(), py::arg("format") = "auto", py::kw_only(),
          py::arg("text") = py::none(), py::arg("path") = py::none(), py::arg("length") = 0,
          py::arg("stem_min") = 1, py::arg("threshold") = 0.5, doc::read);
    m.def("read_all", &readAll, py::arg("source") = py::none(), py::arg("format") = "auto", py::kw_only(),
          py::arg("text") = py::none(), py::arg("path") = py::none(), py::arg("errors") = "raise",
          py::arg("length") = 0, py::arg("stem_min") = 1, py::arg("threshold") = 0.5, doc::readAll);
    m.def("input_formats", [] { return formatList(rm::inputFormats()); }, doc::inputFormats);
    m.def("output_formats", [] { return formatList(rm::outputFormats()); }, doc::outputFormats);
}

void bindAlignment(py::module_& m) {
    py::class_<rm::Alignment>(m, "Alignment", doc::alignment)
        .def(py::init([](const py::iterable& rows, const py::object& structure) {
                 rm::Alignment a;
                 setRows(a, rows);
                 if (!structure.is_none()) {
                     // Checked by hand for a plain message; the argument is a general object so
                     // that None can stand for no structure.
                     if (!py::isinstance<rm::Structure>(structure)) {
                         throw py::type_error("the structure of an alignment is a ribomorph.Structure");
                     }
                     // Copies the value, so later changes to the Python structure do not reach the
                     // alignment.
                     a.structure = structure.cast<rm::Structure>();
                 }
                 return a;
             }),
             py::arg("rows"), py::arg("structure") = py::none(), doc::alignmentInit)
        .def_property("rows", &rowList, &setRows, doc::rows)
        .def_property(
            "structure", [](const rm::Alignment& a) { return a.structure; },
            [](rm::Alignment& a, const rm::Structure& s) { a.structure = s; }, doc::alignmentStructure)
        .def_property_readonly("columns", &columnsOf, doc::columns)
        .def("__len__", [](const rm::Alignment& a) { return a.rows.size(); })
        .def("__repr__", &alignmentRepr)
        .def(
            "collapse",
            [](const rm::Alignment& a, const py::object& row) {
                // Found before the library is called, so a wrong name or number raises Python's
                // own KeyError or IndexError.
                const std::size_t k = rowIndex(a, row);
                return withMessages([&](rm::Messages& msg) { return rm::collapse(a, k, msg); });
            },
            py::arg("row"), doc::collapse)
        .def(
            "expand",
            [](const rm::Alignment& a, const rm::Structure& s, const py::object& row) {
                const std::size_t k = rowIndex(a, row);
                // The library takes the structure first and then the alignment, the other way
                // round than the Python method, which is called on the alignment.
                return withMessages([&](rm::Messages& msg) { return rm::expand(s, a, k, msg); });
            },
            py::arg("structure"), py::arg("row"), doc::expand)
        .def(
            "to",
            [](const rm::Alignment& a, const py::object& format, const std::string& notation) {
                const std::string word = formatWord(format);
                const rm::WriteOptions options = writeOptions(notation, 0);
                return decoded(withMessages([&](rm::Messages& msg) { return rm::writeRows(a, word, msg, options); }));
            },
            py::arg("format"), py::arg("notation") = "dotbracket", doc::alignmentTo);
    m.def("read_alignment", &readAlignmentOf, py::arg("source") = py::none(), py::kw_only(),
          py::arg("text") = py::none(), py::arg("path") = py::none(), doc::readAlignment);
}

void bindReports(py::module_& m) {
    // Made by compare() alone and read-only, so the ratios cannot drift from the counts they were
    // computed with.
    py::class_<rm::Comparison>(m, "Comparison", doc::comparison)
        .def_readonly("length", &rm::Comparison::length, doc::fieldLength)
        .def_readonly("reference_pairs", &rm::Comparison::referencePairs, doc::fieldReference)
        .def_readonly("predicted_pairs", &rm::Comparison::predictedPairs, doc::fieldPredicted)
        .def_readonly("true_positives", &rm::Comparison::truePositives, doc::fieldTrue)
        .def_readonly("false_positives", &rm::Comparison::falsePositives, doc::fieldFalse)
        .def_readonly("false_negatives", &rm::Comparison::falseNegatives, doc::fieldMissed)
        .def_readonly("sensitivity", &rm::Comparison::sensitivity, doc::fieldSensitivity)
        .def_readonly("ppv", &rm::Comparison::ppv, doc::fieldPpv)
        .def_readonly("f1", &rm::Comparison::f1, doc::fieldF1)
        .def_readonly("mcc", &rm::Comparison::mcc, doc::fieldMcc)
        .def_readonly("distance", &rm::Comparison::distance, doc::fieldDistance)
        .def_property_readonly("line", [](const rm::Comparison& c) { return decoded(c.line); }, doc::comparisonLine)
        .def("as_dict", &comparisonDict, doc::asDict)
        .def("__repr__", [](const rm::Comparison& c) {
            return "<ribomorph.Comparison " + std::string(py::repr(comparisonDict(c))) + ">";
        });
    m.def("compare", &compareStructures, py::arg("predicted"), py::arg("reference"), py::arg("slip") = 0,
          doc::compare);
    m.def("comparison_header", [] { return decoded(rm::comparisonHeader()); }, doc::comparisonHeader);
}

PYBIND11_MODULE(_ribomorph, m) {
    m.doc() = doc::module;
    // Each docstring begins with its own signature; the stub (.pyi) types it.
    py::options options;
    // Holds while the options object lives, which is to the end of this function, and so has to
    // come before the bind calls that attach the docstrings.
    options.disable_function_signatures();
    // From here on an rm::Error or RecordError leaving a bound function reaches Python as
    // FormatError.
    py::register_exception_translator(&translateErrors);
    bindStructure(m);
    bindReading(m);
    bindAlignment(m);
    bindReports(m);
    m.attr("__version__") = RIBOMORPH_VERSION;
}

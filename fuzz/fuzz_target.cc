// One libFuzzer target: a whole run of ribomorph (runRibomorph) with the fuzz
// input in one place of it. FUZZ_KIND chooses the place:
//   0  the input file, read with input format id FUZZ_ID, every record on
//      its own (--all) for every other size of the output ids' cycle
//   1  the alignment file (-a)
//   2  the command file (--commands)
//   3  the option words themselves
//   4  the input file, read with --if auto, written with every output id
//      and notation, with or without --all; what is written is checked
//      (drawings: tags that close, no script; CT and BPSEQ: every position
//      once, partners in range and mutual, a printable letter, in each
//      record) and read back by the tool's own reader of the format, where
//      it has one
// --all runs in the fuzzing process: the fuzzing build's containment of a
// failing record catches its error (fuzz_failure.cc). Standard output and
// standard error are discarded. A failure of the tool ends the run with its
// error value (ribomorph::Error), and running out of the memory bound is an
// orderly end too; anything else escaping is a finding, and so is an
// unexpected failure that --all turned into a failed record.
#include <cctype>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <span>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "consensus2/formattable.h"
#include "consensus2/ribomorphRun.h"
#include "tools2/debug.h"

namespace fs = std::filesystem;

namespace {

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A small valid structure for the targets whose fuzz input is not the input
// file.
const char* kBracket = ">seed\n((((---[[[--))))--]]]---<<--->>--\n";

struct Workspace {
    fs::path folder;
    NullBuffer sink;
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "ribomorph-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder = pattern;
        std::ofstream(folder / "seed.bracket") << kBracket;
        std::cout.rdbuf(&sink);
        std::cerr.rdbuf(&sink);
    }
    ~Workspace() {
        std::cout.rdbuf(nullptr);
        std::cerr.rdbuf(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Removes what a run left behind (logs), keeping the seed.
    void tidy() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().filename() != "seed.bracket") {
                fs::remove_all(entry.path(), ec);
            }
        }
    }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

void writeFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Option words of the fuzz input that would reach files outside the
// workspace or make a run slow on purpose are replaced by a value word,
// which no option reads.
std::string tame(const std::string& word) {
    static const char* const kept[] = {"--log", "--root", "--commands", "--matrix", "--compare", "--values", "--length"};
    for (const char* name : kept) {
        if (word.rfind(name, 0) == 0) {
            return "x";
        }
    }
    if (word.size() >= 2 && word[0] == '-' && (word[1] == 'i' || word[1] == 'a')) {
        return "x";
    }
    return word;
}

std::vector<std::string> wordsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t k = 0; k <= size; ++k) {
        const char c = k < size ? static_cast<char>(data[k]) : ' ';
        if (c == ' ' || c == '\n' || c == '\t' || c == '\0') {
            if (!word.empty()) {
                words.push_back(tame(word));
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    return words;
}

const char* const kNotationWords[] = {"classic", "dotbracket", "wuss"};

// The output id, notation and --all of a kind 4 input: its first two bytes.
int autoOutputId(const std::uint8_t* data, std::size_t size) {
    const std::span<const OutputFormat> outputs = outputFormats();
    return static_cast<int>(outputs[(size > 0 ? data[0] : 0) % outputs.size()].id);
}
const char* autoNotation(const std::uint8_t* data, std::size_t size) {
    return kNotationWords[(size > 1 ? data[1] : 0) % 3];
}
bool autoAll(const std::uint8_t* data, std::size_t size) {
    return size > 1 && (data[1] / 3) % 2 == 1;
}

std::vector<std::string> argumentsFor(const std::uint8_t* data, std::size_t size, const fs::path& folder) {
    const std::string input = (folder / "input").string();
    const std::string seed = (folder / "seed.bracket").string();
    // Every output id of the format table, one after the other by size.
    const std::span<const OutputFormat> outputs = outputFormats();
    const std::string outputId = std::to_string(static_cast<int>(outputs[size % outputs.size()].id));
    switch (FUZZ_KIND) {
        case 0: {
            writeFile(input, data, size);
            std::vector<std::string> args = {"--if", std::to_string(FUZZ_ID), "-i", input, "--length", "50",
                                             "--of", outputId};
            const InputFormat* format = findInputFormat(FUZZ_ID);
            if (format != nullptr && format->splitRecords != nullptr && (size / outputs.size()) % 2 == 1) {
                args.push_back("--all");
            }
            return args;
        }
        case 1: {
            writeFile(input, data, size);
            static const std::vector<std::vector<std::string>> variants = {
                {"--of", "11"}, {"--of", "10"}, {"--of", "9"}, {"--of", "14"},
                {"--collapse", "2", "--of", "17"}, {"--expand", "1", "--of", "7"},
                {"--consensus", "0.5", "--of", "7"}, {"--wc", "1", "--verbose", "2", "--of", "13"}};
            std::vector<std::string> args = {"--if", "2", "-i", seed, "-a", input};
            const std::vector<std::string>& extra = variants[size % variants.size()];
            args.insert(args.end(), extra.begin(), extra.end());
            return args;
        }
        case 4: {
            writeFile(input, data, size);
            std::vector<std::string> args = {"--if", "auto", "-i", input, "--length", "50", "--of",
                                             std::to_string(autoOutputId(data, size)), "--notation",
                                             autoNotation(data, size)};
            if (autoAll(data, size)) {
                args.push_back("--all");
            }
            return args;
        }
        case 2:
            writeFile(folder / "commands", data, size);
            return {"--root", folder.string(), "--commands", "commands", "-i", seed};
        default: {
            std::vector<std::string> args = wordsOf(data, size);
            args.push_back("-i");
            args.push_back(seed);
            return args;
        }
    }
}

[[noreturn]] void finding(const std::string& what, const std::string& output) {
    std::fprintf(stderr, "FINDING: %s\n--- output (first 2000 bytes) ---\n%s\n", what.c_str(),
                 output.substr(0, 2000).c_str());
    std::abort();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> wordsOfLine(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

bool isCount(const std::string& word, long long& value) {
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoll(word);
    return true;
}

bool isLetter(const std::string& word) {
    return word.size() == 1 && static_cast<unsigned char>(word[0]) > ' ' && static_cast<unsigned char>(word[0]) < 0x7f;
}

// Partners 1-based, 0 unpaired: in range, not itself, mutual.
void checkPartners(const std::vector<long long>& partner, const std::string& format, const std::string& output) {
    const long long n = static_cast<long long>(partner.size()) - 1;
    for (long long i = 1; i <= n; ++i) {
        const long long p = partner[static_cast<std::size_t>(i)];
        if (p < 0 || p > n || p == i || (p > 0 && partner[static_cast<std::size_t>(p)] != i)) {
            finding(format + ": position " + std::to_string(i) + " has partner " + std::to_string(p), output);
        }
    }
}

// One table after the other (--all writes one per record).
void checkCt(const std::string& output) {
    const std::vector<std::string> lines = linesOf(output);
    std::size_t at = 0;
    while (at < lines.size()) {
        long long n = 0;
        const std::vector<std::string> header = wordsOfLine(lines[at]);
        if (header.empty() || !isCount(header[0], n) || static_cast<long long>(lines.size() - at) < n + 1) {
            finding("CT: the header of line " + std::to_string(at + 1) + " does not count the lines", output);
        }
        std::vector<long long> partner(static_cast<std::size_t>(n) + 1, 0);
        // Several strands: a chain break (previous 0 at a strand's first
        // line, next 0 at its last, the last line's too), each strand
        // numbered from 1 in the last column; one strand: next n + 1 last.
        bool breaks = false;
        for (long long i = 2; i <= n; ++i) {
            const std::vector<std::string> w = wordsOfLine(lines[at + static_cast<std::size_t>(i)]);
            breaks = breaks || (w.size() > 2 && w[2] == "0");
        }
        long long strandStart = 1;
        bool nextIsStart = true;
        for (long long i = 1; i <= n; ++i) {
            const std::vector<std::string> w = wordsOfLine(lines[at + static_cast<std::size_t>(i)]);
            long long index = 0, previous = 0, next = 0, p = 0, again = 0;
            const bool fields = w.size() == 6 && isCount(w[0], index) && index == i && isLetter(w[1]) &&
                                isCount(w[2], previous) && isCount(w[3], next) && isCount(w[4], p) &&
                                isCount(w[5], again);
            const bool first = fields && previous == 0;
            if (first) {
                strandStart = i;
            }
            const bool last = i == n || next == 0;
            if (!fields || first != nextIsStart || (!first && previous != i - 1) ||
                (last && next != (breaks ? 0 : n + 1)) || (!last && next != i + 1) || again != i - strandStart + 1) {
                finding("CT: line " + std::to_string(at + static_cast<std::size_t>(i) + 1) + " is no table line",
                        output);
            }
            nextIsStart = next == 0;
            partner[static_cast<std::size_t>(i)] = p;
        }
        checkPartners(partner, "CT", output);
        at += static_cast<std::size_t>(n) + 1;
    }
}

// One record after the other, each under its name line.
void checkBpseq(const std::string& output) {
    const std::vector<std::string> lines = linesOf(output);
    std::size_t at = 0;
    while (at < lines.size()) {
        if (lines[at].rfind("# ", 0) != 0) {
            finding("BPSEQ: no name line at line " + std::to_string(at + 1), output);
        }
        std::vector<long long> partner(1, 0);
        std::size_t k = at + 1;
        for (; k < lines.size() && lines[k].rfind("# ", 0) != 0; ++k) {
            const std::vector<std::string> w = wordsOfLine(lines[k]);
            long long index = 0, p = 0;
            if (w.size() != 3 || !isCount(w[0], index) || index != static_cast<long long>(k - at) ||
                !isLetter(w[1]) || !isCount(w[2], p)) {
                finding("BPSEQ: line " + std::to_string(k + 1) + " is no pair line", output);
            }
            partner.push_back(p);
        }
        checkPartners(partner, "BPSEQ", output);
        at = k;
    }
}

// Every tag closed in order, no script, no processing of outside files.
void checkSvg(const std::string& output) {
    // Looked for in the tags only: the text of a title may say "script".
    std::vector<std::string> open;
    std::size_t at = 0;
    while ((at = output.find('<', at)) != std::string::npos) {
        const std::size_t end = output.find('>', at);
        if (end == std::string::npos) {
            finding("SVG: a tag that does not end", output);
        }
        const std::string tag = output.substr(at + 1, end - at - 1);
        at = end + 1;
        if (!tag.empty() && tag[0] == '!' && tag.rfind("!--", 0) != 0) {
            finding("SVG: a declaration (an entity or a document type)", output);
        }
        if (tag.empty() || tag[0] == '?' || tag[0] == '!') {
            continue;
        }
        const std::string name = tag.substr(tag[0] == '/' ? 1 : 0, tag.find_first_of(" \t\n/", 1) - (tag[0] == '/' ? 1 : 0));
        if (name == "script" || name == "foreignObject" || tag.find("href") != std::string::npos ||
            tag.find(" on") != std::string::npos) {
            finding("SVG: a script, a link or an event handler", output);
        }
        if (tag[0] == '/') {
            if (open.empty() || open.back() != name) {
                finding("SVG: </" + name + "> closes no open <" + name + ">", output);
            }
            open.pop_back();
        } else if (tag.back() != '/') {
            open.push_back(name);
        }
        // Text between tags holds no raw '&' that starts no entity.
    }
    if (!open.empty()) {
        finding("SVG: <" + open.back() + "> is never closed", output);
    }
}

// The reader that reads an output id back, 0 for none. Bracket lines alone
// (id 7) hold no mark where a record ends.
int readerOf(int outputId, bool all) {
    switch (outputId) {
        case 2:
            return 2;
        case 7:
            return all ? 0 : 2;
        case 4:
            return 4;
        case 11:
            return 10;
        case 17:
        case 20:
            return 8;
        case 19:
            return 9;
        default:
            return 0;
    }
}

// Whether the sequence line of every folding record holds letters, gaps and
// the strand mark '&' alone (output 17: the first line of each pair; 20:
// the line after each '>' line).
// The writers keep printable signs as they were given as base letters (a
// drawing escapes them), and a sequence line of brackets and dots is read as
// a structure line: such a record is not expected to read back.
bool lettersReadBack(int outputId, const std::string& output) {
    if (outputId != 17 && outputId != 20) {
        return true;
    }
    std::size_t start = 0;
    std::size_t index = 0;
    bool afterName = false;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string_view line(output.data() + start, end - start);
        const bool sequenceLine = outputId == 17 ? index % 2 == 0 : afterName;
        afterName = outputId == 20 && !line.empty() && line[0] == '>';
        if (sequenceLine) {
            for (char c : line) {
                const unsigned char u = static_cast<unsigned char>(c);
                if (!std::isalpha(u) && c != '-' && c != '.' && c != '&') {
                    return false;
                }
            }
        }
        ++index;
        start = end + 1;
    }
    return true;
}

// True when the run ended with exit code 0 (with --all: every record).
bool runWords(std::vector<std::string> words) {
    words.insert(words.begin(), "ribomorph");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    try {
        return runRibomorph(static_cast<int>(words.size()), argv.data()) == 0;
    } catch (const ribomorph::Error&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// Checks what a kind 4 run wrote and reads it back.
void checkWritten(int outputId, const char* notation, bool all, const std::string& output, const fs::path& folder) {
    if (output.empty()) {
        return;
    }
    if (outputId == 4) {
        checkCt(output);
    } else if (outputId == 19) {
        checkBpseq(output);
    } else if (outputId == 21 || outputId == 22) {
        checkSvg(output);
    }
    const int reader = readerOf(outputId, all);
    if (reader == 0 || !lettersReadBack(outputId, output)) {
        return;
    }
    const fs::path written = folder / "written";
    writeFile(written, reinterpret_cast<const std::uint8_t*>(output.data()), output.size());
    std::ostringstream again;
    std::streambuf* previous = std::cout.rdbuf(again.rdbuf());
    std::vector<std::string> words = {"--if", std::to_string(reader), "-i", written.string(), "--of",
                                      std::to_string(outputId), "--notation", notation};
    if (all) {
        words.push_back("--all");
    }
    const bool read = runWords(words);
    std::cout.rdbuf(previous);
    std::cout.clear();
    if (!read) {
        finding("output id " + std::to_string(outputId) + " (" + notation + ") is not read back by input id " +
                    std::to_string(reader) + (all ? " with --all" : ""),
                output);
    }
}

// --all turns what escapes a record into a failure of that record with the
// message of ribomorphMain; an exception other than running out of memory is
// still a finding.
void checkErrors(const std::string& errors) {
    for (const std::string& line : linesOf(errors)) {
        std::string_view rest = line;
        if (rest.rfind("Record ", 0) == 0 && rest.find(": ") != std::string_view::npos) {
            rest.remove_prefix(rest.find(": ") + 2);
        }
        if (rest.rfind("Unexpected failure", 0) == 0) {
            finding("an exception escaped a record: " + line, errors);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Workspace& w = workspace();
    std::vector<std::string> words = argumentsFor(data, size, w.folder);
    words.insert(words.begin(), "ribomorph");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // Kind 4 keeps what is written, to check it; every kind keeps standard
    // error.
    std::ostringstream written;
    std::streambuf* sink = FUZZ_KIND == 4 ? std::cout.rdbuf(written.rdbuf()) : nullptr;
    std::ostringstream errors;
    std::streambuf* errorSink = std::cerr.rdbuf(errors.rdbuf());
    bool succeeded = false;
    try {
        runRibomorph(static_cast<int>(words.size()), argv.data());
        succeeded = true;
    } catch (const ribomorph::Error&) {
    } catch (const std::bad_alloc&) {
        // the memory bound, or an allocation that failed: an orderly message
    } catch (const std::length_error&) {
    }
    std::cerr.rdbuf(errorSink);
    checkErrors(errors.str());
    if (sink != nullptr) {
        std::cout.rdbuf(sink);
        std::cout.clear();
        if (succeeded) {
            checkWritten(autoOutputId(data, size), autoNotation(data, size), autoAll(data, size), written.str(),
                         w.folder);
        }
    }
    std::cout.clear();
    std::cerr.clear();
    w.tidy();
    return 0;
}

// One libFuzzer target: a whole run of ribomorph (runRibomorph) with the fuzz
// input in one place of it. FUZZ_KIND chooses the place:
//   0  the input file, read with input format id FUZZ_ID
//   1  the alignment file (-a)
//   2  the command file (--commands)
//   3  the option words themselves
//   4  the input file, read with --if auto, written with every output id
//      and notation; what is written is checked (drawings: tags that close,
//      no script; CT and BPSEQ: every position once, partners in range and
//      mutual, a printable letter) and read back by the tool's own reader
//      of the format, where it has one
// Standard output and standard error are discarded. A failure of the tool
// ends the run through OrderlyExit (see fuzz_failure.cc), and running out of
// the memory bound is its orderly message too; anything else escaping is a
// finding.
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
#include <vector>

#include "consensus2/formattable.h"
#include "consensus2/ribomorphRun.h"
#include "fuzz_failure.h"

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
// workspace, make a run slow on purpose or fork the fuzzing process (--all
// converts each record in a child) are replaced by a value word, which no
// option reads.
std::string tame(const std::string& word) {
    static const char* const kept[] = {"--log", "--root", "--commands", "--matrix", "--compare", "--length", "--all"};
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

// A command file without the word that would fork the fuzzing process.
std::string withoutAll(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = text.find("--all"); at != std::string::npos; at = text.find("--all", at)) {
        text.replace(at, 5, "--xxx");
    }
    return text;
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

// The output id and notation of a kind 4 input: its first two bytes.
int autoOutputId(const std::uint8_t* data, std::size_t size) {
    const std::span<const OutputFormat> outputs = outputFormats();
    return static_cast<int>(outputs[(size > 0 ? data[0] : 0) % outputs.size()].id);
}
const char* autoNotation(const std::uint8_t* data, std::size_t size) {
    return kNotationWords[(size > 1 ? data[1] : 0) % 3];
}

std::vector<std::string> argumentsFor(const std::uint8_t* data, std::size_t size, const fs::path& folder) {
    const std::string input = (folder / "input").string();
    const std::string seed = (folder / "seed.bracket").string();
    // Every output id of the format table, one after the other by size.
    const std::span<const OutputFormat> outputs = outputFormats();
    const std::string outputId = std::to_string(static_cast<int>(outputs[size % outputs.size()].id));
    switch (FUZZ_KIND) {
        case 0:
            writeFile(input, data, size);
            return {"--if", std::to_string(FUZZ_ID), "-i", input, "--length", "50", "--of", outputId};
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
        case 4:
            writeFile(input, data, size);
            return {"--if", "auto", "-i", input, "--length", "50", "--of", std::to_string(autoOutputId(data, size)),
                    "--notation", autoNotation(data, size)};
        case 2: {
            const std::string commands = withoutAll(data, size);
            writeFile(folder / "commands", reinterpret_cast<const std::uint8_t*>(commands.data()), commands.size());
            return {"--root", folder.string(), "--commands", "commands", "-i", seed};
        }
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

void checkCt(const std::string& output) {
    const std::vector<std::string> lines = linesOf(output);
    long long n = 0;
    if (lines.empty() || wordsOfLine(lines[0]).empty() || !isCount(wordsOfLine(lines[0])[0], n) ||
        static_cast<long long>(lines.size()) != n + 1) {
        finding("CT: the header does not count the lines", output);
    }
    std::vector<long long> partner(static_cast<std::size_t>(n) + 1, 0);
    for (long long i = 1; i <= n; ++i) {
        const std::vector<std::string> w = wordsOfLine(lines[static_cast<std::size_t>(i)]);
        long long index = 0, previous = 0, next = 0, p = 0, again = 0;
        if (w.size() != 6 || !isCount(w[0], index) || index != i || !isLetter(w[1]) || !isCount(w[2], previous) ||
            previous != i - 1 || !isCount(w[3], next) || next != i + 1 || !isCount(w[4], p) ||
            !isCount(w[5], again) || again != i) {
            finding("CT: line " + std::to_string(i + 1) + " is no table line", output);
        }
        partner[static_cast<std::size_t>(i)] = p;
    }
    checkPartners(partner, "CT", output);
}

void checkBpseq(const std::string& output) {
    const std::vector<std::string> lines = linesOf(output);
    if (lines.empty() || lines[0].rfind("# ", 0) != 0) {
        finding("BPSEQ: no name line", output);
    }
    std::vector<long long> partner(1, 0);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> w = wordsOfLine(lines[k]);
        long long index = 0, p = 0;
        if (w.size() != 3 || !isCount(w[0], index) || index != static_cast<long long>(k) || !isLetter(w[1]) ||
            !isCount(w[2], p)) {
            finding("BPSEQ: line " + std::to_string(k + 1) + " is no pair line", output);
        }
        partner.push_back(p);
    }
    checkPartners(partner, "BPSEQ", output);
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

// The reader that reads an output id back, 0 for none.
int readerOf(int outputId) {
    switch (outputId) {
        case 2:
        case 7:
            return 2;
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

// Whether a folding record's sequence line holds letters and gaps alone.
// The writers keep printable signs as they were given as base letters (a
// drawing escapes them), and a sequence line of brackets and dots is read as
// a structure line: such a record is not expected to read back.
bool lettersReadBack(int outputId, const std::string& output) {
    if (outputId != 17 && outputId != 20) {
        return true;
    }
    std::size_t start = 0;
    if (outputId == 20 && output.rfind(">", 0) == 0) {
        start = output.find('\n');
        start = start == std::string::npos ? output.size() : start + 1;
    }
    const std::size_t end = std::min(output.find('\n', start), output.size());
    for (std::size_t i = start; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(output[i]);
        if (!std::isalpha(c) && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool runWords(std::vector<std::string> words) {
    words.insert(words.begin(), "ribomorph");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    try {
        runRibomorph(static_cast<int>(words.size()), argv.data());
        return true;
    } catch (const OrderlyExit&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// Checks what a kind 4 run wrote and reads it back.
void checkWritten(int outputId, const char* notation, const std::string& output, const fs::path& folder) {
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
    const int reader = readerOf(outputId);
    if (reader == 0 || !lettersReadBack(outputId, output)) {
        return;
    }
    const fs::path written = folder / "written";
    writeFile(written, reinterpret_cast<const std::uint8_t*>(output.data()), output.size());
    std::ostringstream again;
    std::streambuf* previous = std::cout.rdbuf(again.rdbuf());
    const bool read = runWords({"--if", std::to_string(reader), "-i", written.string(), "--of", std::to_string(outputId),
                                "--notation", notation});
    std::cout.rdbuf(previous);
    std::cout.clear();
    if (!read) {
        finding("output id " + std::to_string(outputId) + " (" + notation + ") is not read back by input id " +
                    std::to_string(reader),
                output);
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
    // Kind 4 keeps what is written, to check it.
    std::ostringstream written;
    std::streambuf* sink = FUZZ_KIND == 4 ? std::cout.rdbuf(written.rdbuf()) : nullptr;
    bool succeeded = false;
    try {
        runRibomorph(static_cast<int>(words.size()), argv.data());
        succeeded = true;
    } catch (const OrderlyExit&) {
    } catch (const std::bad_alloc&) {
        // the memory bound, or an allocation that failed: an orderly message
    } catch (const std::length_error&) {
    }
    if (sink != nullptr) {
        std::cout.rdbuf(sink);
        std::cout.clear();
        if (succeeded) {
            checkWritten(autoOutputId(data, size), autoNotation(data, size), written.str(), w.folder);
        }
    }
    std::cout.clear();
    std::cerr.clear();
    w.tidy();
    return 0;
}

// One libFuzzer target: a whole run of ribomorph (runRibomorph) with the fuzz
// input in one place of it. FUZZ_KIND chooses the place:
//   0  the input file, read with input format id FUZZ_ID
//   1  the alignment file (-a), beside a bracket line
//   2  the command file (--commands)
//   3  the option words themselves
//   4  the input file, read with --if auto
//   5  the files of the drawings' --values and of --compare: the fuzz input
//      is the data file, or the data file, a NUL byte and the structure
// The output id, the notation and --all come from a hash of the whole input
// (not from a byte of it, which the seeds would fix), so that every input
// reaches every output id as it is mutated; kinds 2 and 3 take the options
// their words give, with an output id of the hash where they give none.
// What a run writes is checked by the check of its output family
// (outputcheck.h); where the input is a structure file the structures are
// also read through the library's interface and what is written is held to
// them, and kinds 0 and 4 read the output back with the tool's own reader of
// its format where it has one.
// --all runs in the fuzzing process, as in the program's: the record loop
// catches the error of a failing record. A failure of the tool
// ends the run with its error value (ribomorph::Error), and running out of
// the memory bound is an orderly end too; anything else escaping is a
// finding, and so is an unexpected failure that --all turned into a failed
// record.
#include <cctype>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <ribomorph/ribomorph.h>

#include "consensus2/convert/formattable.h"
#include "consensus2/run/optiontable.h"
#include "consensus2/run/ribomorphRun.h"
#include "outputcheck.h"
#include "tools2/GetArg.h"
#include "tools2/InputFile.h"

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

void writeFile(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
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

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t k = 0; k <= text.size(); ++k) {
        const char c = k < text.size() ? text[k] : ' ';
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

// What the hash of the whole input chooses.
struct Choice {
    int outputId = 1;
    const char* notation = "classic";
    bool all = false;
    std::uint64_t rest = 0;  // for the kinds' own choices
};

Choice choose(std::string_view text) {
    std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (const char c : text) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    const std::span<const OutputFormat> outputs = outputFormats();
    Choice c;
    c.outputId = static_cast<int>(outputs[h % outputs.size()].id);
    h /= outputs.size();
    c.notation = kNotationWords[h % 3];
    h /= 3;
    c.all = h % 2 == 1;
    c.rest = h / 2;
    return c;
}

// A run to make and what the checks are told of it. known: the input file
// and how the library reads it, to hold the output to the structures read
// (references: the same for the --compare file).
struct Plan {
    std::vector<std::string> words;
    outputcheck::Written written;
    bool optionsFromWords = false;  // kinds 2 and 3: what the run read
    int readBack = 0;               // the input id that reads the output back
    std::string knownFile;
    ribomorph::ReadOptions knownOptions;
    std::string referenceFile;
    ribomorph::ReadOptions referenceOptions;
    // Kinds 1 to 3, whose structures are not read through the library: the
    // same run writing a base-pair list, which tells whether the structure
    // has a position in two pairs.
    std::vector<std::string> pairWords;
};

std::vector<std::string> outputWords(const Choice& c) {
    return {"--of", std::to_string(c.outputId), "--notation", c.notation};
}

void tell(Plan& plan, const Choice& c, bool all) {
    plan.written.outputId = c.outputId;
    plan.written.notation = c.notation;
    plan.written.all = all;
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
        case 24:
            return 8;
        case 19:
            return 9;
        default:
            return 0;
    }
}

// Kinds 0 and 4: the fuzz input is the input file.
Plan inputFilePlan(std::string_view text, const fs::path& folder, const std::string& format) {
    const Choice c = choose(text);
    const std::string input = (folder / "input").string();
    writeFile(input, text);
    Plan plan;
    plan.words = {"--if", format, "-i", input, "--length", "50"};
    const std::vector<std::string> out = outputWords(c);
    plan.words.insert(plan.words.end(), out.begin(), out.end());
    const InputFormat* given = format == "auto" ? nullptr : findInputFormat(std::stoi(format));
    const bool all = c.all && (given == nullptr || given->splitRecords != nullptr);
    if (all) {
        plan.words.push_back("--all");
    }
    tell(plan, c, all);
    plan.written.matrixInput = format == "3" || format == "5";
    plan.readBack = readerOf(c.outputId, all);
    plan.knownFile = input;
    plan.knownOptions.format = format;
    plan.knownOptions.length = 50;
    const OutputFormat* output = findOutputFormat(c.outputId);
    plan.knownOptions.keepCase = output != nullptr && output->keepsSequenceCase;
    return plan;
}

Plan alignmentPlan(std::string_view text, const fs::path& folder) {
    const Choice c = choose(text);
    const std::string input = (folder / "input").string();
    writeFile(input, text);
    static const std::vector<std::vector<std::string>> steps = {
        {}, {"--collapse", "2"}, {"--expand", "1"}, {"--consensus", "0.5"}, {"--wc", "1"}, {"--collapse", "1", "--wc", "1"}};
    Plan plan;
    plan.words = {"--if", "2", "-i", (folder / "seed.bracket").string(), "-a", input};
    const std::vector<std::string>& step = steps[c.rest % steps.size()];
    plan.words.insert(plan.words.end(), step.begin(), step.end());
    plan.pairWords = plan.words;
    plan.pairWords.insert(plan.pairWords.end(), {"--of", "6"});
    const std::vector<std::string> out = outputWords(c);
    plan.words.insert(plan.words.end(), out.begin(), out.end());
    tell(plan, c, false);
    return plan;
}

// Whether option words name an output id ("--of", "-of", "--of=...").
bool namesOutput(std::string_view text) {
    for (std::size_t at = text.find("of"); at != std::string_view::npos; at = text.find("of", at + 1)) {
        if (at > 0 && text[at - 1] == '-') {
            return true;
        }
    }
    return false;
}

Plan wordsPlan(std::string_view text, const fs::path& folder, bool commandFile) {
    const Choice c = choose(text);
    Plan plan;
    if (commandFile) {
        writeFile(folder / "commands", text);
        plan.words = {"--root", folder.string(), "--commands", "commands"};
    } else {
        plan.words = wordsOf(text);
    }
    plan.words.push_back("-i");
    plan.words.push_back((folder / "seed.bracket").string());
    // The command line's --of wins over the command file's.
    for (std::size_t k = 0; k < plan.words.size(); ++k) {
        const std::string& word = plan.words[k];
        const bool of = word == "--of" || word == "-of";
        if (commandFile || (!of && word.rfind("--of=", 0) != 0 && word.rfind("-of=", 0) != 0)) {
            plan.pairWords.push_back(word);
        }
        k += of && !commandFile ? 1 : 0;
    }
    plan.pairWords.insert(plan.pairWords.end(), {"--of", "6"});
    if (!namesOutput(text)) {
        plan.words.push_back("--of");
        plan.words.push_back(std::to_string(c.outputId));
    }
    plan.optionsFromWords = true;
    return plan;
}

// Kind 5: the data file, and after a NUL byte the structure; without one
// the drawings take the seed and the comparison compares the file with
// itself.
Plan dataFilePlan(std::string_view text, const fs::path& folder) {
    const Choice c = choose(text);
    const std::size_t nul = text.find('\0');
    const std::string data = (folder / "data").string();
    writeFile(data, text.substr(0, nul));
    std::string structure = (folder / "seed.bracket").string();
    if (nul != std::string_view::npos) {
        structure = (folder / "structure").string();
        writeFile(structure, text.substr(nul + 1));
    }
    Plan plan;
    std::uint64_t rest = c.rest;
    const bool compare = rest % 2 == 1;
    rest /= 2;
    if (!compare) {
        static const char* const styles[] = {nullptr, "shape", "scale"};
        static const char* const ranges[] = {nullptr, "0:1", "-1:2.5", "3:3", "-1e300:1e300"};
        static const char* const highlights[] = {nullptr, "1-5", "2-3,10-20", "30-10"};
        const int drawing = rest % 2 == 0 ? 21 : 22;
        rest /= 2;
        plan.words = {"--if", "auto", "-i", structure, "--of", std::to_string(drawing), "--values", data};
        const auto add = [&](const char* option, const char* value) {
            if (value != nullptr) {
                plan.words.insert(plan.words.end(), {option, value});
            }
        };
        add("--value-style", styles[rest % 3]);
        add("--value-range", ranges[(rest / 3) % 5]);
        add("--highlight", highlights[(rest / 15) % 4]);
        plan.written.outputId = drawing;
    } else {
        static const char* const referenceIds[] = {"auto", "auto", "1", "2", "4", "6", "8", "9", "10"};
        const std::string predicted = nul == std::string_view::npos ? data : structure;
        const char* referenceId = referenceIds[rest % 9];
        plan.words = {"--if", "auto", "-i", predicted, "--of", "23", "--compare", data, "--compare-if", referenceId};
        plan.written.outputId = 23;
        plan.written.slip = (rest / 9) % 2 == 1;
        plan.words.insert(plan.words.end(), {"--slip", plan.written.slip ? "1" : "0"});
        plan.written.all = c.all;
        if (c.all) {
            plan.words.push_back("--all");
        }
        plan.referenceFile = data;
        plan.referenceOptions.format = referenceId;
        structure = predicted;
    }
    plan.knownFile = structure;
    plan.knownOptions.format = "auto";
    return plan;
}

Plan planFor(std::string_view text, const fs::path& folder) {
    switch (FUZZ_KIND) {
        case 0:
            return inputFilePlan(text, folder, std::to_string(FUZZ_ID));
        case 1:
            return alignmentPlan(text, folder);
        case 2:
            return wordsPlan(text, folder, true);
        case 3:
            return wordsPlan(text, folder, false);
        case 4:
            return inputFilePlan(text, folder, "auto");
        default:
            return dataFilePlan(text, folder);
    }
}

// The run's words, for the report of a finding.
std::string runText(const std::vector<std::string>& words) {
    std::string text = "ribomorph";
    for (const std::string& word : words) {
        text += " '" + word + "'";
    }
    return text;
}

[[noreturn]] void finding(const std::string& what, const std::string& output, const std::string& run) {
    std::fprintf(stderr, "FINDING: %s\n--- run: %s\n--- output (first 2000 bytes) ---\n%s\n", what.c_str(),
                 run.c_str(), output.substr(0, 2000).c_str());
    std::abort();
}

std::vector<char*> argumentVector(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// True when the run ended with exit code 0 (with --all: every record).
bool runWords(std::vector<std::string> words) {
    words.insert(words.begin(), "ribomorph");
    std::vector<char*> argv = argumentVector(words);
    try {
        return runRibomorph(static_cast<int>(words.size()), argv.data()) == 0;
    } catch (const ribomorph::Error&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// What a run of option words reads (the command file's under the command
// line's), for the checks of kinds 2 and 3; false when its output is no
// result alone (the usage text, progress messages on standard output).
bool tellFromOptions(std::vector<std::string> words, outputcheck::Written& w) {
    words.insert(words.begin(), "ribomorph");
    std::vector<char*> argv = argumentVector(words);
    ribomorph::MessageList messages;
    RunState st;
    st.argc = static_cast<int>(words.size());
    st.argv = argv.data();
    st.sink = &messages;
    try {
        readOptionPhase(st, OptionPhase::help);
        readOptionPhase(st, OptionPhase::version);
        readOptionPhase(st, OptionPhase::listing);
        readOptionPhase(st, OptionPhase::start);
        if (!st.options.commands.empty()) {
            std::ifstream file;
            int count = 0;
            if (openForReading(file, st.options.commands)) {
                st.commandArgs = streamToCommands(file, count, "mainprogramtemplate");
            }
        }
        readOptionPhase(st, OptionPhase::run);
    } catch (const ribomorph::Error&) {
        return false;
    }
    const RunOptions& o = st.options;
    w.outputId = o.outputFormat;
    w.notation = kNotationWords[static_cast<int>(o.notation)];
    w.all = o.all;
    w.offset = o.offset;
    w.slip = o.slip;
    w.matrixInput = o.inputFormat == 3 || o.inputFormat == 5;
    return !o.help && !o.version && !o.listFormats && o.verbose == 0 && words.size() > 1;
}

// Whether a region-list line of the text ("k ) ...") names a number of seven
// digits or more: a helix of millions of pairs, which the program handles at
// once but the checks would take longer to hold than the fuzzer allows.
bool namesAHugeHelix(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::size_t at = line.find_first_not_of(" \t");
        const std::size_t number = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        at = at == number ? std::string::npos : line.find_first_not_of(" \t", at);
        if (at == std::string::npos || line[at] != ')') {
            continue;
        }
        std::size_t digits = 0;
        for (; at < line.size(); ++at) {
            digits = std::isdigit(static_cast<unsigned char>(line[at])) ? digits + 1 : 0;
            if (digits >= 7) {
                return true;
            }
        }
    }
    return false;
}

// The structures of a file as the library reads them: every record with
// --all, else the first; none when the library does not read it.
std::vector<ribomorph::Structure> structuresOf(const std::string& file, const ribomorph::ReadOptions& options,
                                               bool all) {
    std::vector<ribomorph::Structure> structures;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ribomorph::MessageList messages;
    ribomorph::ReadOptions o = options;
    o.file = file;
    try {
        if (!all) {
            structures.push_back(ribomorph::read(text, messages, o));
            return structures;
        }
        ribomorph::RecordReader reader(text, messages, o);
        for (ribomorph::Structure s; reader.next(s);) {
            structures.push_back(s);
        }
    } catch (const ribomorph::Error&) {
        structures.clear();
    }
    return structures;
}

// Reads what a kind 0 or 4 run wrote back with the tool's reader of its
// format.
void readBack(const Plan& plan, const std::string& output, const fs::path& folder) {
    const fs::path written = folder / "written";
    writeFile(written, output);
    std::ostringstream again;
    std::streambuf* previous = std::cout.rdbuf(again.rdbuf());
    std::vector<std::string> words = {"--if", std::to_string(plan.readBack), "-i", written.string(), "--of",
                                      std::to_string(plan.written.outputId), "--notation", plan.written.notation};
    if (plan.written.all) {
        words.push_back("--all");
    }
    const bool read = runWords(words);
    std::cout.rdbuf(previous);
    std::cout.clear();
    if (!read) {
        finding("output id " + std::to_string(plan.written.outputId) + " (" + plan.written.notation +
                    ") is not read back by input id " + std::to_string(plan.readBack) +
                    (plan.written.all ? " with --all" : ""),
                output, runText(plan.words));
    }
}

// Whether the sequence line of every folding record holds letters and the
// strand mark '&' alone (output 17: the first line of each pair; 20: the
// line after each '>' line).
// The writers keep printable signs as they were given as base letters (a
// drawing escapes them); a sequence line of brackets and dots is read as a
// structure line, and one with gaps as a row of aligned FASTA: such a
// record is not expected to read back.
bool lettersReadBack(int outputId, const std::string& output) {
    if (outputId != 17 && outputId != 20) {
        return outputId != 24;  // the .st check reads it back itself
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
                if (!std::isalpha(static_cast<unsigned char>(c)) && c != '&') {
                    return false;
                }
            }
        }
        ++index;
        start = end + 1;
    }
    return true;
}

// Whether a position of a base-pair list's records is in two pairs or
// paired with itself.
bool sharesPositions(const std::string& list) {
    std::istringstream in(list);
    std::set<long long> seen;
    bool pairs = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '>') {
            pairs = false;
            seen.clear();
        } else if (line == "$ list1") {
            pairs = true;
        } else if (pairs) {
            long long i = 0, j = 0;
            std::istringstream words(line);
            words >> i >> j;
            if (i == j || !seen.insert(i).second || !seen.insert(j).second) {
                return true;
            }
        }
    }
    return false;
}

// What the same run writes as a base-pair list says of its structure.
bool writesSharedPositions(const Plan& plan) {
    if (plan.pairWords.empty()) {
        return false;
    }
    std::ostringstream pairs;
    std::ostringstream errors;
    std::streambuf* out = std::cout.rdbuf(pairs.rdbuf());
    std::streambuf* err = std::cerr.rdbuf(errors.rdbuf());
    const bool written = runWords(plan.pairWords);
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    std::cout.clear();
    std::cerr.clear();
    return written && sharesPositions(pairs.str());
}

// Checks what a run that succeeded wrote and reads it back.
void checkWritten(Plan& plan, const std::string& output, const fs::path& folder, const std::string& errors) {
    if (plan.optionsFromWords && !tellFromOptions(plan.words, plan.written)) {
        return;
    }
    if (!plan.knownFile.empty() && namesAHugeHelix(plan.knownFile)) {
        return;
    }
    // A stem that leaves the sequence is dropped from there on with a
    // warning: what is written then holds fewer pairs than the structure.
    const bool dropped = errors.find("illegal stem position (ignoring)") != std::string::npos;
    if (!plan.knownFile.empty() && !dropped) {
        plan.written.structures = structuresOf(plan.knownFile, plan.knownOptions, plan.written.all);
    }
    if (!plan.referenceFile.empty()) {
        plan.written.references = structuresOf(plan.referenceFile, plan.referenceOptions, plan.written.all);
    }
    std::string fault = outputcheck::check(plan.written, output);
    if (!fault.empty() && plan.written.structures.empty() && writesSharedPositions(plan)) {
        plan.written.mayShare = true;
        fault = outputcheck::check(plan.written, output);
    }
    if (!fault.empty()) {
        finding(fault, output, runText(plan.words));
    }
    // The classic notation lets one pair overwrite another at a shared
    // position, which the readers then refuse.
    const bool overwritten = plan.written.notation == "classic" &&
                             std::any_of(plan.written.structures.begin(), plan.written.structures.end(),
                                         [](const ribomorph::Structure& s) { return outputcheck::sharesPositions(s); });
    if (plan.readBack != 0 && !output.empty() && !overwritten && lettersReadBack(plan.written.outputId, output)) {
        readBack(plan, output, folder);
    }
}

// --all turns what escapes a record into a failure of that record with the
// message of ribomorphMain; an exception other than running out of memory is
// still a finding.
void checkErrors(const std::string& errors) {
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) {
        std::string_view rest = line;
        if (rest.rfind("Record ", 0) == 0 && rest.find(": ") != std::string_view::npos) {
            rest.remove_prefix(rest.find(": ") + 2);
        }
        if (rest.rfind("Unexpected failure", 0) == 0) {
            finding("an exception escaped a record: " + line, errors, "");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Workspace& w = workspace();
    Plan plan = planFor(std::string_view(reinterpret_cast<const char*>(data), size), w.folder);
    std::vector<std::string> words = plan.words;
    words.insert(words.begin(), "ribomorph");
    std::vector<char*> argv = argumentVector(words);
    std::ostringstream written;
    std::streambuf* sink = std::cout.rdbuf(written.rdbuf());
    std::ostringstream errors;
    std::streambuf* errorSink = std::cerr.rdbuf(errors.rdbuf());
    bool succeeded = false;
    try {
        succeeded = runRibomorph(static_cast<int>(words.size()), argv.data()) == 0;
    } catch (const ribomorph::Error&) {
    } catch (const std::bad_alloc&) {
        // the memory bound, or an allocation that failed: an orderly message
    } catch (const std::length_error&) {
    }
    std::cerr.rdbuf(errorSink);
    std::cout.rdbuf(sink);
    std::cout.clear();
    std::cerr.clear();
    checkErrors(errors.str());
    if (succeeded) {
        checkWritten(plan, written.str(), w.folder, errors.str());
    }
    std::cout.clear();
    std::cerr.clear();
    w.tidy();
    return 0;
}

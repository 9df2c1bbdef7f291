// The libFuzzer target of the library's public interface
// (include/ribomorph/ribomorph.h), called in a loop in one process: the
// fuzz input after its first two bytes is read as the input format the
// first byte names (or auto), with the letters' case as the program reads
// them for the output the second names, record by record, and each structure read is written in
// every output format (the longest structures in one, chosen by a hash of
// the whole input, with the notation), annotated as a .st file, cut to its
// nested pairs, compared with that and drawn; the same text is also read as
// an alignment, written as Stockholm, collapsed to its first row and
// expanded back. Every text written is checked by the check of its output
// family and held to the structure it was written from (outputcheck.h). A
// failure must come as ribomorph::Error; anything else escaping (another
// exception, a crash, a sanitizer report, a leak) is a finding, and so is a
// call that ends the process or a text the checks refuse.
#include <ribomorph/ribomorph.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "outputcheck.h"

namespace {

// The records read and the structures drawn are bounded, so that one input
// stays quick (a million in one process take well under an hour).
constexpr std::size_t kMostRecords = 8;
constexpr std::size_t kLongestDrawn = 500;
// Structures up to this length are written in every output format.
constexpr std::size_t kLongestInEveryFormat = 500;

const char* const kNotations[] = {"classic", "dotbracket", "wuss"};

std::uint64_t hashOf(std::string_view text) {
    std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (const char c : text) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return h;
}

void expectSound(const outputcheck::Written& w, const std::string& text) {
    if (const std::string fault = outputcheck::check(w, text); !fault.empty()) {
        std::fprintf(stderr, "FINDING: %s\n--- written (first 2000 bytes) ---\n%s\n", fault.c_str(),
                     text.substr(0, 2000).c_str());
        std::abort();
    }
}

outputcheck::Written writtenFrom(const ribomorph::Structure& s, int outputId, const std::string& notation) {
    outputcheck::Written w;
    w.outputId = outputId;
    w.notation = notation;
    w.structures.push_back(s);
    return w;
}

template <typename Call>
void attempt(Call&& call) {
    try {
        call();
    } catch (const ribomorph::Error&) {
    }
}

// Writes the structure in one output format and checks the text.
void writeAndCheck(const ribomorph::Structure& s, const ribomorph::FormatInfo& format, const std::string& notation,
                   ribomorph::Messages& messages) {
    attempt([&] {
        ribomorph::WriteOptions options;
        options.notation = notation;
        expectSound(writtenFrom(s, format.id, notation), ribomorph::write(s, format.name, messages, options));
    });
}

void useStructure(const ribomorph::Structure& s, std::uint64_t hash, ribomorph::Messages& messages) {
    static const std::vector<ribomorph::FormatInfo> outputs = ribomorph::outputFormats();
    const std::string notation = kNotations[(hash / outputs.size()) % 3];
    if (s.length <= kLongestInEveryFormat) {
        for (const ribomorph::FormatInfo& format : outputs) {
            writeAndCheck(s, format, notation, messages);
        }
    } else {
        writeAndCheck(s, outputs[hash % outputs.size()], notation, messages);
    }
    attempt([&] {
        const ribomorph::Structure flat = ribomorph::nested(s, messages);
        const bool slip = s.pairs.size() % 2 == 1;
        const ribomorph::Comparison c = ribomorph::compare(flat, s, messages, slip);
        outputcheck::Written w = writtenFrom(flat, 23, notation);
        w.references.push_back(s);
        w.slip = slip;
        expectSound(w, ribomorph::comparisonHeader() + "\n" + c.line + "\n");
    });
    if (s.length <= kLongestDrawn) {
        attempt([&] { expectSound(writtenFrom(s, 24, notation), ribomorph::annotate(s, messages)); });
        attempt([&] {
            expectSound(writtenFrom(s, 22, notation), ribomorph::draw(s, ribomorph::Drawing::arcs, messages));
        });
    }
}

void readRecords(const std::string& text, const ribomorph::ReadOptions& options, std::uint64_t hash) {
    ribomorph::MessageList messages;
    try {
        ribomorph::RecordReader reader(text, messages, options);
        ribomorph::Structure s;
        for (std::size_t k = 0; k < kMostRecords; ++k) {
            try {
                if (!reader.next(s)) {
                    break;
                }
            } catch (const ribomorph::Error&) {
                continue;
            }
            useStructure(s, hash, messages);
        }
    } catch (const ribomorph::Error&) {
    }
}

void readAsAlignment(const std::string& text, const std::string& notation) {
    ribomorph::MessageList messages;
    try {
        const ribomorph::Alignment alignment = ribomorph::readAlignment(text, messages);
        ribomorph::WriteOptions options;
        options.notation = notation;
        outputcheck::Written w = writtenFrom(alignment.structure, 11, notation);
        if (alignment.rows.empty() || alignment.structure.length != alignment.rows[0].sequence.size()) {
            w.structures.clear();
        }
        expectSound(w, ribomorph::writeRows(alignment, "stockholm", messages, options));
        const ribomorph::Structure row = ribomorph::collapse(alignment, 0, messages);
        ribomorph::expand(row, alignment, 0, messages);
    } catch (const ribomorph::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    static const std::vector<ribomorph::FormatInfo> inputs = ribomorph::inputFormats();
    static const std::vector<ribomorph::FormatInfo> outputs = ribomorph::outputFormats();
    const std::string whole(reinterpret_cast<const char*>(data), size);
    const std::uint64_t hash = hashOf(whole);
    ribomorph::ReadOptions options;
    const std::size_t input = data[0] % (inputs.size() + 1);
    options.format = input == inputs.size() ? "auto" : inputs[input].name;
    options.length = data[0] % 3 == 0 ? 0 : 50;
    // The letters' case as the program reads them for the output the
    // second byte names (the checks do not look at it).
    options.keepCase = outputs[data[1] % outputs.size()].keepsCase;
    const std::string text = whole.substr(2);
    readRecords(text, options, hash);
    readAsAlignment(text, kNotations[hash % 3]);
    return 0;
}

// The library in one process: the shipped examples converted, compared,
// annotated, cut down to their nested pairs and carried between an
// alignment and one of its sequences, then 10,000 malformed inputs, each
// of which must come back as an error value.
//
//   library_example EXAMPLES_FOLDER
//
// Each result is written under a line "== WHAT", as the command line would
// write it; the last line counts the malformed inputs and their errors.
// Exit code 0 when every call did what it should, 1 otherwise.
#include <ribomorph/ribomorph.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Every warning and note on standard error, as the command line writes them.
class ToStandardError : public ribomorph::Messages {
public:
    void warning(std::string_view text) override { std::cerr << text << '\n'; }
    void note(std::string_view text) override { std::cerr << text << '\n'; }
    void progress(std::string_view text) override { std::cerr << text << '\n'; }
};

void section(const std::string& what, const std::string& text) {
    std::cout << "== " << what << '\n' << text;
}

// Conversions of one structure into several outputs.
void convertExamples(const std::string& folder, ribomorph::Messages& messages) {
    const ribomorph::Structure trna = ribomorph::readFile(folder + "/tRNA.ct", messages);
    for (const char* output : {"bracket", "dbn", "bpseq", "regions", "pseudoviewer"}) {
        section(std::string("tRNA.ct as ") + output, ribomorph::write(trna, output, messages));
    }
    ribomorph::WriteOptions wuss;
    wuss.notation = "wuss";
    section("tRNA.ct as 7 in wuss", ribomorph::write(trna, "7", messages, wuss));
    // A text read with its format named, and a pseudoknot in the paged
    // notation.
    ribomorph::ReadOptions bracket;
    bracket.format = "bracket";
    bracket.file = folder + "/pseudoknot.bracket";
    const ribomorph::Structure knot = ribomorph::readFile(bracket.file, messages, bracket);
    ribomorph::WriteOptions dotbracket;
    dotbracket.notation = "dotbracket";
    section("pseudoknot.bracket as 7 in dotbracket", ribomorph::write(knot, "bracket", messages, dotbracket));
    section("pseudoknot.bracket nested, as 7", ribomorph::write(ribomorph::nested(knot, messages), "7", messages));
}

// The prediction against the reference, the annotation and a drawing.
void compareAndAnnotate(const std::string& folder, ribomorph::Messages& messages) {
    const ribomorph::Structure reference = ribomorph::readFile(folder + "/tRNA.ct", messages);
    const ribomorph::Structure predicted = ribomorph::readFile(folder + "/tRNA.predicted.dbn", messages);
    const ribomorph::Comparison c = ribomorph::compare(predicted, reference, messages);
    section("tRNA.predicted.dbn against tRNA.ct", ribomorph::comparisonHeader() + "\n" + c.line + "\n");
    std::printf("== the comparison's figures\nsensitivity %.4f, PPV %.4f, %zu of %zu pairs found\n", c.sensitivity,
                c.ppv, c.truePositives, c.referencePairs);
    section("tRNA.ct annotated", ribomorph::annotate(reference, messages));
    const std::string svg = ribomorph::draw(reference, ribomorph::Drawing::arcs, messages);
    std::printf("== tRNA.ct drawn as arcs\n%zu bytes of SVG\n", svg.size());
}

// The whole content of a file.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// An alignment, a row's structure and the way back; the records of a file
// one by one.
void alignmentAndRecords(const std::string& folder, ribomorph::Messages& messages) {
    const ribomorph::Alignment alignment = ribomorph::readAlignment(fileText(folder + "/tRNA.sto"), messages);
    const ribomorph::Structure row = ribomorph::collapse(alignment, 0, messages);
    section("tRNA.sto collapsed to row 1, as 20", ribomorph::write(row, "dbn", messages));
    const ribomorph::Structure back = ribomorph::expand(row, alignment, 0, messages);
    section("back to the columns, as 7", ribomorph::write(back, "bracket", messages));
    section("tRNA.sto rows, as 10", ribomorph::writeRows(alignment, "row-bracket", messages));

    ribomorph::RecordReader reader(fileText(folder + "/tRNA.rnafold"), messages);
    ribomorph::Structure record;
    while (reader.next(record)) {
        section("record " + std::to_string(reader.done()) + " of tRNA.rnafold, " + record.name + ", as 7",
                ribomorph::write(record, "7", messages));
    }
}

// A malformed input of each kind in turn, made different by k.
std::string malformed(unsigned k, std::string& format) {
    const std::string n = std::to_string(k % 97 + 3);
    switch (k % 5) {
        case 0:  // a CT whose count promises more lines than it has
            format = "ct";
            return n + " x\n1 G 0 2 0 1\n";
        case 1:  // a closing bracket without an opening one
            format = "bracket";
            return ">b" + n + "\n" + std::string(k % 7, '.') + ")((" + n + "\n";
        case 2:  // a BPSEQ line that is no pair line
            format = "bpseq";
            return "1 G 0\n2 C " + n + "x\n";
        case 3:  // nothing the detection knows
            format = "auto";
            return "%%" + n + " not a structure " + std::string(k % 11, '#') + "\n";
        default:  // a partner beyond the end of the table
            format = "ct";
            return "2 t\n1 G 0 2 " + n + "9 1\n2 C 1 3 0 2\n";
    }
}

// 10,000 malformed inputs read and written in this process: each must
// throw ribomorph::Error and nothing else.
bool survivesMalformedInputs() {
    std::size_t errors = 0;
    std::size_t other = 0;
    std::cout << "== the first malformed inputs' errors, by kind\n";
    for (unsigned k = 0; k < 10000; ++k) {
        ribomorph::MessageList messages;
        ribomorph::ReadOptions options;
        const std::string text = malformed(k, options.format);
        try {
            const ribomorph::Structure s = ribomorph::read(text, messages, options);
            ribomorph::write(s, "ct", messages);
        } catch (const ribomorph::Error& e) {
            ++errors;
            if (k < 5) {
                std::cout << ribomorph::errorKindName(e.kind()) << ": " << e.text() << '\n';
            }
        } catch (...) {
            ++other;
        }
    }
    std::cout << "== malformed inputs\n10000 read, " << errors << " errors, " << other << " other failures\n";
    return errors == 10000 && other == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: library_example EXAMPLES_FOLDER\n";
        return 1;
    }
    const std::string folder = argv[1];
    ToStandardError messages;
    try {
        convertExamples(folder, messages);
        compareAndAnnotate(folder, messages);
        alignmentAndRecords(folder, messages);
    } catch (const ribomorph::Error& e) {
        std::cerr << e.text() << '\n';
        return 1;
    }
    return survivesMalformedInputs() ? 0 : 1;
}

// The public interface (include/ribomorph/ribomorph.h) held to the program:
// a structure read and written through the library gives the bytes that
// ribomorph writes for the same file and ids, and a failure the error the
// program reports; the steps, the comparison and the alignment calls agree
// with their options; and the library writes nothing on the standard
// streams, keeps nothing between calls and says where a failure lies.
#include <gtest/gtest.h>

#include <ribomorph/ribomorph.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {

// The closing slash lets a file name be appended with a plain +. The program is run in a temporary
// folder of its own, so the examples are named from the source folder and not by a path relative
// to the test's working directory.
const std::string kExamples = std::string(RIBOMORPH_SOURCE_DIR) + "/examples/";

// Reading with the format given.
ribomorph::ReadOptions given(const std::string& format) {
    // Fields other than the format stay at their defaults, so a caller that needs a length or a
    // file name sets it on the returned copy, as the region list tests do.
    ribomorph::ReadOptions options;
    options.format = format;
    return options;
}

// A file that cannot be read is recorded as a test failure, but the function still returns, so the
// caller goes on with whatever text was read.
std::string fileText(const fs::path& path) {
    std::string text;
    EXPECT_TRUE(readWholeFile(path, text)) << path;
    return text;
}

// The error the call throws.
ribomorph::Error errorOf(const std::function<void()>& call) {
    // An exception of another type is not caught here and passes on to the test. The error is
    // returned as a copy, which stays usable after the handler has ended.
    try {
        call();
    } catch (const ribomorph::Error& e) {
        return e;
    }
    // A call that returns normally fails the test at this point. The placeholder error with the
    // empty text is there so that the caller's checks of kind and text still have an object to
    // work on.
    ADD_FAILURE() << "no error";
    return ribomorph::Error(ribomorph::ErrorKind::failure, "");
}

// What the program would write on standard error for the messages.
std::string errorText(const ribomorph::MessageList& messages) {
    // Progress messages are left out because the result is compared byte for byte with the
    // standard error of a run without --verbose. The other messages keep their list order and each
    // gets a closing newline.
    std::string text;
    for (const ribomorph::Message& m : messages.list) {
        if (m.kind != ribomorph::Message::Kind::progress) {
            text += m.text + "\n";
        }
    }
    return text;
}

// What a call writes on the standard streams while the object lives.
class StandardStreams {
public:
    // Calling rdbuf with an argument installs the new buffer and returns the old one, so capturing
    // and remembering happen in one step. Output from std::cout and std::cerr goes to the two
    // string streams from here on.
    StandardStreams() : out_(std::cout.rdbuf(outText_.rdbuf())), err_(std::cerr.rdbuf(errText_.rdbuf())) {}
    // The old buffers go back before the string streams are destroyed, since a destructor's body
    // runs ahead of the destruction of the members. Without this std::cout and std::cerr would be
    // left pointing at buffers that no longer exist.
    ~StandardStreams() {
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
    }
    // The two captures are joined because the callers compare the result with an empty string: one
    // non-empty stream is enough to fail.
    std::string written() const { return outText_.str() + errText_.str(); }

private:
    // The string streams have to be declared before the saved pointers. Members are initialised in
    // order of declaration, and the initialisers of out_ and err_ already use the buffers of these
    // two.
    std::ostringstream outText_;
    std::ostringstream errText_;
    std::streambuf* out_;
    std::streambuf* err_;
};

// The program's run of the file with the input and output ids.
RunResult program(const std::vector<std::string>& args) {
    // The run gets a fresh working folder, so a relative path in the arguments would be looked up
    // there. Callers pass full paths for their input files.
    const TempFolder folder("ribomorph-api");
    return runProgram(RIBOMORPH_BINARY, args, folder.path());
}

// Whether the program keeps the letters of a CT input for the output.
bool keepsCase(int outputId) {
    // The answer comes from the library's own format table and is not repeated as a list of ids
    // here. An id missing from the table fails the test and counts as not keeping the letters.
    for (const ribomorph::FormatInfo& f : ribomorph::outputFormats()) {
        if (f.id == outputId) {
            return f.keepsCase;
        }
    }
    ADD_FAILURE() << "no output " << outputId;
    return false;
}

// The file read and written through the library as the program converts
// it: the same output, or the same failure after the same messages.
void expectAsTheProgram(const fs::path& file, const std::string& inputId, int outputId,
                        const std::string& notation = "classic", std::size_t length = 0) {
    // The trace puts file, ids and notation into the report of a failing check, which would
    // otherwise name a line shared by hundreds of combinations.
    SCOPED_TRACE(file.filename().string() + " --if " + inputId + " --of " + std::to_string(outputId) + " " +
                 notation);
    std::vector<std::string> args = {"--if", inputId, "-i", file.string(), "--of", std::to_string(outputId),
                                     "--notation", notation};
    // A length of 0 stands for no length given. The option is then left off the command line while
    // the library gets its default of 0, so both sides see a region list without its length.
    if (length > 0) {
        args.insert(args.end(), {"--length", std::to_string(length)});
    }
    const RunResult expected = program(args);
    ribomorph::MessageList messages;
    ribomorph::ReadOptions read;
    read.format = inputId;
    read.length = length;
    // Reading comes before writing and is not told the output, so the choice of keeping CT letters
    // has to be made here from the output's id. The program knows both ids and makes this choice
    // itself.
    read.keepCase = keepsCase(outputId);
    ribomorph::WriteOptions write;
    write.notation = notation;
    std::string out;
    std::string failure;
    // The capture starts after the program's run and just before the first library call that is to
    // be silent, and it lasts to the end of the function.
    const StandardStreams streams;
    try {
        ribomorph::Structure s;
        // The inner block separates a failure to read from a failure to write: a read error must
        // name the file, a write error is not checked for that. The rethrow passes the same error
        // to the outer handler, which records its text.
        try {
            s = ribomorph::readFile(file.string(), messages, read);
        } catch (const ribomorph::Error& e) {
            EXPECT_EQ(e.file(), file.string()) << "a failure to read names the file";
            throw;
        }
        out = ribomorph::write(s, std::to_string(outputId), messages, write);
    } catch (const ribomorph::Error& e) {
        failure = e.text() + "\n";
    }
    EXPECT_EQ(streams.written(), "") << "the library wrote on a standard stream";
    // A successful run must match in output and in warnings. In a failed run the library's
    // messages come first and the text of the thrown error last, which together make up the
    // program's standard error. The output string is still empty then, because the throw comes
    // before the assignment.
    if (expected.exitCode == 0) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(out, expected.out);
        EXPECT_EQ(errorText(messages), expected.err);
    } else {
        EXPECT_EQ(errorText(messages) + failure, expected.err);
        EXPECT_EQ(out, "");
    }
}

// The input id is a string because it is passed on as typed, and "auto" is used as well as the
// numbers. A length of 0, the default, means that no --length is given.
struct Example {
    const char* file;
    const char* inputId;
    std::size_t length = 0;  // --length, for a region list
};

// The shipped examples with their ids.
const std::vector<Example> kShipped = {
    {"tRNA.ct", "4"},          {"tRNA.bpseq", "9"},         {"tRNA.bracket", "2"}, {"tRNA.dbn", "8"},
    {"tRNA.rnafold", "8"},     {"tRNA.predicted.dbn", "8"}, {"pseudoknot.bracket", "2"}, {"pseudoknot.bpseq", "9"},
    {"tRNA.regions", "1", 74}, {"duplex.cofold", "8"},
};

// The outputs of one structure (the comparison takes two).
std::vector<int> structureOutputs() {
    // The comparison is left out by name and the other ids are taken from the table, so an output
    // added to the table is covered by the tests that use this list without a change here.
    std::vector<int> ids;
    for (const ribomorph::FormatInfo& f : ribomorph::outputFormats()) {
        if (f.name != "comparison") {
            ids.push_back(f.id);
        }
    }
    return ids;
}

// Each example goes through the full list of outputs in classic notation. Detection is tried with
// output 7 alone and the two other notations with four outputs, which keeps down the number of
// program runs.
TEST(ApiAsTheProgram, EveryExampleInEveryOutput) {
    for (const Example& example : kShipped) {
        for (const int output : structureOutputs()) {
            expectAsTheProgram(kExamples + example.file, example.inputId, output, "classic", example.length);
        }
        expectAsTheProgram(kExamples + example.file, "auto", 7, "classic", example.length);
        for (const char* notation : {"dotbracket", "wuss"}) {
            for (const int output : {2, 11, 17, 20}) {
                expectAsTheProgram(kExamples + example.file, example.inputId, output, notation, example.length);
            }
        }
    }
}

// A misfit, a refusal and an unknown output fail as the program fails.
TEST(ApiAsTheProgram, FailuresAreTheProgramsMessages) {
    // These cases go through the same helper as the successful ones, so the text of a failure is
    // compared with the program's and not written out here. The region list is passed without its
    // length, and the missing file also reaches the check that a read error names its file.
    expectAsTheProgram(kExamples + "tRNA.ct", "2", 7);
    expectAsTheProgram(kExamples + "tRNA.regions", "1", 7);
    expectAsTheProgram(kExamples + "pseudoknot.bracket", "2", 4);
    expectAsTheProgram(kExamples + "tRNA.bracket", "2", 20);
    expectAsTheProgram(kExamples + "missing.ct", "4", 7);
}

TEST(ApiAsTheProgramShared, EveryRealStructureInEveryOutput) {
    const fs::path folder = realdata::requireShared("structures");
    // An empty path means that the shared data is not there, and the test ends without looking at
    // a structure.
    if (folder.empty()) {
        return;
    }
    const std::vector<std::pair<std::string, std::string>> ids = {
        {".ct", "4"}, {".bpseq", "9"}, {".bracket", "2"}, {".dp", "8"}, {".rnafold", "8"}};
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The extension decides the input id, for example "4" for a .ct file and "8" for both .dp
        // and .rnafold. A file or folder whose extension is not in the list is passed over.
        for (const auto& [extension, id] : ids) {
            if (entry.path().extension() == extension) {
                for (const int output : {1, 2, 4, 5, 6, 7, 12, 15, 17, 18, 19, 20, 22, 24}) {
                    expectAsTheProgram(entry.path(), id, output);
                }
            }
        }
    }
}

// --------------------------------------------------------------- values

// The file converted in one call as the program converts it: the same
// output, or the same failure after the same messages. The program's
// options are the arguments after the ids.
void expectConvertedAsTheProgram(const fs::path& file, const std::string& inputId, int outputId,
                                 const ribomorph::ReadOptions& read, const ribomorph::WriteOptions& write,
                                 const std::vector<std::string>& options = {}) {
    SCOPED_TRACE(file.filename().string() + " --if " + inputId + " --of " + std::to_string(outputId));
    std::vector<std::string> args = {"--if", inputId, "-i", file.string(), "--of", std::to_string(outputId)};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult expected = program(args);
    ribomorph::MessageList messages;
    // The caller's options are copied, and format and file are then set here, so values given for
    // these two are overwritten. The file name has to be supplied because convert receives the
    // text alone and its errors are expected to name the file.
    ribomorph::ReadOptions reading = read;
    reading.format = inputId;
    reading.file = file.string();
    std::string out;
    std::string failure;
    const StandardStreams streams;
    try {
        // No keepCase is set from the output here, unlike in expectAsTheProgram: convert is told
        // the output together with the text.
        out = ribomorph::convert(fileText(file), std::to_string(outputId), messages, reading, write);
    } catch (const ribomorph::Error& e) {
        failure = e.text() + "\n";
        EXPECT_EQ(e.file(), file.string()) << "a failure to convert names the file";
    }
    EXPECT_EQ(streams.written(), "") << "the library wrote on a standard stream";
    // One pair of checks covers both outcomes. On success the failure text stays empty and the
    // messages alone must equal the standard error. When convert throws, the output stays empty
    // and the error's text follows the messages.
    EXPECT_EQ(out, expected.out);
    EXPECT_EQ(errorText(messages) + failure, expected.err);
}

// Every example, the alignments among them, in every output but the
// comparison, by its id and detected, and bracket lines in every notation.
TEST(ApiConvert, EveryExampleInEveryOutputAsTheProgram) {
    // The shipped list is copied before the alignments are added, as the other tests read it as
    // structures of one molecule. The aligned FASTA file goes in as "auto" because detection gives
    // it the id 0, so there is no number to name it by.
    std::vector<Example> examples = kShipped;
    examples.push_back({"tRNA.sto", "10"});
    examples.push_back({"tRNA.afa", "auto"});
    for (const Example& example : examples) {
        ribomorph::ReadOptions read;
        read.length = example.length;
        std::vector<std::string> length;
        if (example.length > 0) {
            length = {"--length", std::to_string(example.length)};
        }
        for (const int output : structureOutputs()) {
            expectConvertedAsTheProgram(kExamples + example.file, example.inputId, output, read, {}, length);
        }
        expectConvertedAsTheProgram(kExamples + example.file, "auto", 7, read, {}, length);
        for (const char* notation : {"dotbracket", "wuss"}) {
            ribomorph::WriteOptions write;
            write.notation = notation;
            // The options start from a fresh copy of the length arguments for each notation.
            // Appending to the shared list would pass --notation twice in the second round.
            std::vector<std::string> options = length;
            options.insert(options.end(), {"--notation", notation});
            for (const int output : {2, 11, 17, 20}) {
                expectConvertedAsTheProgram(kExamples + example.file, example.inputId, output, read, write, options);
            }
        }
    }
}

// The options of writing as the program's: the drawings' data and turns, the
// numbers from an offset, output 8's matrix, and their refusals.
TEST(ApiConvert, WriteOptionsAsTheProgramsOptions) {
    const fs::path knot = kExamples + "pseudoknot.bpseq";
    const TempFolder folder("ribomorph-api-convert");
    const std::string values = (folder.path() / "values.txt").string();
    std::ofstream(values) << "1 0.1\n5 0.9\n";
    ribomorph::WriteOptions data;
    // The library takes the contents of the values file and the program takes its path. The path
    // is also given as valuesName, so that a mention of the file reads the same on both sides.
    data.values = fileText(values);
    data.valuesName = values;
    data.highlight = "3-6";
    data.offset = 10;
    const std::vector<std::string> dataOptions = {"--values", values, "--highlight", "3-6", "--offset", "10"};
    for (const int output : {21, 22}) {
        expectConvertedAsTheProgram(knot, "9", output, {}, data, dataOptions);
    }
    ribomorph::WriteOptions turned;
    turned.rotate = 45;
    turned.flip = true;
    expectConvertedAsTheProgram(knot, "9", 21, {}, turned, {"--rotate", "45", "--flip"});
    const std::string matrix = (folder.path() / "matrix.txt").string();
    std::ofstream(matrix) << "2 2\n0 1\n1 0\n";
    ribomorph::WriteOptions stems;
    // As with the values, the library is given the matrix as text and the program reads it from
    // the file. The file holds a size line, 2 2, and two rows.
    stems.matrix = fileText(matrix);
    stems.stemLength = 2;
    expectConvertedAsTheProgram(knot, "9", 8, {}, stems, {"--matrix", matrix, "--stem-length", "2"});
    // The input fails before the matrix is read, as in the program.
    expectConvertedAsTheProgram(kExamples + "tRNA.ct", "9", 8, {}, stems, {"--matrix", matrix, "--stem-length", "2"});
    // The refusals of write options are the library's, as write gives them
    // (they name fields, not command-line options).
    ribomorph::MessageList messages;
    // The data options carry values and a highlight, and output 7 is no drawing, so the refusal is
    // about the options and not about the structure.
    EXPECT_EQ(errorOf([&] { ribomorph::convert(fileText(knot), "7", messages, {}, data); }).text(),
              "Values and highlights are for the drawings (outputs 21 and 22).");
    EXPECT_EQ(errorOf([&] { ribomorph::convert(fileText(knot), "23", messages); }).text(),
              "Output 23 compares two structures: call compare.");
}

// The format detected as --if auto detects it: the line --verbose 1 writes,
// and for a text that no reader takes the program's refusal.
TEST(ApiConvert, DetectFormatAsIfAuto) {
    // Besides the shipped structures the list holds the two alignments and a README, which is
    // meant as ordinary prose for the refusal path.
    std::vector<std::string> files = {"tRNA.sto", "tRNA.afa", "README.md"};
    for (const Example& example : kShipped) {
        files.push_back(example.file);
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const RunResult expected = program({"--if", "auto", "-i", kExamples + file, "--of", "12", "--verbose", "1"});
        try {
            const ribomorph::FormatInfo format = ribomorph::detectFormat(fileText(kExamples + file));
            // The detected format is the first line of the program's standard output at --verbose
            // 1, so the rest is cut off at the first newline before comparing.
            EXPECT_EQ(expected.out.substr(0, expected.out.find('\n')), "Input format: " + format.description);
            // An id of 0 marks content that is recognised but has no input id, which is expected
            // for the aligned FASTA file alone. For the others the name must lead back to the same
            // id through inputFormatId.
            if (format.id == 0) {
                EXPECT_EQ(file, "tRNA.afa");
                EXPECT_EQ(format.name, "");
            } else {
                EXPECT_EQ(format.id, ribomorph::inputFormatId(format.name));
            }
        } catch (const ribomorph::Error& e) {
            EXPECT_EQ(e.text() + "\n", expected.err);
            EXPECT_EQ(expected.exitCode, 1);
        }
    }
    EXPECT_EQ(ribomorph::detectFormat(fileText(kExamples + "tRNA.ct")).name, "ct");
    EXPECT_EQ(ribomorph::detectFormat(fileText(kExamples + "tRNA.sto")).id, 10);
    EXPECT_EQ(errorOf([] { ribomorph::detectFormat("just some words here\nand more of them\n"); }).kind(),
              ribomorph::ErrorKind::failure);
}

TEST(ApiValues, AStructureAsItsReaderGivesIt) {
    ribomorph::MessageList messages;
    ribomorph::ReadOptions options;
    options.format = "bracket";
    // Positions count from 0. The brackets open at 2 to 5 and close at 14 to 17, giving (2, 17) to
    // (5, 14). The first run of A at 8 to 11 pairs with the second at 22 to 25, giving (8, 25) to
    // (11, 22). That makes 8 pairs, with the crossing helix starting at index 4.
    const ribomorph::Structure s = ribomorph::read(">knot\n--((((--AAAA--))))----AAAA--\n", messages, options);
    EXPECT_EQ(s.name, "knot");
    EXPECT_EQ(s.length, 28u);
    EXPECT_EQ(s.sequence, "");
    ASSERT_EQ(s.pairs.size(), 8u);
    EXPECT_EQ(s.pairs[0].first, 2);
    EXPECT_EQ(s.pairs[0].second, 17);
    EXPECT_EQ(s.pageOrigin, ribomorph::PageOrigin::brackets);
    EXPECT_EQ(s.pairs[0].page, 0);
    EXPECT_EQ(s.pairs[1].first, 3);
    EXPECT_EQ(s.pairs[4].first, 8);
    EXPECT_EQ(s.pairs[4].second, 25);
    EXPECT_GT(s.pairs[4].page, 0);
    EXPECT_TRUE(s.strandStarts.empty());
    EXPECT_TRUE(messages.list.empty());

    // Built by hand: pairs alone, then pages that put the knot first.
    ribomorph::Structure hand;
    // The structure has neither name nor sequence, so the expected text is the bracket line alone,
    // without a header line.
    hand.length = 10;
    hand.pairs = {{0, 9, 0}, {1, 8, 0}, {2, 5, 0}};
    EXPECT_EQ(ribomorph::write(hand, "bracket", messages), "(((--)--))\n");
    hand.pairs.push_back({4, 7, 0});
    ribomorph::WriteOptions dotbracket;
    dotbracket.notation = "dotbracket";
    // Equal helices in list order: (4, 7) crosses (2, 5), placed first.
    EXPECT_EQ(ribomorph::write(hand, "bracket", messages, dotbracket), "(((.[).]))\n");
    // With the origin set to brackets the writer follows the page numbers and not the list order.
    // Pair (2, 5) on page 1 now gets the square brackets, and (4, 7), still on page 0, gets the
    // round ones.
    hand.pageOrigin = ribomorph::PageOrigin::brackets;
    hand.pairs[2].page = 1;
    EXPECT_EQ(ribomorph::write(hand, "bracket", messages, dotbracket), "(([.(].)))\n");
}

TEST(ApiValues, PairsGivenOtherwiseAreRefused) {
    ribomorph::MessageList messages;
    // The three pairs break the rule in different ways: the higher position first, a position
    // paired with itself, and a position below 0.
    for (const ribomorph::Pair pair : {ribomorph::Pair{5, 2, 0}, ribomorph::Pair{3, 3, 0}, ribomorph::Pair{-1, 4, 0}}) {
        ribomorph::Structure s;
        s.length = 10;
        // A valid pair stands in front of the bad one, so the expected message says "Pair 2": the
        // message counts from 1 although the positions count from 0.
        s.pairs = {{0, 9, 0}, pair};
        try {
            ribomorph::write(s, "7", messages);
            ADD_FAILURE() << "no error for (" << pair.first << ", " << pair.second << ")";
        } catch (const ribomorph::Error& e) {
            EXPECT_EQ(e.kind(), ribomorph::ErrorKind::usage);
            EXPECT_EQ(e.text(), "Pair 2 of the structure is (" + std::to_string(pair.first) + ", " +
                                    std::to_string(pair.second) +
                                    "): a pair is given by two positions from 0, the lower first.");
        }
    }
}

// A structure says which input format read it: the one given, the one the
// content named for auto, the one a bracket line handed over to; a step
// keeps it, a structure built otherwise has none.
TEST(ApiValues, TheFormatThatReadIt) {
    ribomorph::MessageList messages;
    // In each entry the inner part is the example and the id it is read with, and the last string
    // is the format name expected. The .rnafold file read with id 2, the bracket reader, must
    // report "folding", which is the case of one reader handing over to another.
    const std::vector<std::pair<Example, std::string>> read = {
        {{"tRNA.ct", "auto"}, "ct"},          {{"tRNA.ct", "4"}, "ct"},
        {{"tRNA.bpseq", "auto"}, "bpseq"},    {{"tRNA.bracket", "auto"}, "bracket"},
        {{"tRNA.rnafold", "2"}, "folding"},   {{"tRNA.regions", "1", 74}, "regions"},
        {{"duplex.cofold", "auto"}, "folding"},
    };
    for (const auto& [example, format] : read) {
        ribomorph::ReadOptions options = given(example.inputId);
        options.length = example.length;
        const ribomorph::Structure s = ribomorph::readFile(kExamples + example.file, messages, options);
        EXPECT_EQ(s.format, format) << example.file << " as " << example.inputId;
        EXPECT_EQ(ribomorph::nested(s, messages).format, format);
    }
    ribomorph::RecordReader records(fileText(kExamples + "tRNA.ct"), messages);
    ribomorph::Structure record;
    ASSERT_TRUE(records.next(record));
    EXPECT_EQ(record.format, "ct");
    // The structure of an alignment reports no format, and neither does a structure collapsed from
    // it onto one sequence.
    const ribomorph::Alignment family = ribomorph::readAlignment(fileText(kExamples + "tRNA.sto"), messages);
    EXPECT_EQ(family.structure.format, "");
    EXPECT_EQ(ribomorph::collapse(family, 0, messages).format, "");
}

// The program upper-cases the letters of a CT table for most outputs and
// keeps them for some; the library reads them as asked (keepCase), and
// asked as the output's FormatInfo says, writes the program's bytes.
TEST(ApiValues, CtLettersUpperCasedUnlessKept) {
    const TempFolder folder("ribomorph-api-case");
    const fs::path file = folder.path() / "mixed.ct";
    // Lower and upper case are mixed within both pairs, 1 with 6 and 2 with 5, and the unpaired a
    // and u are lower case, so a reader that changes the letters shows in the sequence.
    std::ofstream(file) << "6 mixed\n"
                           "1 g 0 2 6 1\n2 G 1 3 5 2\n3 a 2 4 0 3\n4 u 3 5 0 4\n5 C 4 6 2 5\n6 c 5 0 1 6\n";
    ribomorph::MessageList messages;
    ribomorph::ReadOptions options = given("ct");
    EXPECT_EQ(ribomorph::readFile(file.string(), messages, options).sequence, "GGAUCC");
    options.keepCase = true;
    EXPECT_EQ(ribomorph::readFile(file.string(), messages, options).sequence, "gGauCc");
    int kept = 0;
    for (const int output : structureOutputs()) {
        expectAsTheProgram(file, "4", output);
        kept += keepsCase(output) ? 1 : 0;
    }
    // At least one output has to keep the letters and at least one must not, otherwise the loop
    // above would have tested one of the two ways of reading alone.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, static_cast<int>(structureOutputs().size()));
}

// The strands of a duplex are carried as the readers give them and go back
// to the writers; cleared, the structure is one chain (as --join-strands).
TEST(ApiValues, StrandsAsTheReadersGiveThem) {
    ribomorph::MessageList messages;
    const std::string duplex = kExamples + "duplex.cofold";
    ribomorph::Structure s = ribomorph::readFile(duplex, messages);
    // The list holds the starts of the strands after the first, so two strands give one entry and
    // a single chain gives an empty list.
    EXPECT_EQ(s.strandStarts, (std::vector<std::size_t>{21}));
    EXPECT_EQ(s.length, 42u);
    EXPECT_EQ(ribomorph::write(s, "ct", messages), program({"--if", "8", "-i", duplex, "--of", "4"}).out);
    // BPSEQ output is refused while the structure has two strands. Once the list is cleared the
    // same call succeeds and matches the program's run with --join-strands.
    EXPECT_EQ(errorOf([&] { ribomorph::write(s, "bpseq", messages); }).text() + "\n",
              program({"--if", "8", "-i", duplex, "--of", "19"}).err);
    s.strandStarts.clear();
    EXPECT_EQ(ribomorph::write(s, "bpseq", messages),
              program({"--if", "8", "-i", duplex, "--of", "19", "--join-strands"}).out);
    // A start of 50 lies beyond the 42 positions of the structure, so writing has to fail.
    s.strandStarts = {50};
    EXPECT_EQ(errorOf([&] { ribomorph::write(s, "ct", messages); }).kind(), ribomorph::ErrorKind::failure);
}

TEST(ApiFormats, ByNameOrIdFromTheFormatTable) {
    EXPECT_EQ(ribomorph::inputFormatId("ct"), 4);
    EXPECT_EQ(ribomorph::inputFormatId("4"), 4);
    EXPECT_EQ(ribomorph::inputFormatId("auto"), 0);
    EXPECT_EQ(ribomorph::inputFormatId("stockholm"), 10);
    EXPECT_EQ(ribomorph::outputFormatId("bpseq"), 19);
    EXPECT_EQ(ribomorph::outputFormatId("dbn"), 20);
    EXPECT_EQ(ribomorph::outputFormatId("st"), 24);
    EXPECT_EQ(ribomorph::inputFormats().size(), 9u);
    EXPECT_EQ(ribomorph::outputFormats().size(), 24u);
    // The names are matched exactly, so "CT" is unknown although "ct" is a format. The number 7 is
    // an output id but no input id.
    for (const char* unknown : {"", "CT", "7", "fasta"}) {
        try {
            ribomorph::inputFormatId(unknown);
            ADD_FAILURE() << unknown;
        } catch (const ribomorph::Error& e) {
            EXPECT_EQ(e.kind(), ribomorph::ErrorKind::usage);
            EXPECT_NE(e.text().find("Unknown input format"), std::string::npos);
        }
    }
    EXPECT_THROW(ribomorph::outputFormatId("25"), ribomorph::Error);
}

// ---------------------------------------------------------------- errors

TEST(ApiErrors, KindFileAndLineWhereTheyAreKnown) {
    ribomorph::MessageList messages;
    const ribomorph::Error missing = errorOf([&] { ribomorph::readFile("/no/such/file.ct", messages); });
    EXPECT_EQ(missing.kind(), ribomorph::ErrorKind::openFailure);
    EXPECT_EQ(missing.file(), "/no/such/file.ct");
    EXPECT_EQ(missing.text(), "Error opening input file!\n\"/no/such/file.ct\": no such file");

    ribomorph::ReadOptions bpseq;
    bpseq.format = "bpseq";
    bpseq.file = "two.bpseq";
    const std::string two = "# first\n1 G 2\n2 C 1\n# second\n1 G 0\n2 C x\n";
    // The first record reads without an error, and the loop goes on until next throws on the
    // second one.
    const ribomorph::Error second = errorOf([&] {
        ribomorph::RecordReader reader(two, messages, bpseq);
        ribomorph::Structure s;
        while (reader.next(s)) {
        }
    });
    EXPECT_EQ(second.kind(), ribomorph::ErrorKind::failure);
    EXPECT_EQ(second.file(), "two.bpseq");
    EXPECT_EQ(second.line(), 6u) << "the line in the whole text, not in the record";
    // The text as --all writes it, the line of the record.
    EXPECT_EQ(second.text(), "BPSEQ line 3: expected \"index base partner\", found \"2 C x\".");

    const ribomorph::Error number = errorOf([&] { ribomorph::read("x9\n", messages, given("ct")); });
    EXPECT_EQ(number.kind(), ribomorph::ErrorKind::number);
    EXPECT_EQ(number.text(), "\"x9\" is no unsigned integer!!\nInteger expected");

    // The header announces 3 positions and a single line follows. That is reported as an
    // assertion, unlike the header above, which is no number at all.
    const ribomorph::Error assertion = errorOf([&] { ribomorph::read("3\n1 G 0 2 3 1\n", messages, given("ct")); });
    EXPECT_EQ(assertion.kind(), ribomorph::ErrorKind::assertion);

    const ribomorph::Error usage = errorOf([&] { ribomorph::write(ribomorph::Structure(), "comparison", messages); });
    EXPECT_EQ(usage.kind(), ribomorph::ErrorKind::usage);
    EXPECT_EQ(usage.text(), "Output 23 compares two structures: call compare.");
}

// A region list's helix of 900 million pairs is refused against the memory
// bound before its pairs are listed.
TEST(ApiErrors, AHelixBeyondTheMemoryBoundIsRefusedAtOnce) {
    ribomorph::MessageList messages;
    ribomorph::ReadOptions options = given("regions");
    options.length = 50;
    const std::string huge = " 1 )\t1\t2000000000\t900000000\t0\n";
    const ribomorph::Error e = errorOf([&] { ribomorph::read(huge, messages, options); });
    EXPECT_EQ(e.kind(), ribomorph::ErrorKind::allocation);
    // A search from the end limited to position 0 succeeds only when the text begins with the
    // given words. The amount of memory that follows them is left open.
    EXPECT_EQ(e.text().rfind("Not enough memory to convert this input.\nIt needs ", 0), 0u) << e.text();
}

TEST(ApiErrors, RecordsGoOnAfterOneFails) {
    ribomorph::MessageList messages;
    ribomorph::ReadOptions options;
    options.format = "bracket";
    options.file = "/data/runs.txt";
    // The first record has no name line and is expected as runs_1: the file's name without folder
    // and extension, then the record's number. The third, (.)), closes a bracket that was not
    // opened.
    ribomorph::RecordReader reader("(.)\n>a\n((..))\n>b\n(.))\n>c\n.((.))\n", messages, options);
    EXPECT_EQ(reader.count(), 4u);
    std::vector<std::string> seen;
    ribomorph::Structure s;
    for (;;) {
        // The try block stands inside the loop, so a failing record is noted and the next call
        // takes the record after it. This needs next to have moved past the failed record before
        // it throws; otherwise the loop would not end.
        try {
            if (!reader.next(s)) {
                break;
            }
            seen.push_back(s.name + ":" + ribomorph::write(s, "7", messages));
        } catch (const ribomorph::Error& e) {
            seen.push_back("failed: " + e.text());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"runs_1:(-)\n", "a:((--))\n", "failed: Illegal secondary structure!",
                                              "c:-((-))\n"}));
    // The failed record counts as done, so the number reaches 4 although three structures were
    // read. A further call at the end still returns false.
    EXPECT_EQ(reader.done(), 4u);
    EXPECT_FALSE(reader.next(s));
}

// ------------------------------------------------------ steps and reports

TEST(ApiSteps, CompareGivesTheComparisonOutputsCounts) {
    ribomorph::MessageList messages;
    const ribomorph::Structure reference = ribomorph::readFile(kExamples + "tRNA.ct", messages);
    const ribomorph::Structure predicted = ribomorph::readFile(kExamples + "tRNA.predicted.dbn", messages);
    for (const bool slip : {false, true}) {
        // The predicted structure comes first and the reference second, matching -i and --compare
        // on the command line.
        const ribomorph::Comparison c = ribomorph::compare(predicted, reference, messages, slip);
        const RunResult expected = program({"--if", "8", "-i", kExamples + "tRNA.predicted.dbn", "--compare",
                                            kExamples + "tRNA.ct", "--of", "23", "--slip", slip ? "1" : "0"});
        EXPECT_EQ(ribomorph::comparisonHeader() + "\n" + c.line + "\n", expected.out);
        EXPECT_EQ(c.length, 74u);
        EXPECT_EQ(c.referencePairs, 21u);
        EXPECT_EQ(c.predictedPairs, 15u);
        // The 15 predicted pairs divide into true and false positives. Without slip 11 are true,
        // which leaves 4 false ones and a sensitivity of 11 / 21, about 0.52.
        EXPECT_EQ(c.falsePositives + c.truePositives, c.predictedPairs);
        EXPECT_EQ(c.distance, c.falsePositives + c.falseNegatives);
        EXPECT_NEAR(c.sensitivity, static_cast<double>(c.truePositives) / 21.0, 1e-12);
    }
    EXPECT_EQ(ribomorph::compare(predicted, reference, messages).truePositives, 11u);
    // No predicted pair: the PPV is written NA and given as NaN.
    ribomorph::Structure none = predicted;
    none.pairs.clear();
    const ribomorph::Comparison empty = ribomorph::compare(none, reference, messages);
    EXPECT_TRUE(std::isnan(empty.ppv));
    EXPECT_NE(empty.line.find("\tNA\t"), std::string::npos);
    ribomorph::Structure shorter = reference;
    // One letter is removed while the length field stays at 74. The message still speaks of 73
    // positions, so the count it gives follows the sequence here.
    shorter.sequence.pop_back();
    EXPECT_EQ(errorOf([&] { ribomorph::compare(shorter, reference, messages); }).text(),
              "The structure has 73 positions and the reference (--compare) 74: they cannot be compared.");
}

TEST(ApiSteps, NestedAnnotateAndDrawAsTheirOptions) {
    ribomorph::MessageList messages;
    const std::string knot = kExamples + "pseudoknot.bpseq";
    const ribomorph::Structure s = ribomorph::readFile(knot, messages);
    const ribomorph::Structure flat = ribomorph::nested(s, messages);
    const RunResult expected = program({"--if", "9", "-i", knot, "--nested", "--of", "19"});
    EXPECT_EQ(ribomorph::write(flat, "bpseq", messages), expected.out);
    // The list has gathered the messages of reading, nesting and writing, as one run of the
    // program does. The check has to stand here, before the later calls can add their own.
    EXPECT_EQ(errorText(messages), expected.err);
    EXPECT_EQ(flat.pairs.size(), 4u);

    EXPECT_EQ(ribomorph::annotate(s, messages), program({"--if", "9", "-i", knot, "--of", "24"}).out);
    ribomorph::WriteOptions data;
    data.values = "1 0.1\n5 0.9\n";
    data.highlight = "3-6";
    data.offset = 10;
    // The library has the values in memory, but the program needs a file, so the same text is
    // written to one. It has to stay until both drawings are made and is removed after the loop.
    const std::string values = (fs::temp_directory_path() / "ribomorph-api-values.txt").string();
    std::ofstream(values) << data.values;
    data.valuesName = values;
    for (const auto& [drawing, id] :
         {std::pair{ribomorph::Drawing::radiate, "21"}, std::pair{ribomorph::Drawing::arcs, "22"}}) {
        EXPECT_EQ(ribomorph::draw(s, drawing, messages, data),
                  program({"--if", "9", "-i", knot, "--of", id, "--values", values, "--highlight", "3-6",
                           "--offset", "10"})
                      .out);
    }
    fs::remove(values);
    EXPECT_EQ(errorOf([&] { ribomorph::write(s, "7", messages, data); }).text(),
              "Values and highlights are for the drawings (outputs 21 and 22).");
    // Turned, mirrored, and the letters kept, as the options do it.
    ribomorph::WriteOptions turned;
    turned.rotate = 90;
    turned.flip = true;
    EXPECT_EQ(ribomorph::draw(s, ribomorph::Drawing::radiate, messages, turned),
              program({"--if", "9", "-i", knot, "--of", "21", "--rotate", "90", "--flip"}).out);
    // Both kinds of option are refused by the drawing they do not belong to: turning by the arc
    // diagram here, and letters by the radiate drawing below.
    EXPECT_EQ(errorOf([&] { ribomorph::draw(s, ribomorph::Drawing::arcs, messages, turned); }).text(),
              "Rotating and flipping are for the radiate drawing (output 21).");
    ribomorph::WriteOptions letters;
    letters.letters = true;
    EXPECT_EQ(ribomorph::draw(s, ribomorph::Drawing::arcs, messages, letters),
              program({"--if", "9", "-i", knot, "--of", "22", "--letters"}).out);
    EXPECT_EQ(errorOf([&] { ribomorph::draw(s, ribomorph::Drawing::radiate, messages, letters); }).text(),
              "Keeping the letters is for the arc diagram (output 22).");
}

TEST(ApiSteps, AlignmentCollapseExpandAndRows) {
    ribomorph::MessageList messages;
    const std::string sto = kExamples + "tRNA.sto";
    const std::string bracket = kExamples + "tRNA.bracket";
    const std::string afa = kExamples + "tRNA.afa";
    const ribomorph::Alignment fromSto = ribomorph::readAlignment(fileText(sto), messages);
    ASSERT_EQ(fromSto.rows.size(), 5u);
    EXPECT_EQ(fromSto.structure.length, 119u);
    const ribomorph::Alignment fromAfa = ribomorph::readAlignment(fileText(afa), messages);
    EXPECT_TRUE(fromAfa.structure.pairs.empty());
    // The aligned FASTA file gives rows without a structure and the bracket file a structure over
    // the columns. Put together they match what the program gets from -i and -a.
    ribomorph::Alignment withConsensus = fromAfa;
    withConsensus.structure = ribomorph::readFile(bracket, messages);
    for (std::size_t row : {0u, 2u, 4u}) {
        // Rows count from 0 in the library and from 1 on the command line, so row 4 is typed as 5.
        const std::string typed = std::to_string(row + 1);
        const ribomorph::Structure onRow = ribomorph::collapse(withConsensus, row, messages);
        EXPECT_EQ(ribomorph::write(onRow, "dbn", messages),
                  program({"--if", "2", "-i", bracket, "-a", afa, "--collapse", typed, "--of", "20"}).out);
        const std::string rowFile = (fs::temp_directory_path() / "ribomorph-api-row.dbn").string();
        std::ofstream(rowFile) << ribomorph::write(onRow, "dbn", messages);
        // The way back is tested with the result of the way there: the structure on the row is
        // expanded to the alignment's columns. The program gets the same structure from a file,
        // which is why it is written out first.
        EXPECT_EQ(ribomorph::write(ribomorph::expand(onRow, fromAfa, row, messages), "7", messages),
                  program({"--if", "8", "-i", rowFile, "-a", afa, "--expand", typed, "--of", "7"}).out);
        fs::remove(rowFile);
    }
    for (const int output : {9, 10, 11, 13, 14}) {
        const std::string id = std::to_string(output);
        EXPECT_EQ(ribomorph::writeRows(withConsensus, id, messages),
                  program({"--if", "2", "-i", bracket, "-a", afa, "--of", id}).out);
        EXPECT_EQ(ribomorph::writeRows(fromSto, id, messages), program({"--if", "10", "-i", sto, "--of", id}).out);
    }
    for (std::size_t row = 0; row < fromSto.rows.size(); ++row) {
        EXPECT_EQ(ribomorph::write(ribomorph::collapse(fromSto, row, messages), "ct", messages),
                  program({"--if", "10", "-i", sto, "--collapse", std::to_string(row + 1), "--of", "4"}).out);
    }
    // An alignment is no structure of one molecule.
    EXPECT_EQ(errorOf([&] { ribomorph::readFile(sto, messages); }).text(),
              "The input is an alignment, which holds a structure over its columns: read it as an alignment.");
    EXPECT_EQ(errorOf([&] { ribomorph::readFile(afa, messages); }).text(),
              "The input is an aligned FASTA file, which holds no structure: read it as an alignment.");
    // Row 5 is the first one beyond the five rows, 0 to 4, and the message names it as 6, counted
    // from 1.
    EXPECT_EQ(errorOf([&] { ribomorph::collapse(withConsensus, 5, messages); }).text(),
              "Sequence 6 named by --collapse is beyond the last sequence of the alignment (5 sequences)!");
    EXPECT_EQ(errorOf([&] { ribomorph::writeRows(withConsensus, "7", messages); }).kind(),
              ribomorph::ErrorKind::usage);
}

// The same call twice gives the same, and a failure in between changes
// nothing: nothing is kept between calls.
TEST(ApiSteps, CallsKeepNothingBetweenThem) {
    ribomorph::MessageList messages;
    const std::string text = fileText(kExamples + "tRNA.ct");
    // Two outputs are joined, the annotation and the radiate drawing, so that state left over from
    // either would change the compared text.
    const auto once = [&] {
        return ribomorph::write(ribomorph::read(text, messages), "st", messages) +
               ribomorph::write(ribomorph::read(text, messages), "radiate", messages);
    };
    const std::string first = once();
    // The two failures come from different readers, CT and bracket, and are thrown in the middle
    // of reading, where half-filled state would be left behind if there were shared state. The
    // returned errors are not needed.
    errorOf([&] { ribomorph::read("3\n1 G 0 2 3 1\n", messages, given("ct")); });
    errorOf([&] { ribomorph::read("(.))", messages, given("bracket")); });
    EXPECT_EQ(once(), first);
}

}  // namespace

// The format table against what is built from it and what must follow it:
// the usage text, the messages that list ids, the detection's names and the
// fuzz targets.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "consensus2/convert/formatdetect.h"
#include "consensus2/convert/formattable.h"
#include "consensus2/convert/runstate.h"
#include "consensus2/run/ribomorphRun.h"
#include "support/heard.h"

namespace {

// The whole help text as one string, so that the tests can cut it into sections and search it for
// lines.
std::string usageText() {
    std::ostringstream os;
    helpOutput(os);
    return os.str();
}

// The ids of the usage lines "  N   text" between the two headings.
std::set<int> idsListedUnder(const std::string& usage, const std::string& heading, const std::string& next) {
    // Both marks are looked up in order: the search for the next heading starts at the first one,
    // so an earlier mention of it does not cut the section short. A missing heading makes substr
    // throw, which fails the test. If only the next heading is missing, the section runs to the
    // end of the text.
    const std::size_t from = usage.find(heading);
    const std::size_t to = usage.find(next, from);
    std::istringstream lines(usage.substr(from, to - from));
    std::set<int> ids;
    std::string line;
    // Exactly two spaces must stand before the number. A line indented further, such as the
    // continuation of a long entry, has a space where the digit must be and is passed over.
    const std::regex idLine("^  ([0-9]+) +\\S.*$");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, idLine)) {
            // The set drops repeats, so an id listed twice in one section looks the same here as
            // an id listed once.
            ids.insert(std::stoi(m[1]));
        }
    }
    return ids;
}

// Starting from 0 makes the ids positive, and a strict rise from row to row makes them unique.
// Input ids may leave holes, while output ids must go up by exactly one.
TEST(FormatTable, IdsAreUniqueAndAscending) {
    int last = 0;
    for (const InputFormat& f : inputFormats()) {
        EXPECT_GT(static_cast<int>(f.id), last);
        last = static_cast<int>(f.id);
        // Addresses are compared, not contents: the lookup has to return this very row of the
        // table, not a copy or another row with the same id.
        EXPECT_EQ(findInputFormat(last), &f);
    }
    last = 0;
    for (const OutputFormat& f : outputFormats()) {
        EXPECT_EQ(static_cast<int>(f.id), last + 1) << "output ids run without holes";
        last = static_cast<int>(f.id);
        EXPECT_EQ(findOutputFormat(last), &f);
    }
    // Input id 7 is a hole between rows 6 and 8, and a lookup has to report it as missing instead
    // of giving a neighbour.
    EXPECT_EQ(findInputFormat(7), nullptr);
    EXPECT_EQ(findOutputFormat(0), nullptr);
    // After the loop, last holds the highest output id, so last + 1 is the first id beyond the
    // table.
    EXPECT_EQ(findOutputFormat(last + 1), nullptr);
}

// Every row has a name of its own in its table, of lower-case letters and
// dashes, by which it is found as by its id; a name or id the table lacks
// finds nothing.
template <typename Row>
void checkNames(std::span<const Row> rows, const Row* (*find)(std::string_view)) {
    std::set<std::string> seen;
    for (const Row& f : rows) {
        const std::string word = f.word;
        // The insertion reports false when an earlier row already used the word.
        EXPECT_TRUE(seen.insert(word).second) << word << " twice";
        // An empty word would pass this check, since it has no wrong letter. It would fail further
        // on, because the lookup of the word must give the row while the lookup of an empty text
        // must give nothing.
        EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << word;
        EXPECT_EQ(find(word), &f);
        // The same lookup takes the id written as digits. Names hold no digits, so a name can
        // never be mistaken for an id.
        EXPECT_EQ(find(std::to_string(static_cast<int>(f.id))), &f);
    }
    // Texts that must find no row: nothing at all, the word for detection, which is no format of
    // its own, a name in capitals, and a number without a row.
    EXPECT_EQ(find(""), nullptr);
    EXPECT_EQ(find("auto"), nullptr);
    EXPECT_EQ(find("CT"), nullptr);
    EXPECT_EQ(find("99"), nullptr);
}

TEST(FormatTable, NamesAreUniqueAndFindTheirRows) {
    // Naming the row type fixes the type of the function pointer, and this picks the lookup by
    // text from the overloads of the same name. The other overload takes an id as a number.
    checkNames<InputFormat>(inputFormats(), &findInputFormat);
    checkNames<OutputFormat>(outputFormats(), &findOutputFormat);
    // Two names are tied to their ids by value. If two rows had swapped their names, the names
    // would still be unique and each would still find its own row, so the checks above would pass.
    EXPECT_EQ(static_cast<int>(findInputFormat(std::string_view("ct"))->id), 4);
    EXPECT_EQ(static_cast<int>(findOutputFormat(std::string_view("dbn"))->id), 20);
}

// The ids of the rows, each checked to have its usage line in the text.
template <typename Row>
std::set<int> idsWithTheirLines(std::span<const Row> rows, const std::string& usage) {
    std::set<int> ids;
    for (const Row& f : rows) {
        ids.insert(static_cast<int>(f.id));
        std::string id = std::to_string(static_cast<int>(f.id));
        // The id is padded to four characters, so that the text of each line starts in the same
        // column: 4 becomes the digit and three spaces, 10 the two digits and two spaces. With the
        // two spaces in front, the text starts in the seventh column.
        id.resize(4, ' ');
        // The line breaks on both sides demand a whole line, so a usage text that is merely the
        // beginning of a longer line is not accepted.
        EXPECT_NE(usage.find("\n  " + id + f.usage + "\n"), std::string::npos) << f.usage;
    }
    return ids;
}

TEST(FormatTable, UsageTextListsEveryRowWithItsLine) {
    const std::string usage = usageText();
    // The left side reads the ids from the printed text, the right side takes them from the table.
    // A printed line without a row fails the comparison just as a row without a line does.
    EXPECT_EQ(idsListedUnder(usage, "Input format ids", "Output format ids"),
              idsWithTheirLines(inputFormats(), usage));
    // The output section has no further heading of ids after it, so it is cut at the next mention
    // of this option.
    EXPECT_EQ(idsListedUnder(usage, "Output format ids", "--notation"), idsWithTheirLines(outputFormats(), usage));
}

// A row is either found by detection or says why not, never both. A guessed row needs a kind and
// no reason; a row that is not guessed needs a reason with some text in it.
TEST(FormatTable, EveryRowSaysHowAutoFindsIt) {
    for (const InputFormat& f : inputFormats()) {
        if (f.guessed) {
            EXPECT_NE(f.detectedAs, InputKind::none) << f.name;
            EXPECT_EQ(f.neverGuessed, nullptr) << f.name;
            // The way back from the kind must lead to this row, so two guessed rows cannot share
            // one kind: the lookup could return only one of them.
            EXPECT_EQ(inputFormatDetectedAs(f.detectedAs), &f) << f.name;
        } else {
            // The null check has to come first and end the test, because EXPECT_STRNE counts a
            // null pointer as different from an empty text and would pass.
            ASSERT_NE(f.neverGuessed, nullptr) << f.name << " needs the reason --if auto never reads it";
            EXPECT_STRNE(f.neverGuessed, "") << f.name;
        }
    }
}

// Scripts match these lists; they are built from the table.
TEST(FormatTable, MessagesListTheRowsTheyAreAbout) {
    // The ids named here are those of the rows with a record splitter, which FlagsOfTheRows pins
    // as well. A new splitter changes both expectations.
    EXPECT_EQ(recordFormatsText(), "bracket notation, CT, folding-program output or BPSEQ (ids 2, 4, 8, 9)");
    EXPECT_EQ(guessedFormatsText(),
              "region list (id 1), bracket notation (id 2), CT (id 4), folding-program output (id 8), BPSEQ (id 9), "
              "Stockholm (id 10)");
    // A single line of index, base and partner is enough to be taken for BPSEQ, even though its
    // partner 73 lies beyond the one line given.
    EXPECT_EQ(detectInputFormat("1 G 73\n").name, "BPSEQ (id 9)");
    // The header counts 3 and three rows of six columns follow. The fifth column, the partner, is
    // 0 in each row, so a table without a single pair is still detected as CT.
    EXPECT_EQ(detectInputFormat("  3 tRNA\n1 G 0 2 0 1\n2 C 1 3 0 2\n3 A 2 0 0 3\n").name,
              "connection table, CT (id 4)");
}

// Only formats whose records --all converts have a splitter; every writer of
// alignment rows is refused with --all and may read its rows streamed.
TEST(FormatTable, FlagsOfTheRows) {
    // The ids are gathered first and compared as a set, so that a failure shows the whole list and
    // not just the first row that differs.
    std::set<int> records;
    for (const InputFormat& f : inputFormats()) {
        if (f.splitRecords != nullptr) {
            records.insert(static_cast<int>(f.id));
        }
    }
    EXPECT_EQ(records, (std::set<int>{2, 4, 8, 9}));
    std::set<int> rowWriters;
    for (const OutputFormat& f : outputFormats()) {
        // Every output row needs a writer, and the test stops at the first row without one.
        ASSERT_NE(f.write, nullptr);
        if (f.writesRows) {
            rowWriters.insert(static_cast<int>(f.id));
        }
    }
    // The refusal of aligned FASTA, checked in ReaderForAnInputGivenWithIf, prints these same ids
    // as the outputs that take its rows. A new writer of rows changes both places.
    EXPECT_EQ(rowWriters, (std::set<int>{9, 10, 11, 13, 14}));
    std::set<int> wholeFiles;
    for (const OutputFormat& f : outputFormats()) {
        if (f.onePerFile) {
            wholeFiles.insert(static_cast<int>(f.id));
        }
    }
    EXPECT_EQ(wholeFiles, (std::set<int>{21, 22}));
}

// Each row says what its input holds besides the pairs, and its reader
// gives just that: a sequence, the rows of an alignment or neither. Every
// input id needs a sample here, so a new row cannot leave it unsaid.
TEST(FormatTable, HeldSequenceIsWhatTheReaderGives) {
    // One small input for each id, with 7 left out as the table has no such row. The sample of an
    // alignment format needs at least two rows, since the check below tells an alignment by a row
    // count above one.
    const std::map<int, std::string> samples = {
        {1, "  1 )     1     9     3    -1.0\n"},
        {2, ">x\n(((...)))\n"},
        {3, "0 0 1\n0 0 0\n1 0 0\n"},
        {4, "  3 x\n1 G 0 2 3 1\n2 A 1 3 0 2\n3 C 2 0 1 3\n"},
        {5, "0 1\n1 0\n"},
        {6, ">x\nGGGAAACCC\n$\n0 8\n"},
        {8, ">x\nGGGAAACCC\n(((...)))\n"},
        {9, "1 G 3\n2 A 0\n3 C 1\n"},
        {10, "# STOCKHOLM 1.0\nx GGGAAACCC\ny GGGAAACCC\n#=GC SS_cons (((...)))\n//\n"},
    };
    for (const InputFormat& f : inputFormats()) {
        SCOPED_TRACE(f.name);
        const auto sample = samples.find(static_cast<int>(f.id));
        // Stopping here keeps the code below from reading through the end iterator when a new row
        // has no sample.
        ASSERT_NE(sample, samples.end()) << "a sample of input id " << static_cast<int>(f.id);
        // The words are arrays of their own because argv needs pointers to characters that may be
        // changed. They give the length 9, the highest position in the region list sample, whose
        // text names no length itself.
        std::string words[] = {"ribomorph", "--length", "9"};
        char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
        // The sink is declared before the run state that points to it, so it is destroyed after
        // that state. Both are new for each format, and nothing read from one sample is left for
        // the next.
        testhelp::Heard heard;
        RunState st;
        st.argc = 3;
        st.argv = argv;
        // No option parser runs in this test, so the flag that a length was given is set by hand
        // to agree with the words.
        st.options.lengthGiven = true;
        st.sink = &heard;
        // The reader gets the same text twice, as a string in the state and as a stream. The two
        // must not differ.
        st.inputText = sample->second;
        std::istringstream in(sample->second);
        f.read(st, in);
        // Each comparison works both ways: a reader that gives a sequence its row does not
        // announce fails, and so does a row that announces one the reader does not give.
        EXPECT_EQ(!st.sequence.empty(), f.sequence == HeldSequence::molecule);
        EXPECT_EQ(st.rows().size() > 1, f.sequence == HeldSequence::alignmentRows);
    }
}

// The listing for scripts: a line per row, with the row's name and flags;
// the aligned FASTA line names the input as the detection does.
TEST(FormatTable, ListingHasALinePerRow) {
    std::ostringstream os;
    writeFormatListing(os);
    std::istringstream lines(os.str());
    std::string line;
    // The heading line is taken off first, so the loop below sees only lines of rows.
    std::getline(lines, line);
    EXPECT_EQ(line, "kind\tid\tname\trecords\tsequence\tauto");
    std::map<std::string, std::vector<std::string>> rows;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream cellText(line);
        // Splitting with getline drops an empty last cell: a line that ends in a tab gives five
        // cells instead of six and fails the count below.
        for (std::string cell; std::getline(cellText, cell, '\t');) {
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 6u) << line;
        // The key joins kind and id, as in "input 4", because input and output formats use the
        // same numbers.
        EXPECT_TRUE(rows.emplace(cells[0] + " " + cells[1], cells).second) << "twice: " << line;
    }
    // The one extra line is "input auto", which stands for aligned FASTA and has no row in the
    // table. The count must be taken before the lookups below, since operator[] adds an entry for
    // a key that is missing.
    EXPECT_EQ(rows.size(), inputFormats().size() + 1 + outputFormats().size());
    for (const InputFormat& f : inputFormats()) {
        const std::vector<std::string>& cells = rows["input " + std::to_string(static_cast<int>(f.id))];
        // A missing line shows up as an empty vector, so this check both reports it and guards the
        // indexing that follows.
        ASSERT_EQ(cells.size(), 6u) << f.name;
        EXPECT_EQ(cells[2], f.fullName);
        EXPECT_EQ(cells[3], f.splitRecords != nullptr ? "many" : "one") << f.name;
        EXPECT_EQ(cells[5], f.guessed ? "yes" : "no") << f.name;
    }
    const std::vector<std::string>& fasta = rows["input auto"];
    ASSERT_EQ(fasta.size(), 6u);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // detected name begins with the listed name followed by a bracket.
    EXPECT_EQ(detectInputFormat(">a\nAC-GU\n>b\nACGGU\n").name.rfind(fasta[2] + " (", 0), 0u);
    EXPECT_EQ(fasta[4], "rows");
    for (const OutputFormat& f : outputFormats()) {
        const std::vector<std::string>& cells = rows["output " + std::to_string(static_cast<int>(f.id))];
        ASSERT_EQ(cells.size(), 6u) << f.usage;
        EXPECT_EQ(cells[2], f.usage);
    }
    // The sequence column of an input says whether its text holds a molecule's sequence: CT has
    // bases in its rows, bracket notation alone has none.
    EXPECT_EQ(rows["input 4"][4], "yes");
    EXPECT_EQ(rows["input 2"][4], "no");
    // The records column of an output has three values. Id 21 is one of the formats that fill a
    // file alone, id 11 writes alignment rows, and id 19 is in neither group and takes many
    // records.
    EXPECT_EQ(rows["output 21"][3], "one");
    EXPECT_EQ(rows["output 11"][3], "rows");
    EXPECT_EQ(rows["output 19"][3], "many");
    EXPECT_EQ(rows["output 19"][4], "molecule");
    EXPECT_EQ(rows["output 7"][4], "any");
}

// The readers that would take any text refuse another format; every reader
// refuses compressed data and the reports no reader reads back.
TEST(FormatTable, FlagsOfMisfits) {
    std::set<int> refusing;
    for (const InputFormat& f : inputFormats()) {
        if (f.refusesOtherFormats) {
            refusing.insert(static_cast<int>(f.id));
        }
    }
    // A new reader with this flag also needs rows in the test below, which shows for these three
    // ids what is refused and what is still read.
    EXPECT_EQ(refusing, (std::set<int>{2, 6, 8}));
    std::set<int> reports;
    for (const OutputFormat& f : outputFormats()) {
        if (f.notReadBack != nullptr) {
            reports.insert(static_cast<int>(f.id));
        }
    }
    EXPECT_EQ(reports, (std::set<int>{15, 16, 18, 21, 22, 23}));
}

TEST(FormatTable, ReaderForAnInputGivenWithIf) {
    // One case: a text, the id given with --if, and the decision expected for the two together.
    struct Row {
        const char* label;
        int given;
        std::string text;
        int reads;            // the id whose reader reads it; 0: refused
        std::string message;  // the refusal or the note; empty: none
    };
    // Three bases, of which 1 and 3 pair: the fifth column of the first row is 3 and that of the
    // third row is 1. Several readers are given this text, and the ones other than CT have to
    // refuse it.
    const std::string ct = "  3 x\n1 G 0 2 3 1\n2 A 1 3 0 2\n3 C 2 0 1 3\n";
    const std::string mcSym = "sequence (r 1 GGGAAACCC)\nresidue (\n";
    // The hardest cases are tables of digits alone, which could be a CT with digits as bases or a
    // matrix. The neighbour column decides one pair of them: with a count of 1, the row "1 1 0 2 0
    // 1" names 2 as its next position, one past the end, and is read as CT. The row "1 1 0 3 0 1"
    // names 3 and is refused as a matrix. The gzip text reaches the detection as three bytes,
    // because a string built from a literal ends at the zero byte.
    const std::vector<Row> rows = {
        {"bracket", 2, ">x\n((..))\n", 2, ""},
        {"bracket, aligned row of letters", 2, ">x\nAAA---aaa\n", 2, ""},
        {"bracket, folding record handed over", 2, "GGGAAACCC\n(((...)))\n", 8,
         "Note: the input looks like folding-program output (id 8) and is read as such."},
        {"bracket, CT", 2, ct, 0, "The input looks like connection table, CT (id 4), which --if 2 does not read: give --if 4."},
        {"base-pair list", 6, ">x\nGGGAAACCC\n$\n0 8\n", 6, ""},
        {"base-pair list, BPSEQ", 6, "1 G 3\n2 A 0\n3 C 1\n", 0,
         "The input looks like BPSEQ (id 9), which --if 6 does not read: give --if 9."},
        {"folding, CT", 8, ct, 0, "The input looks like connection table, CT (id 4), which --if 8 does not read: give --if 4."},
        {"folding, bracket alone", 8, ">x\n((..))\n", 0,
         "The input looks like bracket notation (id 2), which --if 8 does not read: give --if 2."},
        {"folding, one line of letters", 8, "GGGAAACCC\n", 8, ""},
        {"folding, a matrix", 8, "0 1\n1 0\n", 0,
         "The input holds numbers alone, which --if 8 does not read; a matrix is read with --if 3 or 5."},
        {"plain matrix", 5, "0 1\n1 0\n", 5, ""},
        {"CT reader, one number: a header whose table it names missing", 4, "3\n", 4, ""},
        {"CT reader, a BPSEQ table without comments", 4, "1 G 73\n", 0,
         "The input looks like BPSEQ (id 9), which --if 4 does not read: give --if 9."},
        {"CT reader, a matrix", 4, "1 0\n0 1\n", 0,
         "The input holds numbers alone, which --if 4 does not read; a matrix is read with --if 3 or 5."},
        {"CT reader, a table whose bases are digits", 4, "2\n1 1 0 2 2 1\n2 2 1 3 1 2\n", 4, ""},
        {"CT reader, the same under a name of numbers", 4, "2 0 9\n1 1 0 2 2 1\n2 2 1 3 1 2\n", 4, ""},
        {"CT reader, a name of five numbers, as wide as a table line", 4, "1 0 9 0 2 31\n1 1 0 2 0 1\n", 4, ""},
        {"CT reader, six columns whose second row goes on past the count", 4, "1 0 9 0 2 31\n1 1 0 3 0 1\n", 0,
         "The input holds numbers alone, which --if 4 does not read; a matrix is read with --if 3 or 5."},
        {"CT reader, a matrix of six columns whose second row begins with 1", 4,
         "0 0 0 0 0 1\n1 0 0 0 0 0\n", 0,
         "The input holds numbers alone, which --if 4 does not read; a matrix is read with --if 3 or 5."},
        {"CT reader, a count before a matrix row", 4, "1\n1 0 0 0 0 0 0\n", 0,
         "The input holds numbers alone, which --if 4 does not read; a matrix is read with --if 3 or 5."},
        {"BPSEQ reader, a table whose bases are digits", 9, "# x\n1 1 2\n2 2 1\n", 9, ""},
        {"BPSEQ reader, a three-column matrix whose first row begins with 1", 9, "1 0 0\n0 1 0\n0 0 1\n", 0,
         "The input holds numbers alone, which --if 9 does not read; a matrix is read with --if 3 or 5."},
        {"folding reader, a CT table whose bases are digits", 8, "2\n1 1 0 2 2 1\n2 2 1 3 1 2\n", 0,
         "The input holds numbers alone, which --if 8 does not read; a matrix is read with --if 3 or 5."},
        {"score matrix, a CT", 3, ct, 0,
         "The input looks like connection table, CT (id 4), which --if 3 does not read: give --if 4."},
        {"score matrix, a 0/1 matrix whose second row begins with 1", 3, "0 0 1 0 0 0\n1 0 0 0 0 0\n", 3, ""},
        {"score matrix, a three-column matrix whose first row begins with 1", 3, "1 0 0\n0 1 0\n0 0 1\n", 3, ""},
        {"region list", 1, " 1 )\t1\t9\t3\t0\n", 1, ""},
        {"region list, CT", 1, ct, 0,
         "The input looks like connection table, CT (id 4), which --if 1 does not read: give --if 4."},
        {"region list, BPSEQ", 1, "1 G 0\n", 0, "The input looks like BPSEQ (id 9), which --if 1 does not read: give --if 9."},
        {"region list, base-pair list", 1, ">x\nGGGAAACCC\n$\n0 8\n", 0,
         "The input looks like base-pair list (id 6), which --if 1 does not read: give --if 6."},
        {"region list, letters", 1, "ACGU\n", 1, ""},
        {"region list, prose is read (comment lines of a few words are skipped)", 1, "stems of the tRNA\n", 1, ""},
        {"region list, a table of values per position", 1, "1 A -999\n2 A 0.5\n", 0,
         "The input looks like a table of values per position (\"index base value\", such as SHAPE reactivities), "
         "which holds no structure."},
        {"folding, prose", 8, "(see the figure) The structure of the RNA\nis shown below.\n", 0,
         "The input looks like prose (sentences of words, as in a README or a Markdown file), which holds no "
         "structure."},
        {"bracket, prose", 2, "Read this before changing the code.\n", 0,
         "The input looks like prose (sentences of words, as in a README or a Markdown file), which holds no "
         "structure."},
        {"CT reader, pair probabilities", 4, "1 G 73:0.918257\n2 C 72:0.983821\n", 0,
         "The input looks like pair probabilities (\"index base partner:probability ...\", as EternaFold "
         "--posteriors writes them), which holds no structure."},
        {"base-pair list, energies", 6, "Structure: 1   Energy = -42.0\n", 0,
         "The input looks like a list of energies (\"Structure: 1   Energy = -42.0\", as RNAstructure's efn2 writes "
         "it), which holds no structure."},
        {"score matrix, a table of values per position", 3, "1 A -999\n", 0,
         "The input looks like a table of values per position (\"index base value\", such as SHAPE reactivities), "
         "which holds no structure."},
        {"CT reader, pair probabilities after positions without partners", 4, "1 U\n2 U\n3 A\n4 C 9:0.02 8:0.5\n", 0,
         "The input looks like pair probabilities (\"index base partner:probability ...\", as EternaFold "
         "--posteriors writes them), which holds no structure."},
        {"Stockholm reader, two strands without a structure", 10, ">dimer\nGGGAAA&CCCUUU\n", 0,
         "The input looks like a sequence of several strands joined by '&' or '+' (FASTA), which holds no "
         "structure."},
        {"folding, aligned FASTA", 8, ">a\nAC-GU\n>b\nACGGU\n", 0,
         "The input looks like aligned FASTA (sequences without a structure), which --if 8 does not read: give it "
         "with -a beside a structure, or read it with --if auto to write its rows (output ids 9, 10, 11, 13, 14)."},
        {"bracket, one sequence", 2, ">a\nACGU\n", 0,
         "The input looks like aligned FASTA (sequences without a structure), which --if 2 does not read: give it "
         "with -a beside a structure, or read it with --if auto to write its rows (output ids 9, 10, 11, 13, 14)."},
        {"folding, BPSEQ under a name line", 8, ">x\nGC\n1 G 2\n2 C 1\n", 0,
         "The input looks like BPSEQ (id 9), which --if 8 does not read: give --if 9."},
        {"folding, RNALfold", 8, ">x\n.((...)). ( -1.70)    2\nAGGGAAACCCA\n (-1.70)\n", 8, ""},
        {"bracket, RNAduplex handed over", 2, ">a\n>b\n.((&)).   2,4   :   5,7   (-2.30)\n", 8,
         "Note: the input looks like folding-program output (id 8) and is read as such."},
        {"MC-Sym script, CT reader", 4, mcSym, 0,
         "The input looks like ribomorph's MC-Sym script (output id 16), which no reader reads back."},
        {"gzip, Stockholm reader", 10, "\x1f\x8b\x08\x00", 0,
         "The input is compressed (gzip): decompress it first (gzip -dc)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The given id must exist in the table, since the result of the lookup is dereferenced
        // without a check. The detection looks only at the text and does not know which id was
        // given.
        const ReaderChoice choice = readerFor(*findInputFormat(row.given), detectInputFormat(row.text));
        // A refusal has no format and a message; a reading has a format, an empty refusal and
        // perhaps a note. The same field of the case therefore holds the refusal in one branch and
        // the note in the other.
        if (row.reads == 0) {
            EXPECT_EQ(choice.format, nullptr);
            EXPECT_EQ(choice.refusal, row.message);
        } else {
            ASSERT_NE(choice.format, nullptr);
            // The id that reads may differ from the one given: a folding record given as 2 is
            // handed over to 8, and only then is a note expected.
            EXPECT_EQ(static_cast<int>(choice.format->id), row.reads);
            EXPECT_EQ(choice.note, row.message);
            EXPECT_EQ(choice.refusal, "");
        }
    }
}

// The fuzz build has a target per input id; it must follow the table.
TEST(FormatTable, FuzzTargetsCoverEveryInputId) {
    // The list is read from the source tree when the test runs, so the tree has to be present at
    // the path the build passed in.
    std::ifstream file(std::string(RIBOMORPH_SOURCE_DIR) + "/fuzz/CMakeLists.txt");
    ASSERT_TRUE(file) << "fuzz/CMakeLists.txt";
    // The extra brackets around the first iterator keep the line from being parsed as the
    // declaration of a function. The text is a named string because the match below holds
    // iterators into it.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::smatch m;
    // Only digits and spaces are allowed in the list, so a list broken over several lines or built
    // from a variable fails here and is not read in part.
    ASSERT_TRUE(std::regex_search(text, m, std::regex("set\\(FUZZ_READER_IDS ([0-9 ]+)\\)")));
    std::istringstream words(m[1].str());
    std::set<int> fuzzed;
    for (int id; words >> id;) {
        fuzzed.insert(id);
    }
    std::set<int> inputs;
    for (const InputFormat& f : inputFormats()) {
        inputs.insert(static_cast<int>(f.id));
    }
    // Equal sets mean that an input id without a fuzz target fails, and so does a target whose id
    // has left the table.
    EXPECT_EQ(fuzzed, inputs);
}

}  // namespace

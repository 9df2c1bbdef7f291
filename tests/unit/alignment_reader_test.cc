// The FASTA alignment reader of SimpleSequenceAlignment and the few
// alignment operations the conversions use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/align/streamedalignment.h"
#include "failures.h"
#include "support/heard.h"

using testhelp::exactLines;

namespace {

// Scratch files carry the process id: builds that test at once share the temporary folder.
std::string scratchPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

// The table test uses this text twice: as the exact stderr output of the held reader and, by not
// being empty, as the sign that the streamed reader must report a dropped last record.
const std::string kEmptyLast = "Warning: last sequence was empty!\n";

// Result of one held read. names[i] and rows[i] belong to the same record, and err holds what was
// written to stderr during readFasta.
struct Read {
    std::vector<std::string> names;
    std::vector<std::string> rows;
    std::string err;
};

// Takes the interface type, so the held and the streamed alignment are compared through the same
// code.
std::vector<std::string> namesOf(const AlignmentRows& ali) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < ali.size(); ++i) {
        out.push_back(ali.getName(i));
    }
    return out;
}

// Asks for the rows in ascending order. For a streamed alignment this leaves the last row as the
// latest one read, so a later request for row 0 has to go back.
std::vector<std::string> rowsOf(const AlignmentRows& ali) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < ali.size(); ++i) {
        out.push_back(ali.getSequence(i));
    }
    return out;
}

Read readText(const std::string& text) {
    SimpleSequenceAlignment ali;
    ali.addSequence("OLD", "old");
    std::istringstream in(text);
    testhelp::Heard heard;
    ali.readFasta(in, heard);
    Read r;
    r.err = heard.errors();
    r.names = namesOf(ali);
    r.rows = rowsOf(ali);
    return r;
}

// A stream whose buffer gives at most a few bytes per read: the reader then
// meets almost every line one at a time, where a whole stream buffer lets it
// take the whole row lines it holds at once.
class TrickleBuffer : public std::streambuf {
public:
    TrickleBuffer(const std::string& text, std::size_t most) : text_(text), most_(most) {}

protected:
    std::streamsize xsgetn(char* to, std::streamsize n) override {
        const std::size_t take = std::min({static_cast<std::size_t>(n), most_, text_.size() - at_});
        std::copy_n(text_.data() + at_, take, to);
        at_ += take;
        return static_cast<std::streamsize>(take);
    }
    int_type underflow() override { return at_ < text_.size() ? traits_type::to_int_type(text_[at_]) : traits_type::eof(); }
    int_type uflow() override {
        return at_ < text_.size() ? traits_type::to_int_type(text_[at_++]) : traits_type::eof();
    }

private:
    const std::string& text_;
    std::size_t most_;
    std::size_t at_ = 0;
};

// The records as FastaRecords gives them, rows and lengths, from the stream.
std::vector<std::string> fastaRecords(std::istream& in) {
    std::vector<std::string> out;
    LineSource lines(in);
    FastaRecords records(lines);
    std::string name;
    std::string row;
    while (records.next(name, row)) {
        out.push_back(name + "|" + row);
    }
    return out;
}

std::vector<std::string> fastaLengths(std::istream& in) {
    std::vector<std::string> out;
    LineSource lines(in);
    FastaRecords records(lines);
    std::string name;
    std::size_t length = 0;
    bool residue = false;
    while (records.nextLength(name, length, residue)) {
        out.push_back(name + "|" + std::to_string(length) + (residue ? "+" : "-"));
    }
    return out;
}

}  // namespace

// Whole row lines taken at once give what the line-by-line reading gives:
// blanks and carriage returns in lines, lines that begin with a blank or
// with any name marker, blank lines, empty records, a last line without its
// end, a first record without a marker, and a line longer than the reading
// buffer.
TEST(FastaRead, WholeRowLinesTakenAtOnceAsLineByLine) {
    std::string many;
    for (int k = 0; k < 300; ++k) {
        many += ">r" + std::to_string(k) + "\n" + std::string(60, "ACGU-."[k % 6]) + "\n" + std::string(k % 61, 'G') +
                (k % 7 == 0 ? "\n\n" : "\n");
    }
    const std::vector<std::string> texts = {
        ">a\nACGU\nAC GU\n>b\r\nAC\tGU\r\n\n  \n>c\nAAAA",
        many,
        "first line\nACGU\n ACGU\n\tAC\n>x y\nAC\n%p q\nGG\n#h\nUU\n>empty\n>z\n--..\n\n\n",
        ">long\n" + std::string(100000, 'A') + "\n" + std::string(70000, 'C') + "\nGG\n>next\nU\n",
        ">cr\r\nAC\r\nGU\r\n>cr2\r\n\r\nA\r\n",
    };
    for (const std::string& text : texts) {
        for (std::size_t most : {std::size_t(3), std::size_t(1000)}) {
            if (most == 3 && text.size() > 50000) {
                continue;
            }
            std::istringstream whole(text);
            TrickleBuffer trickle(text, most);
            std::istream trickled(&trickle);
            EXPECT_EQ(fastaRecords(whole), fastaRecords(trickled)) << text.substr(0, 40) << ", " << most;
            std::istringstream wholeAgain(text);
            TrickleBuffer trickleAgain(text, most);
            std::istream trickledAgain(&trickleAgain);
            EXPECT_EQ(fastaLengths(wholeAgain), fastaLengths(trickledAgain)) << text.substr(0, 40) << ", " << most;
        }
    }
}

TEST(FastaRead, TableOfFiles) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> names;
        std::vector<std::string> rows;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"records over several lines, case kept", ">s1\nACGU\nac--\n>s2\nGGCC\n..gg\n", {"s1", "s2"},
         {"ACGUac--", "GGCC..gg"}, ""},
        {"blanks and tabs inside data are dropped, lengths not compared", ">a\nA C\tG U\n\n  gg \n>b\nAC\n",
         {"a", "b"}, {"ACGUgg", "AC"}, ""},
        {"first name keeps its blanks, later names lose them", "> b c\nAC\n> b c\nGU\n", {" b c", "bc"},
         {"AC", "GU"}, ""},
        {"first name keeps its carriage return", ">a\r\nAC\r\n>b\r\nGU\r\n", {"a\r", "b"}, {"AC", "GU"}, ""},
        {"first line without marker is the name", "ACGU\nGGCC\n", {"ACGU"}, {"GGCC"}, ""},
        {"'%' and '#' also mark names", "%x\nAC\n#y\nGU\n>z\nCC\n", {"x", "y", "z"}, {"AC", "GU", "CC"}, ""},
        {"leading empty lines are skipped", "\n\n>a\nAC\n", {"a"}, {"AC"}, ""},
        {"two name lines in a row leave an empty row", ">a\nAC\n>b\n>c\nGU\n", {"a", "b", "c"},
         {"AC", "", "GU"}, ""},
        {"last data line without line end, first record", ">a\nAC\nGU", {"a"}, {"ACGU"}, ""},
        {"last data line without line end, later record", ">a\nAC\n>b\nGU", {"a", "b"}, {"AC", "GU"}, ""},
        {"last name line without line end is dropped", ">a\nAC\n>b", {"a"}, {"AC"}, ""},
        {"empty last record is removed with a warning", ">a\nAC\n>b\n", {"a"}, {"AC"}, kEmptyLast},
        {"empty last record after blank lines", ">a\nAC\n>b\n\n\n", {"a"}, {"AC"}, kEmptyLast},
        {"single empty record", ">a\n", {}, {}, kEmptyLast},
    };
    const std::string file = scratchPath("fasta_read_table.fa");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r = readText(c.text);
        EXPECT_EQ(r.names, c.names);
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(r.err, c.err);

        // The same file read row by row instead of held: the same names and
        // rows, also when a row is asked for again after later ones.
        std::ofstream(file, std::ios::binary) << c.text;
        FileReader in;
        ASSERT_TRUE(in.open(file));
        LineSource lines(in);
        StreamedFastaAlignment streamed;
        testhelp::Heard heard;
        streamed.readNamesAndLengths(lines, {file, in.identity()}, heard);
        EXPECT_EQ(streamed.droppedEmptyLast(), !c.err.empty());
        EXPECT_EQ(namesOf(streamed), c.names);
        EXPECT_EQ(rowsOf(streamed), c.rows);
        if (streamed.size() > 0) {
            EXPECT_EQ(streamed.getSequence(0), c.rows[0]);
            EXPECT_EQ(streamed.getLength(), c.rows[0].size());
        }
    }
    std::remove(file.c_str());
}

TEST(FastaRead, RowByRowUpperCasesAndNoticesAFileThatChanged) {
    const std::string file = scratchPath("fasta_read_changed.fa");
    std::ofstream(file, std::ios::binary) << ">a\nac-u\n>b\nAC.U\n";
    FileReader in;
    ASSERT_TRUE(in.open(file));
    LineSource lines(in);
    StreamedFastaAlignment streamed;
    testhelp::Heard heard;
    streamed.readNamesAndLengths(lines, {file, in.identity()}, heard);
    streamed.upperCaseSequences();
    EXPECT_EQ(rowsOf(streamed), (std::vector<std::string>{"AC-U", "AC.U"}));
    EXPECT_EQ(streamed.rowLength(1), 4u);
    std::ofstream(file, std::ios::binary) << ">a\nac-u\n>b\nAC.UU\n";
    // Row 1 is read again after row 0.
    EXPECT_FAILS((streamed.getSequence(0), streamed.getSequence(1)),
                 exactLines("The alignment file " + file + " changed while it was read."));
    std::remove(file.c_str());
}

TEST(FastaReadFailure, InputEndingBeforeTheFirstLineEnd) {
    for (const std::string text : {"", ">a"}) {
        SCOPED_TRACE(text);
        EXPECT_FAILS(
            {
                SimpleSequenceAlignment ali;
                std::istringstream in(text);
                testhelp::Heard heard;
                ali.readFasta(in, heard);
            },
            exactLines("Abnormal input file end."));
    }
}

TEST(FastaRead, ReadsThroughTheInterface) {
    SimpleSequenceAlignment concrete;
    SequenceAlignment& ali = concrete;
    std::istringstream in(">a\nac-u\n>b\nAC.U\n");
    testhelp::Heard heard;
    ali.readFasta(in, heard);
    ASSERT_EQ(ali.size(), 2u);
    EXPECT_EQ(ali.getLength(), 4u);
    ali.upperCaseSequences();
    EXPECT_EQ(rowsOf(ali), (std::vector<std::string>{"AC-U", "AC.U"}));
    EXPECT_EQ(namesOf(ali), (std::vector<std::string>{"a", "b"}));
}

TEST(AlignmentOperations, LengthColumnsAndDeletion) {
    SimpleSequenceAlignment ali;
    // An alignment without rows has length 0; asking for it is no error.
    EXPECT_EQ(ali.getLength(), 0u);
    EXPECT_EQ(ali.size(), 0u);

    ali.addSequence("ACGU", "one");
    ali.addSequence("GG", "two");  // rows need not be equally long
    ali.addSequence("UACG", "three");
    // The length follows the first row, here "ACGU". Once that row is removed below, "GG" comes
    // first and the length becomes 2.
    EXPECT_EQ(ali.getLength(), 4u);
    // A column is read downwards in row order: A, G, U. Columns 0 and 1 both lie inside the short
    // row "GG".
    EXPECT_EQ(ali.getColumn(0), "AGU");
    EXPECT_EQ(ali.getColumn(1), "CGA");

    // Index 2 counts from 0, so "ACGU" loses its G and "UACG" its C.
    ali.deleteColumn(2);  // the short row stays as it is
    EXPECT_EQ(rowsOf(ali), (std::vector<std::string>{"ACU", "GG", "UAG"}));
    // Column 9 lies beyond every row, so the call changes nothing.
    ali.deleteColumn(9);
    EXPECT_EQ(rowsOf(ali), (std::vector<std::string>{"ACU", "GG", "UAG"}));

    // Later rows move up by one, so an index kept from before the removal then points to a
    // different row.
    ali.removeSequence(0);
    EXPECT_EQ(namesOf(ali), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(ali.getLength(), 2u);
    ali.clear();
    EXPECT_EQ(ali.size(), 0u);
    EXPECT_EQ(ali.getLength(), 0u);
}

TEST(AlignmentOperations, OnlyThreeCharactersMarkANameLine) {
    SimpleSequenceAlignment ali;
    // The counter is an int because a signed char could not reach 128 and the loop would not end.
    // The range covers all 256 char values, whether plain char is signed or not.
    for (int c = -128; c < 128; ++c) {
        char ch = static_cast<char>(c);
        EXPECT_EQ(ali.isFastaChar(ch), ch == '>' || ch == '%' || ch == '#') << c;
    }
}

namespace {

// A Stockholm text of the rows in blocks of the given width, each block
// with a #=GR line after every second row and the rows in turn reversed
// in every other block (so that pieces lie unevenly spaced).
std::string stockholmText(const std::vector<std::string>& names, const std::vector<std::string>& rows,
                          std::size_t width) {
    std::string text = "# STOCKHOLM 1.0\n#=GF ID blocks\n\n";
    for (std::size_t at = 0, block = 0; at < rows[0].size(); at += width, ++block) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::size_t r = block % 2 == 0 ? k : rows.size() - 1 - k;
            text += names[r] + "   " + rows[r].substr(at, width) + "\n";
            if (r % 2 == 0) {
                text += "#=GR " + names[r] + " PP " + std::string(std::min(width, rows[r].size() - at), '9') + "\n";
            }
        }
        text += "\n";
    }
    return text + "//\n";
}

std::vector<std::string> randomRows(std::size_t count, std::size_t length, unsigned seed) {
    std::vector<std::string> rows(count, std::string(length, '-'));
    unsigned x = seed;
    for (std::string& row : rows) {
        for (char& c : row) {
            x = x * 1103515245u + 12345u;
            c = "ACGUacgu-."[(x >> 16) % 10];
        }
    }
    return rows;
}

}  // namespace

// Rows read again from the pieces the first reading noted: the same rows as
// the held reader gives, in order, out of order and across the batches in
// which they are read (rows of 3 MB make a batch of one row; 2,000 rows of
// 10 kB batches of a few hundred), and columns cut as rows are read.
TEST(StockholmRead, RowsReadAgainAreTheHeldRows) {
    struct Case {
        std::size_t count;
        std::size_t length;
        std::size_t width;
    };
    const std::string file = scratchPath("stockholm_read_again.sto");
    for (const Case& c : std::vector<Case>{{5, 3000000, 100000}, {2000, 10000, 3000}, {7, 50, 7}, {3, 10, 100}}) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.length));
        std::vector<std::string> names;
        for (std::size_t k = 0; k < c.count; ++k) {
            names.push_back("row" + std::to_string(k + 1) + std::string(k % 3, 'x'));
        }
        const std::vector<std::string> rows = randomRows(c.count, c.length, static_cast<unsigned>(c.count));
        std::ofstream(file, std::ios::binary) << stockholmText(names, rows, c.width);

        std::ifstream heldIn(file, std::ios::binary);
        SimpleSequenceAlignment held;
        unsigned int heldLeft = 0;
        held.readStockholm(heldIn, heldLeft);

        FileReader in;
        ASSERT_TRUE(in.open(file));
        LineSource lines(in);
        StreamedStockholmAlignment streamed;
        unsigned int left = 0;
        EXPECT_EQ(streamed.readPieces(lines, {file, in.identity()}, 0, left), "");
        ASSERT_EQ(streamed.size(), held.size());
        EXPECT_EQ(namesOf(streamed), namesOf(held));
        EXPECT_TRUE(rowsOf(streamed) == rowsOf(held));
        EXPECT_TRUE(rowsOf(held) == rows);
        for (unsigned int k : {c.count - 1, 0ul, c.count / 2, c.count - 1}) {
            EXPECT_TRUE(streamed.getSequence(k) == rows[k]);
            EXPECT_EQ(streamed.rowHasResidue(k), held.rowHasResidue(k));
        }
        // The #=GR lines: read back from the file, none kept in the markup.
        const StockholmMarkup& heldMarkup = held.stockholmMarkup();
        ASSERT_EQ(streamed.markup()->residueColumns.size(), heldMarkup.residueColumns.size());
        for (std::size_t k = 0; k < heldMarkup.residueColumns.size(); ++k) {
            EXPECT_TRUE(streamed.markup()->residueColumns[k].columns.empty());
            EXPECT_EQ(streamed.markup()->residueColumns[k].name, heldMarkup.residueColumns[k].name);
            EXPECT_TRUE(streamed.residueColumns(k) == heldMarkup.residueColumns[k].columns);
        }

        // Every third column kept, upper case: as the held alignment does it.
        std::vector<int> kept;
        for (std::size_t col = 0; col < c.length; col += 3) {
            kept.push_back(static_cast<int>(col));
        }
        held.keepColumns(kept);
        held.upperCaseSequences();
        streamed.keepColumns(kept);
        streamed.upperCaseSequences();
        EXPECT_EQ(streamed.getLength(), held.getLength());
        EXPECT_TRUE(rowsOf(streamed) == rowsOf(held));
        for (unsigned int k = 0; k < held.size(); ++k) {
            EXPECT_EQ(streamed.rowHasResidue(k), held.rowHasResidue(k));
            EXPECT_EQ(streamed.rowLength(k), held.rowLength(k));
        }
        for (std::size_t k = 0; k < heldMarkup.residueColumns.size(); ++k) {
            EXPECT_TRUE(streamed.residueColumns(k) == heldMarkup.residueColumns[k].columns);
        }
        // Taken into memory, as the held reading holds them.
        SimpleSequenceAlignment taken;
        streamed.holdInto(taken);
        EXPECT_TRUE(rowsOf(taken) == rowsOf(held));
        ASSERT_EQ(taken.stockholmMarkup().residueColumns.size(), heldMarkup.residueColumns.size());
        EXPECT_EQ(taken.stockholmMarkup().residueSource, nullptr);
        for (std::size_t k = 0; k < heldMarkup.residueColumns.size(); ++k) {
            EXPECT_TRUE(taken.stockholmMarkup().residueColumns[k].columns == heldMarkup.residueColumns[k].columns);
        }
    }
    std::remove(file.c_str());
}

// After columns are cut, whether a row holds a residue is asked of the
// rows as cut, not as the file has them.
TEST(StockholmRead, ResiduesAfterColumnsAreCut) {
    const std::string file = scratchPath("stockholm_residues.sto");
    std::ofstream(file, std::ios::binary) << "# STOCKHOLM 1.0\na AC-G\nb --.U\n//\n";
    FileReader in;
    ASSERT_TRUE(in.open(file));
    LineSource lines(in);
    StreamedStockholmAlignment streamed;
    unsigned int left = 0;
    streamed.readPieces(lines, {file, in.identity()}, 0, left);
    EXPECT_TRUE(streamed.rowHasResidue(1));
    streamed.keepColumns({0, 1, 2});
    EXPECT_FALSE(streamed.rowHasResidue(1));
    EXPECT_TRUE(streamed.rowHasResidue(0));
    EXPECT_EQ(streamed.getSequence(1), "--.");
    std::remove(file.c_str());
}

// A file cut short after the first reading ends the run when a row is read.
TEST(StockholmRead, AFileCutShortIsNoticed) {
    const std::string file = scratchPath("stockholm_cut.sto");
    std::ofstream(file, std::ios::binary) << "# STOCKHOLM 1.0\na ACGU\nb GGCC\n//\n";
    FileReader in;
    ASSERT_TRUE(in.open(file));
    LineSource lines(in);
    StreamedStockholmAlignment streamed;
    unsigned int left = 0;
    streamed.readPieces(lines, {file, in.identity()}, 0, left);
    std::ofstream(file, std::ios::binary) << "# STOCKHOLM 1.0\na ACGU\n";
    EXPECT_FAILS(streamed.getSequence(1), exactLines("The alignment file " + file + " changed while it was read."));
    std::remove(file.c_str());
}

// Another file put under the alignment's name between its readings (renamed
// over it, or reached by a symbolic link swapped to it), or the file
// rewritten in place with every line as long as before, is noticed when a
// row or #=GR line is read again; text appended after the alignment changes
// nothing that is read.
TEST(StreamedRead, AFileReplacedBetweenReadingsIsNoticed) {
    namespace fs = std::filesystem;
    struct Content {
        const char* name;
        bool stockholm;
        std::string before;
        std::string after;
    };
    const std::string sto = "# STOCKHOLM 1.0\na ACGU\nb GGCC\n#=GR a SS <..>\n//\n";
    const std::vector<Content> contents = {
        {"FASTA, a letter of a row", false, ">a\nACGU\n>b\nGGCC\n", ">a\nACGU\n>b\nGGCA\n"},
        {"FASTA, the names swapped", false, ">a\nACGU\n>b\nGGCC\n", ">b\nACGU\n>a\nGGCC\n"},
        {"Stockholm, a letter of a row", true, sto, "# STOCKHOLM 1.0\na ACGU\nb GGCA\n#=GR a SS <..>\n//\n"},
        {"Stockholm, a #=GR line", true, sto, "# STOCKHOLM 1.0\na ACGU\nb GGCC\n#=GR a SS .<>.\n//\n"},
    };
    enum class Change { renamedOver, linkSwapped, rewrittenInPlace, appended };
    const std::vector<std::pair<Change, const char*>> changes = {
        {Change::renamedOver, "renamed over"},
        {Change::linkSwapped, "symbolic link swapped"},
        {Change::rewrittenInPlace, "rewritten in place"},
        {Change::appended, "appended to"},
    };
    const fs::path folder = fs::path(scratchPath("streamed_replaced"));
    for (const Content& content : contents) {
        for (const auto& [change, changeName] : changes) {
            SCOPED_TRACE(std::string(content.name) + ", " + changeName);
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string file = (folder / "alignment").string();
            std::ofstream(folder / "one", std::ios::binary) << content.before;
            if (change == Change::linkSwapped) {
                fs::create_symlink("one", file);
            } else {
                fs::rename(folder / "one", file);
            }
            FileReader in;
            ASSERT_TRUE(in.open(file));
            LineSource lines(in);
            std::unique_ptr<StreamedAlignment> streamed;
            std::function<void()> readAll;
            if (content.stockholm) {
                auto stockholm = std::make_unique<StreamedStockholmAlignment>();
                unsigned int left = 0;
                stockholm->readPieces(lines, {file, in.identity()}, 0, left);
                readAll = [s = stockholm.get()] {
                    rowsOf(*s);
                    s->residueColumns(0);
                };
                streamed = std::move(stockholm);
            } else {
                auto fasta = std::make_unique<StreamedFastaAlignment>();
                testhelp::Heard heard;
                fasta->readNamesAndLengths(lines, {file, in.identity()}, heard);
                readAll = [f = fasta.get()] { rowsOf(*f); };
                streamed = std::move(fasta);
            }
            if (change == Change::appended) {
                std::ofstream(file, std::ios::binary | std::ios::app) << content.after;
                EXPECT_EQ(rowsOf(*streamed), (std::vector<std::string>{"ACGU", "GGCC"}));
                continue;
            }
            if (change == Change::rewrittenInPlace) {
                std::ofstream(file, std::ios::binary) << content.after;
            } else {
                std::ofstream(folder / "two", std::ios::binary) << content.after;
                if (change == Change::linkSwapped) {
                    fs::create_symlink("two", folder / "link");
                    fs::rename(folder / "link", file);
                } else {
                    fs::rename(folder / "two", file);
                }
            }
            EXPECT_FAILS(readAll(), exactLines("The alignment file " + file + " changed while it was read."));
        }
    }
    fs::remove_all(folder);
}

// Properties of the structure formats on the Rfam families in
// tests/data/rfam: each family has its alignment (.afa), the consensus
// structure over the alignment columns (.bracket) and the structure of the
// first row without gaps, once as RNAfold output (.rnafold) and once as a
// CT file (.ct).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/stemhelp.h"
#include "numerics/vectornumerics.h"
#include "structure_fixtures.h"
#include "support/heard.h"

using structfix::pairsOf;
using structfix::triples;

using structfix::slurp;

namespace {

// snR75 is the family whose first row has no pairs at all, so the list also covers the empty
// structure; a test below depends on that.
const std::vector<std::string> kFamilies = {"tRNA", "Vault", "snR75", "Plant_SRP", "U1", "U3"};

std::string dataPath(const std::string& family, const std::string& extension) {
    return std::string(RIBOMORPH_SOURCE_DIR) + "/tests/data/rfam/" + family + "." + extension;
}

// Returns the stems and fills the caller's sequence with the letters of the CT file. Messages of
// the reader go into a local Heard and are not checked here.
Vec<Stem> readCtFile(const std::string& family, std::string& sequence) {
    std::istringstream in(slurp(dataPath(family, "ct")));
    Vec<Stem> result;
    testhelp::Heard heard;
    readCtSingle(in, result, sequence, 1, heard);
    return result;
}

// Returns the stems numbered by alignment column and sets the caller's length to the number of
// columns, which the stems alone would not tell when the last columns are unpaired.
Vec<Stem> readBracketFile(const std::string& family, unsigned& length) {
    std::istringstream in(slurp(dataPath(family, "bracket")));
    unsigned pk = 0;
    testhelp::Heard heard;
    return stemsFromBracketFasta(in, pk, length, heard);
}

// A stem list is well formed when no position takes part in two pairs and
// every stem is a maximal run: no stem continues the innermost pair of
// another.
void expectWellFormed(const Vec<Stem>& list, unsigned length) {
    std::set<int> used;
    std::set<std::pair<int, int>> pairs = pairsOf(list);
    for (const auto& p : pairs) {
        // Both ends go into one set, so a position is also caught when it opens one pair and
        // closes another.
        EXPECT_TRUE(used.insert(p.first).second) << p.first;
        EXPECT_TRUE(used.insert(p.second).second) << p.second;
        EXPECT_GE(p.first, 0);
        EXPECT_LT(p.second, static_cast<int>(length));
    }
    for (const Stem& s : list) {
        // Looking outwards from every stem is enough, since of two stems that should be one the
        // inner one sees the other. With stems (0,12,3) and (3,9,2), start, stop and length, the
        // second looks for (2,10) and finds it in the first.
        EXPECT_EQ(pairs.count({s.getStart() - 1, s.getStop() + 1}), 0u) << s;
    }
}

}  // namespace

TEST(RealDataFormats, CtReadAndWrittenBackGivesTheSamePairsAndLetters) {
    for (const std::string& family : kFamilies) {
        SCOPED_TRACE(family);
        std::string sequence;
        Vec<Stem> original = readCtFile(family, sequence);
        // Stops the test here, as an empty sequence would leave the round trip below with nothing
        // to compare.
        ASSERT_FALSE(sequence.empty());
        expectWellFormed(original, static_cast<unsigned>(sequence.size()));

        std::ostringstream written;
        writeCtSingle(written, original, sequence);
        std::istringstream back(written.str());
        Vec<Stem> again;
        std::string sequenceAgain;
        testhelp::Heard heard;
        readCtSingle(back, again, sequenceAgain, 1, heard);

        EXPECT_EQ(sequenceAgain, sequence);
        EXPECT_EQ(triples(again), triples(original));
        // EXPECT does not stop at a mismatch, so the loop is bounded by both lists and stays in
        // range when their sizes differ.
        for (unsigned k = 0; k < again.size() && k < original.size(); ++k) {
            EXPECT_EQ(again[k].getSequence1(), original[k].getSequence1());
            EXPECT_EQ(again[k].getSequence2(), original[k].getSequence2());
        }
        // the written table is the writer's own layout: written again, it is
        // the same text
        std::ostringstream twice;
        writeCtSingle(twice, again, sequenceAgain);
        // The text is compared with the writer's first output, not with the data file, whose
        // layout may differ while its pairs and letters are the same.
        EXPECT_EQ(twice.str(), written.str());
    }
}

TEST(RealDataFormats, BracketReadAndWrittenBackGivesTheSamePairs) {
    for (const std::string& family : kFamilies) {
        SCOPED_TRACE(family);
        unsigned length = 0;
        Vec<Stem> original = readBracketFile(family, length);
        std::string text = slurp(dataPath(family, "bracket"));
        // Drops the header line. What remains must be a single line of structure, since a line
        // break inside it would be counted in the length compared below; breaks at the end are
        // stripped.
        std::string data = text.substr(text.find('\n') + 1);
        while (!data.empty() && data.back() == '\n') {
            data.pop_back();
        }
        EXPECT_EQ(length, data.size());
        expectWellFormed(original, length);

        // these structures hold no pseudoknot: only brackets come out, and
        // exactly at the paired positions of the file
        std::string written = stemsToBracketFasta(original, length);
        std::string expected = data;
        for (char& c : expected) {
            // The file marks an unpaired column with '.', the writer with '-'; the brackets
            // themselves must match character for character.
            if (c == '.') {
                c = '-';
            }
        }
        EXPECT_EQ(written, expected);

        // The writer gives the bare structure, so a header line is put in front to make it a
        // record the reader takes.
        std::istringstream back(">" + family + "\n" + written + "\n");
        unsigned pk = 0;
        unsigned lengthAgain = 0;
        testhelp::Heard heard;
        Vec<Stem> again = stemsFromBracketFasta(back, pk, lengthAgain, heard);
        EXPECT_EQ(lengthAgain, length);
        EXPECT_EQ(triples(again), triples(original));
    }
}

TEST(RealDataFormats, AlignmentHasOneRowPerRecordOfTheAlignmentLength) {
    for (const std::string& family : kFamilies) {
        SCOPED_TRACE(family);
        std::string text = slurp(dataPath(family, "afa"));
        unsigned records = 0;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // Records are counted straight from the text, so the row count of the reader is
            // checked against something it did not produce itself.
            if (!line.empty() && line[0] == '>') {
                ++records;
            }
        }
        SimpleSequenceAlignment ali;
        std::istringstream in(text);
        testhelp::Heard heard;
        ali.readFasta(in, heard);
        // The rows are indexed below, so a wrong count ends the test here.
        ASSERT_EQ(ali.size(), records);
        unsigned length = 0;
        Vec<Stem> consensus = readBracketFile(family, length);
        EXPECT_EQ(ali.getLength(), length);
        for (unsigned i = 0; i < ali.size(); ++i) {
            EXPECT_EQ(ali.getSequence(i).size(), length) << ali.getName(i);
            // A blank, tab or line end kept from the file would shift the columns after it.
            EXPECT_EQ(ali.getSequence(i).find_first_of(" \t\r\n"), std::string::npos);
            EXPECT_FALSE(ali.getName(i).empty());
        }
        // the RNAfold file holds the first row without its gaps
        std::string first = ali.getSequence(0);
        std::string ungapped;
        for (char c : first) {
            if (c != '-' && c != '.') {
                // Letters are raised to upper case to compare with the RNAfold sequence. The cast
                // to unsigned char is needed because toupper is undefined for negative char values
                // other than EOF.
                ungapped += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        std::istringstream fold(slurp(dataPath(family, "rnafold")));
        std::string foldSequence;
        // Only the sequence is wanted here, so the returned stems are dropped; the next test
        // compares them with those of the CT file.
        StemTools::readRNAfold(fold, foldSequence, heard);
        EXPECT_EQ(foldSequence, ungapped);
    }
}

TEST(RealDataFormats, RnaFoldAndCtFilesOfAFamilyGiveTheSameStems) {
    for (const std::string& family : kFamilies) {
        SCOPED_TRACE(family);
        std::string ctSequence;
        Vec<Stem> fromCt = readCtFile(family, ctSequence);

        std::string foldSequence;
        std::istringstream in(slurp(dataPath(family, "rnafold")));
        testhelp::Heard heard;
        Vec<Stem> fromFold = StemTools::readRNAfold(in, foldSequence, heard);
        // Equal stems are not enough: the reader must also have reported no error on the file.
        EXPECT_EQ(heard.errors(), "");

        EXPECT_EQ(foldSequence, ctSequence);
        // Must be an ASSERT, because the loop below runs over the size of one list and indexes the
        // other with it.
        ASSERT_EQ(triples(fromFold), triples(fromCt));
        for (unsigned k = 0; k < fromFold.size(); ++k) {
            EXPECT_EQ(fromFold[k].getSequence1(), fromCt[k].getSequence1());
            EXPECT_EQ(fromFold[k].getSequence2(), fromCt[k].getSequence2());
        }
        // Two readers that both returned nothing would agree with each other, so it is stated
        // which family is empty and that all the others are not.
        if (family == "snR75") {
            EXPECT_TRUE(fromFold.empty());
        } else {
            EXPECT_FALSE(fromFold.empty());
        }
    }
}

// Takes the stems of the CT file through three other forms, a matrix, a partner list and a
// base-pair list, each compared with the original on its own, so that a failure points to one
// conversion.
TEST(RealDataFormats, StemsSurviveMatrixAndPartnerListForms) {
    for (const std::string& family : kFamilies) {
        SCOPED_TRACE(family);
        std::string sequence;
        Vec<Stem> original = readCtFile(family, sequence);
        unsigned n = static_cast<unsigned>(sequence.size());

        Vec<Vec<double>> matrix = makeSquareMatrix(n);
        testhelp::Heard heard;
        // Pairs are entered with the value 1.0, above the 0.5 given when the stems are taken out
        // of the matrix again.
        addStemsToMatrix(matrix, original, 1.0, heard);
        Vec<Stem> viaMatrix = generateStemsFromMatrix(matrix, 1, 0.5, sequence);
        // The length n is passed along because the stems do not say how many unpaired positions
        // follow the last pair.
        Vec<Stem> viaPartners = convertConnectionsToStems(convertStemsToConnections(original, n), 1, sequence);
        EXPECT_EQ(triples(viaMatrix), triples(original));
        EXPECT_EQ(triples(viaPartners), triples(original));
        for (unsigned k = 0; k < viaMatrix.size() && k < original.size(); ++k) {
            EXPECT_EQ(viaMatrix[k].getSequence1(), original[k].getSequence1());
            EXPECT_EQ(viaMatrix[k].getSequence2(), original[k].getSequence2());
        }

        // the base-pair list writer counts from 1, the reader takes the
        // numbers as they stand: after lowering every number by one the
        // written list reads back to the same stems
        std::ostringstream bpl;
        writeBPLStems(bpl, family, sequence, original);
        std::istringstream lines(bpl.str());
        std::ostringstream lowered;
        std::string line;
        // Numbers are lowered only after the "$ list1" line, so a line before it is copied as it
        // is even if it should begin with two numbers.
        bool pairLines = false;
        while (std::getline(lines, line)) {
            int a = 0;
            int b = 0;
            std::istringstream words(line);
            if (pairLines && (words >> a >> b)) {
                // The pair written as "1 13" becomes "0 12", the numbering the original stems use.
                lowered << a - 1 << " " << b - 1 << "\n";
            } else {
                lowered << line << "\n";
            }
            // Set after the line has been handled, so the marker line itself is copied unchanged;
            // once set it stays set to the end of the text.
            pairLines = pairLines || line == "$ list1";
        }
        std::istringstream back(lowered.str());
        std::string sequenceBack;
        const Vec<Stem> stemsBack = readBPLStems(back, sequenceBack, 1);
        EXPECT_EQ(sequenceBack, sequence);
        EXPECT_EQ(triples(stemsBack), triples(original));
    }
}

// Strands: marks taken out of lines and tables, names, the layout text and
// the marks put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consensus2/strands.h"
#include "failures.h"

using testhelp::exactLines;

namespace {

using Starts = std::vector<unsigned int>;

TEST(Strands, MarksComeOutOfALine) {
    struct Case {
        std::string line;
        std::string without;
        // Positions in the text without marks, counted from zero, at which the second and later
        // strands begin. An empty list means one strand.
        Starts starts;
    };
    // Marks already taken out shift the later starts. In "((.(&)..)&..)" the marks stand at
    // indexes 4 and 9; the second start is 9 - 1 = 8, because one mark before it is gone.
    const Case cases[] = {
        {"((((....))))", "((((....))))", {}},
        {"((((&))))", "(((())))", {4}},
        {"GGGG+CCCC", "GGGGCCCC", {4}},
        {"((.(&)..)&..)", "((.()..)..)", {4, 8}},
        {"A&C+G", "ACG", {1, 2}},
    };
    for (const Case& c : cases) {
        // The marks are removed in place, so the function works on a copy and the case keeps its
        // line for the messages.
        std::string text = c.line;
        EXPECT_EQ(takeStrandMarks(text, "The structure"), c.starts) << c.line;
        EXPECT_EQ(text, c.without) << c.line;
    }
}

TEST(Strands, AnEmptyStrandEndsTheRun) {
    // The second text begins with the mark because the expected message puts the opening quote
    // before it. Characters are counted from one in the line as written, and of two marks side by
    // side the first is reported.
    const std::pair<std::string, std::string> cases[] = {
        {"&(((...)))", "&\" at character 1"},
        {"(((...)))&", "&\" at character 10"},
        {"(((&&)))", "&\" at character 4"},
        {"(((+&)))", "+\" at character 4"},
    };
    for (const auto& [line, where] : cases) {
        std::string text = line;
        EXPECT_FAILS(takeStrandMarks(text, "The structure"),
                     exactLines("The structure has an empty strand: the strand mark \"" + where +
                                " stands at its start, at its end or beside another mark."))
            << line;
    }
}

TEST(Strands, ARecordsLinesAgreeOnTheStrands) {
    struct Case {
        std::string sequence, structure;
        std::string sequenceOut, structureOut;
        Starts starts;
    };
    // Lengths tell the forms apart. GGGG+CCCC has nine characters and its structure eight, so the
    // structure has no character for the mark. GG&GA&AC and "((-..-))" both have eight: the
    // characters at indexes 2 and 5 of the structure stand opposite the marks and go too, which
    // leaves starts 2 and 5 - 1 = 4.
    const Case cases[] = {
        // RNAcofold: both lines marked.
        {"GGGG&CCCC", "((((&))))", "GGGGCCCC", "(((())))", {4}},
        // Only one of them marked.
        {"GGGGCCCC", "((((&))))", "GGGGCCCC", "(((())))", {4}},
        {"GGGG+CCCC", "(((())))", "GGGGCCCC", "(((())))", {4}},
        // A writer that took the mark for a base: an unpaired character there.
        {"GGGA&ACCC", "(((.-.)))", "GGGAACCC", "(((..)))", {4}},
        {"GG&GA&AC", "((-..-))", "GGGAAC", "((..))", {2, 4}},
        // No marks: nothing changes.
        {"GGGAAACCC", "(((...)))", "GGGAAACCC", "(((...)))", {}},
    };
    for (const Case& c : cases) {
        std::string sequence = c.sequence;
        std::string structure = c.structure;
        EXPECT_EQ(takeRecordStrandMarks(sequence, structure), c.starts) << c.sequence;
        EXPECT_EQ(sequence, c.sequenceOut) << c.sequence;
        EXPECT_EQ(structure, c.structureOut) << c.sequence;
    }
}

TEST(Strands, RecordLinesThatDisagreeEndTheRun) {
    std::string sequence = "GGGG&CCCC";
    // The mark stands at index 5 here and at index 4 in the sequence; the message counts from one
    // and names 6 and 5.
    std::string shifted = "((((.&)))";
    EXPECT_FAILS(takeRecordStrandMarks(sequence, shifted),
                 exactLines("The sequence and the structure mark different strands: the strands after the first "
                            "begin at position 5 of the sequence and 6 of the structure."));
    // As long as the marked sequence, so the character opposite the mark would have to go. It is a
    // closing bracket, and dropping it would leave its partner open, so the run ends.
    std::string paired = "(((()))).";
    // Set again so that this check does not depend on what the first call did to the string.
    sequence = "GGGG&CCCC";
    EXPECT_FAILS(takeRecordStrandMarks(sequence, paired),
                 exactLines("The sequence marks a strand break at character 5, where the structure pairs a base "
                            "(\")\")."));
}

TEST(Strands, TableRowsThatAreNoBaseGoAndLeaveBreaks) {
    // Ten rows: GGG, the linker III, CCC and a mark row; pairs (1,9) (2,8) (3,7)
    // counted with the linker, chain starts flagged at row 8 as well.
    struct Case {
        std::string residues;
        // Row indexes counted from zero, with -1 for an unpaired row. They count the rows that
        // will be removed.
        std::vector<int> partners;
        std::vector<unsigned char> flags;
        std::string sequence;
        std::vector<int> partnersOut;
        Starts starts;
    };
    const unsigned char N = kNoBaseRow;
    const unsigned char C = kChainStartRow;
    // Partners are renumbered by the removed rows before them. In the linker case rows 3 to 5 go,
    // so partners 8, 7 and 6 become 5, 4 and 3. With GA&AC&U, partner 4 has one removed row before
    // it and becomes 3; partner 9 lies beyond the seven rows, both marks come before it, and it
    // becomes 7, still beyond the five that are left.
    const Case cases[] = {
        // RNAstructure's linker between two strands.
        {"GGGIIICCC", {8, 7, 6, -1, -1, -1, 2, 1, 0}, {0, 0, 0, N, N, N, 0, 0, 0}, "GGGCCC", {5, 4, 3, 2, 1, 0}, {3}},
        // A chain break: the next base begins a chain.
        {"GGGCCC", {5, 4, 3, 2, 1, 0}, {0, 0, 0, C, 0, 0}, "GGGCCC", {5, 4, 3, 2, 1, 0}, {3}},
        // A mark row and a chain start on the same break count once.
        {"GG&CC", {4, 3, -1, 1, 0}, {0, 0, N, C, 0}, "GGCC", {3, 2, 1, 0}, {2}},
        // Three strands, a partner beyond the table stays beyond it.
        {"GA&AC&U", {4, 9, -1, -1, 0, -1, -1}, {0, 0, N, 0, 0, N, 0}, "GAACU", {3, 7, -1, 0, -1}, {2, 4}},
        // A chain start at the first row is no break.
        {"GC", {1, 0}, {C, 0}, "GC", {1, 0}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> partners = c.partners;
        std::string sequence = c.residues;
        // Partners and sequence are rewritten in place and must stay the same length; the flags
        // describe the rows before removal.
        const Strands strands = strandsOfTable(partners, sequence, c.flags, "CT");
        EXPECT_EQ(strands.starts, c.starts) << c.residues;
        EXPECT_EQ(sequence, c.sequence) << c.residues;
        EXPECT_EQ(partners, c.partnersOut) << c.residues;
    }
}

TEST(Strands, ATableRowThatIsNoBaseMustStandBetweenUnpairedStrands) {
    struct Case {
        std::string residues;
        std::vector<int> partners;
        std::string message;
    };
    // Removing a row is allowed when it is unpaired from both sides, so its own partner entry and
    // the entries of the other rows that name it are both checked. It must also have a strand
    // before and after it. Positions in the messages are counted from one.
    const Case cases[] = {
        {"GG&CC", {4, -1, 0, -1, 0}, "CT position 3 (\"&\") marks a strand break and is no base, but it is paired "
                                     "with position 1."},
        {"GGC&C", {3, -1, -1, -1, -1}, "CT position 4 (\"&\") marks a strand break and is no base, but position 1 "
                                      "names it as its partner."},
        {"&GC", {-1, 2, 1}, "CT position 1 (\"&\") marks a strand break and is no base, but it stands at the start "
                            "of the table, where no strand has begun."},
        {"GC+", {1, 0, -1}, "CT position 3 (\"+\") marks a strand break and is no base, but it stands at the end "
                            "of the table, after the last strand."},
    };
    for (const Case& c : cases) {
        std::vector<int> partners = c.partners;
        std::string sequence = c.residues;
        std::vector<unsigned char> flags(sequence.size(), kBaseRow);
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            // The flags are derived from the letters here, so the marks alone decide which rows
            // are no base.
            flags[i] = isStrandMark(sequence[i]) ? kNoBaseRow : kBaseRow;
        }
        EXPECT_FAILS(strandsOfTable(partners, sequence, flags, "CT"), exactLines(c.message))
            << c.residues;
    }
}

TEST(Strands, NamesComeFromANameWithOnePartPerStrand) {
    struct Case {
        std::string name;
        Starts starts;
        std::vector<std::string> names;
    };
    // The name is used when it has exactly one non-empty part per strand, and there are one more
    // strands than starts. "a&b&c" has three parts for two strands and "a&" has an empty one, so
    // both give no names, as does "a&b" for a single strand.
    const Case cases[] = {
        {"a&b", {4}, {"a", "b"}},
        {"x&y&z", {2, 4}, {"x", "y", "z"}},
        {"dimer", {4}, {}},
        {"a&b", {}, {}},
        {"a&b&c", {4}, {}},
        {"a&", {4}, {}},
        {"", {4}, {}},
    };
    for (const Case& c : cases) {
        Strands strands;
        strands.starts = c.starts;
        // An old name is put in to show that the list is emptied when the new name does not fit.
        strands.names = {"stale"};
        nameStrands(strands, c.name);
        EXPECT_EQ(strands.names, c.names) << c.name;
    }
}

TEST(Strands, PositionsLayoutAndMarksWritten) {
    Strands strands;
    strands.starts = {74};
    // Strand lengths are the differences between neighbouring starts, with 0 and the total length
    // as the ends: 74 - 0 and 150 - 74.
    EXPECT_EQ(strandLayoutText(strands, 150), "2 strands of 74 and 76 positions");
    EXPECT_EQ(strandLayoutText(Strands(), 150), "1 strand of 150 positions");
    strands.starts = {2, 5};
    EXPECT_EQ(strandLayoutText(strands, 9), "3 strands of 2, 3 and 4 positions");
    strands.names = {"x", "y", "z"};
    EXPECT_EQ(strandLayoutText(strands, 9), "3 strands (x, y, z) of 2, 3 and 4 positions");
    // A mark goes in before positions 2 and 5 of the unmarked text, the reverse of taking marks
    // out.
    EXPECT_EQ(withStrandMarks("((.()..))", strands), "((&.()&..))");
    EXPECT_EQ(withStrandMarks("ACG", Strands()), "ACG");
    // The strand is the number of starts at or below the position: 4 has start 2 below it and is
    // in strand 1, while 5 is itself a start and opens strand 2.
    const std::pair<std::size_t, std::size_t> where[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {8, 2}};
    for (const auto& [position, strand] : where) {
        EXPECT_EQ(strandOf(strands, position), strand) << position;
    }
}

TEST(Strands, StrandsThatDoNotFitTheLengthEndTheRun) {
    Strands strands;
    strands.starts = {4};
    // Start 4 in a length of 5 leaves one position for the second strand, which is enough. With a
    // length of 4 that strand would be empty.
    requireStrandsFit(strands, 5);
    EXPECT_FAILS(requireStrandsFit(strands, 4),
                 exactLines("The strands of the structure (the strands after the first begin at position 5) do not "
                            "fit its 4 positions."));
    // Equal starts leave the middle strand without positions, so starts must rise strictly as well
    // as lie below the length.
    strands.starts = {3, 3};
    EXPECT_FAILS(requireStrandsFit(strands, 9),
                 exactLines("The strands of the structure (the strands after the first begin at position 4, 4) do "
                            "not fit its 9 positions."));
}

}  // namespace

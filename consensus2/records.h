// Splits a structure input of several records into the text of each record,
// for --all: light and never fatal, so that a faulty record is found (and
// reported with its number) by the reader that converts it.
#ifndef RIBOMORPH_RECORDS_H
#define RIBOMORPH_RECORDS_H

#include <string>
#include <vector>

struct RecordText {
    std::string text;  // the record's lines, each with its line end
    std::string name;  // from its '>' line or CT header; empty when it has none
};

// The records of an input of id 2 (bracket notation), 4 (CT), 8 (folding
// output) or 9 (BPSEQ), in file order; lines outside records (comments,
// blank lines) go with a neighbouring record.
// An input without any record gives no record; an id of another format
// gives the whole text as one record.
std::vector<RecordText> splitRecords(int inputId, const std::string& text);

// The records of each format that holds several.
std::vector<RecordText> splitBracketRecords(const std::string& text);
std::vector<RecordText> splitCtRecords(const std::string& text);
std::vector<RecordText> splitFoldingRecords(const std::string& text);
std::vector<RecordText> splitBpseqRecords(const std::string& text);

#endif

// The docstrings of the Python module (module.cc): what help() shows for
// every class, function and property.
#ifndef RIBOMORPH_PYTHON_DOCSTRINGS_H
#define RIBOMORPH_PYTHON_DOCSTRINGS_H

namespace doc {

// Gives each class, function and property of the Python module its help text as a constant string,
// which the bind functions of module.cc hand to pybind11 next to the C++ function it describes.
// The texts of callables begin with their own signature, because the module turns off the
// signatures pybind11 would generate. A default or argument name therefore stands in two places,
// here and in the py::arg list of the binding, and both have to change together. Most texts are
// raw literals, which keep their line breaks as typed and end at the first closing parenthesis
// followed by a double quote, so that pair of characters cannot occur inside one.
constexpr const char* module = R"(The ribomorph library inside Python (the extension of the ribomorph package).)";

// In the example the 9 letters are positions 0 to 8; the pairs (0, 8), (1, 7) and (2, 6) leave 3,
// 4 and 5 open, which is (((...))). The equality told here is that of sameStructure: pages, file
// and format take no part in it.
constexpr const char* structure = R"(An RNA secondary structure: a name, a sequence and base pairs.

Positions are 0-based, as indices into ``sequence``: ``pairs`` is a sorted
list of tuples ``(i, j)`` with ``0 <= i < j < len(structure)``. ``len()`` is
the number of positions. Structures come from ``ribomorph.read`` and
``ribomorph.read_all``, from an alignment (``Alignment.collapse``) or are
built by hand::

    s = ribomorph.Structure("GGGAAACCC", [(0, 8), (1, 7), (2, 6)], name="hairpin")
    print(s.to("dbn"))

Two structures are equal when their names, sequences, lengths, pairs and
strands are.)";

// The arguments after the star are keyword-only through py::kw_only in the binding. For 6
// positions, strands=[(0, 3), (3, 6)] is accepted, while [(0, 3), (4, 6)] fails because position 3
// belongs to no strand.
constexpr const char* structureInit = R"(Structure(sequence="", pairs=None, *, name="", length=None, strands=None)

A structure of the sequence (or of ``length`` positions without one),
with the pairs ``(i, j)`` (0-based), a name and, for several molecules,
strands as ``(start, stop)`` or ``(start, stop, name)`` tuples that follow
each other from 0 to the length.)";

constexpr const char* name = R"(The structure's name as the input gives it ("" when it names none).)";

// The count is checked by setSequence. A structure of length 0 takes the length of the first
// letters it gets, and an empty sequence removes the letters without changing the stored length.
constexpr const char* sequence =
    R"(The letters, one per position, as the file gives them ("" when the format has none).

A new sequence must have one letter per position.)";

// Assignment goes through setPairs, which sorts and drops repeats: [(2, 6), (0, 8), (2, 6)] is
// stored as [(0, 8), (2, 6)]. Appending to the list that the property returned changes that list
// alone.
constexpr const char* pairs = R"(The base pairs: a new sorted list of 0-based tuples (i, j), i < j.

Each access builds a new list: assign a list to change the pairs
(``s.pairs = [p for p in s.pairs if p != (3, 17)]``). A pair the structure
had keeps the page (bracket kind) the input gave it.)";

// None depends on the page origin of the structure, not on the numbers, so a structure read with
// pages still gives a list after new pairs were assigned, with -1 for those the input did not
// have.
constexpr const char* pages = R"(The page of each pair (parallel to ``pairs``) where the input gave them.

0 is the nested part; each other kind of brackets (or letters) has a
number of its own, higher for the kinds the input ranks later; -1 is a
pair given no page. None when the input gave no pages (CT, BPSEQ...):
then the writers place the crossing helices themselves.)";

// The library value stores just the starts after the first strand. Strands (0, 3) and (3, 6) are
// kept as the single start 3, and strandList rebuilds the ranges from it and the length.
constexpr const char* strands = R"(The molecules of the structure: a list of ``Strand(start, stop, name)``.

One molecule is one strand over every position. A duplex read from
``AAA&UUU`` or a CT table with a chain break has two; the outputs that mark
strands write them, the others refuse such a structure. Assign
``[(0, len(s))]`` to make one chain of it, as ``--join-strands`` does.)";

// For an open file this is its name attribute when that is a str, otherwise it stays empty.
constexpr const char* file = R"(The file the structure was read from, as given ("" for a text).)";

// The word "ct" has an effect beyond information: forOutput upper-cases the letters of such a
// structure for the outputs that do not keep case.
constexpr const char* format = R"(The input format that read it by name ("ct", "bpseq", "folding"...).

For ``format="auto"`` the one the content named; "" for a structure built
by hand or from an alignment.)";

// The matrix argument is told apart like the source of read: a str of one line is a path, and one
// with a line end is the matrix itself.
constexpr const char* to = R"(to(format, notation="dotbracket", *, offset=0, matrix=None, stem_length=3) -> str

The structure as the text of an output format, by name ("ct", "bpseq",
"dbn", "bracket", "stockholm", "st"...) or id (4, "4"): the bytes the
command line writes with ``--of``. ``notation`` is how bracket lines mark
pairs: "dotbracket" (the default here; the command line's default is
"classic"), "wuss" or "classic". ``offset`` is ``--offset``; ``matrix``
(a path or a text) and ``stem_length`` are ``--matrix`` and
``--stem-length`` of output 8. Raises FormatError when the structure
cannot be written so (a position in two pairs in dot-bracket, say).)";

// The result is a new structure; the one it is called on keeps its pairs.
constexpr const char* nested = R"(nested() -> Structure

The structure with its largest nested subset of pairs (``--nested``): as
few pairs as can be are removed so that no two cross; a RibomorphNote says
how many.)";

constexpr const char* annotate = R"(annotate() -> str

The bpRNA structure file (.st, output 24): the stems, loops, pseudoknots and
segments of the structure.)";

// Two ways of counting meet here. Numbers given as Python values count from 0 with an exclusive
// stop, and the text forms count from 1 with an inclusive end, so highlight=[(9, 20)] marks the
// same bases as highlight="10-20".
constexpr const char* svg =
    R"(svg(style="radiate", *, values=None, highlight=None, value_style=None, value_range=None, offset=0, rotate=0.0, flip=False, letters=False) -> str

An SVG drawing: the radiate layout ("radiate", output 21) or the arc
diagram ("arcs", output 22).

``values`` colours the bases: a sequence of numbers from position 0, a
mapping of 0-based positions to numbers (None or NaN: no value), or a
values file (a path, or its text) of lines "position value" counted from 1
as ``--values`` reads them. ``highlight`` marks positions: 0-based
positions and ``(start, stop)`` ranges like slices, or a str as
``--highlight`` takes it ("10-20,35-40", from 1). ``value_style`` is
"shape" or "scale", ``value_range`` ``(min, max)`` or "MIN:MAX";
``offset`` numbers the bases from ``offset + 1``. ``rotate`` turns the
radiate drawing clockwise by that many degrees after a mirror left to right
where ``flip`` is set (``--rotate``, ``--flip``); ``letters`` keeps the
letters of an arc diagram at any length (``--letters``).)";

// Going on after an error works because the position is kept in the C++ Records object. A Python
// generator would be finished once it had raised.
constexpr const char* records = R"(The records of a text, converted one at a time as they are iterated.

``count`` is the number of records, ``done`` how many were given or failed
so far. With ``errors="raise"`` a record that cannot be read raises
FormatError (its ``record`` the record's number): the same iterator goes on
with the next record when ``next()`` is called again.)";

constexpr const char* recordsCount = "The number of records of the text.";
// After a FormatError from the iterator this equals the error's record number, since both are
// taken from the reader's count.
constexpr const char* recordsDone = "How many records were given or failed so far.";

// A single line of letters or brackets given as source is taken for a file name, so such a text
// needs text=.
constexpr const char* read =
    R"(read(source=None, format="auto", *, text=None, path=None, length=0, stem_min=1, threshold=0.5) -> Structure

The first structure of a file or text, as the command line converts it (a
RibomorphNote says when the text holds more records: see read_all).

``source`` is a path (an ``os.PathLike`` such as ``pathlib.Path``, or a str
without a line end), a text (a str holding a line end, or bytes) or an open
file (its ``read()``). ``text=`` and ``path=`` say which, for a text of one
line or a path with a line end. ``format`` is an input format by name
("ct", "bpseq", "bracket", "folding", "stockholm"...) or id, or "auto":
chosen from the content as ``--if auto`` chooses. ``length`` is
``--length`` (region lists and plain matrices), ``stem_min``
``--stem-min``, ``threshold`` ``-l`` (score matrices).

Raises FormatError when the input cannot be read (with the tool's message,
``file`` and ``line``), an OSError (FileNotFoundError, PermissionError,
IsADirectoryError...) when the file cannot be opened. An alignment is read
by read_alignment.)";

// The file is opened and the errors word is checked in the call itself, so an OSError or a
// ValueError for these comes before the iteration starts.
constexpr const char* readAll =
    R"(read_all(source=None, format="auto", *, text=None, path=None, errors="raise", length=0, stem_min=1, threshold=0.5) -> Records

Every record of a file or text, one Structure at a time, as ``--all``
converts them: a record without a name of its own is named after the file
and its number (NAME_N, or record_N for a text). ``source`` and the other
arguments are those of read. ``errors`` says what a record that cannot be
read does: "raise" raises FormatError (the iterator goes on after it),
"warn" leaves it out with a RibomorphWarning ("Record N: ..."), "skip"
leaves it out. The file is read whole; each record is converted when it is
reached.)";

constexpr const char* inputFormats = R"(input_formats() -> list[FormatInfo]

The input formats: id, name, usage line.)";

// Both format lists are built by formatList from the same four fields, so the entries of
// input_formats carry the case flag as well.
constexpr const char* outputFormats = R"(output_formats() -> list[FormatInfo]

The output formats: id, name, usage line, and whether a CT table's letters
keep their case in it.)";

constexpr const char* alignment = R"(An alignment: rows of one length and a structure over their columns.

A Stockholm file's ``#=GC SS_cons`` is the structure; aligned FASTA has
none (assign one). ``len()`` is the number of rows. Rows are named by their
0-based number (negative counts from the end) or by their name.)";

constexpr const char* alignmentInit = R"(Alignment(rows, structure=None)

An alignment of the rows, (name, sequence) pairs with the gaps '-' and
'.', and a structure over their columns.)";

constexpr const char* rows = "The rows: a new list of Row(name, sequence) each time.";

// Because the getter returns a copy, setting the pairs of alignment.structure changes that copy
// and leaves the alignment as it was.
constexpr const char* alignmentStructure =
    R"(A copy of the structure over the columns; assign a Structure to change it.)";

// Counted on the first row; an alignment without rows gives the length of its structure.
constexpr const char* columns = "The number of columns.";

// For the row AC-GU column 2 is removed, so the sequence is ACGU and a pair of columns (0, 4)
// becomes (0, 3).
constexpr const char* collapse = R"(collapse(row) -> Structure

The structure carried to the positions of one row (``--collapse``): every
column where the row has a gap is removed; the sequence is the row without
gaps, the name the row's first word.)";

// The row A.C- gives the sequence A-C-, with both gap characters written alike.
constexpr const char* expand = R"(expand(structure, row) -> Structure

A structure over the residues of one row carried back to the columns of
the alignment (``--expand``): the sequence is the row with '-' for every
gap.)";

// There is no offset argument; the binding passes 0.
constexpr const char* alignmentTo = R"(to(format, notation="dotbracket") -> str

The rows in an output of rows (9, 10, 11 "stockholm", 13, 14: one
structure per row, or Stockholm), the structure their consensus.)";

constexpr const char* readAlignment = R"(read_alignment(source=None, *, text=None, path=None) -> Alignment

An aligned FASTA or Stockholm file or text (told by its first line), as
``-a`` reads it. ``source``, ``text=`` and ``path=`` are those of read.)";

constexpr const char* comparison = R"(A predicted structure against a reference (output 23).

The counts (length, reference_pairs, predicted_pairs, true_positives,
false_positives, false_negatives, distance: false positives and negatives)
and the ratios (sensitivity, ppv, f1, mcc; NaN where the output writes NA),
and ``line``, the output's line.)";

constexpr const char* comparisonLine =
    "Output 23's line for the pair, named after the predicted structure (comparison_header() heads it).";

// An ordinary literal with two escaped line breaks, which set the signature apart from the
// description as the blank line does in the raw texts.
constexpr const char* asDict = "as_dict() -> dict\n\nThe counts and ratios as a dict.";

// The fields of a comparison, as output 23's columns name them.
constexpr const char* fieldLength = "The number of positions (length).";
constexpr const char* fieldReference = "The reference's pairs (ref_pairs).";
constexpr const char* fieldPredicted = "The predicted structure's pairs (pred_pairs).";
constexpr const char* fieldTrue = "Predicted pairs found in the reference (TP).";
constexpr const char* fieldFalse = "Predicted pairs not in the reference (FP).";
constexpr const char* fieldMissed = "Reference pairs not predicted (FN).";
// With 8 true positives and 2 false negatives this is 8 / 10 = 0.8.
constexpr const char* fieldSensitivity = "TP / (TP + FN); NaN where output 23 writes NA.";
// With 8 true positives and 4 false positives this is 8 / 12, about 0.67.
constexpr const char* fieldPpv = "TP / (TP + FP); NaN where output 23 writes NA.";
// For 8 true positives, 4 false positives and 2 false negatives it is 16 / (16 + 4 + 2), about
// 0.73.
constexpr const char* fieldF1 = "The harmonic mean of sensitivity and PPV; NaN where output 23 writes NA.";
constexpr const char* fieldMcc = "The Matthews correlation coefficient; NaN where output 23 writes NA.";
// With 4 false positives and 2 false negatives the distance is 6.
constexpr const char* fieldDistance = "The base-pair distance: FP + FN (bp_distance).";

// Other values of slip than 0 and 1 raise ValueError in compareStructures.
constexpr const char* compare = R"(compare(predicted, reference, slip=0) -> Comparison

The predicted structure against the reference, as ``--compare`` with output
23: both of the same length (and sequence, where both have one). ``slip=1``
counts a predicted pair one position off a reference pair as found
(``--slip 1``).)";

constexpr const char* comparisonHeader = "comparison_header() -> str\n\nThe header line of output 23.";

}  // namespace doc

#endif

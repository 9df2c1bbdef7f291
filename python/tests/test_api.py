"""What the module does as Python: what read takes (paths, texts, file
objects, the keywords), the exceptions and warnings, read_all's laziness and
its errors, Structure and Alignment values (building, changing, equality,
pickling), format names and ids, bytes that are no UTF-8, and the help."""

import copy
import io
import os
import pickle
import pydoc
import warnings
from pathlib import Path

import pytest

import ribomorph
from helpers import EXAMPLES, program

TRNA = EXAMPLES / "tRNA.ct"
BPSEQ = "1 G 9\n2 G 8\n3 G 0\n4 A 0\n5 A 0\n6 A 0\n7 C 0\n8 C 2\n9 C 1\n"


# ----------------------------------------------------------- sources

def test_what_read_takes_as_a_path_a_text_or_a_file(tmp_path, monkeypatch):
    text = TRNA.read_text()
    expected = ribomorph.read(TRNA)
    monkeypatch.chdir(EXAMPLES)
    cases = {
        "Path": lambda: ribomorph.read(TRNA),
        "str path": lambda: ribomorph.read(str(TRNA)),
        "relative str path": lambda: ribomorph.read("tRNA.ct"),
        "bytes path-like": lambda: ribomorph.read(path=os.fsencode(TRNA)),
        "path=": lambda: ribomorph.read(path=str(TRNA)),
        "str text": lambda: ribomorph.read(text),
        "bytes text": lambda: ribomorph.read(text.encode()),
        "bytearray text": lambda: ribomorph.read(bytearray(text.encode())),
        "text=": lambda: ribomorph.read(text=text),
        "binary file": lambda: ribomorph.read(open(TRNA, "rb")),
        "text file": lambda: ribomorph.read(open(TRNA)),
        "StringIO": lambda: ribomorph.read(io.StringIO(text)),
    }
    for what, call in cases.items():
        s = call()
        assert (s.name, s.sequence, s.pairs) == (expected.name, expected.sequence, expected.pairs), what
    assert ribomorph.read(TRNA).file == str(TRNA)
    assert ribomorph.read(text).file == ""
    assert ribomorph.read(open(TRNA)).file == str(TRNA)
    # A text of one line, given as text=, is no path.
    assert ribomorph.read(text="((..))", format="bracket").pairs == [(0, 5), (1, 4)]
    one_line = tmp_path / "((..))"
    one_line.write_text(">named\n((....))\n")
    assert ribomorph.read(str(one_line)).name == "named"


def test_files_that_cannot_be_read_raise_the_systems_oserror(tmp_path):
    with pytest.raises(FileNotFoundError) as missing:
        ribomorph.read(tmp_path / "missing.ct")
    assert missing.value.filename == str(tmp_path / "missing.ct")
    with pytest.raises(FileNotFoundError):
        ribomorph.read("((..))")
    with pytest.raises(IsADirectoryError):
        ribomorph.read(tmp_path)
    plain = tmp_path / "plain"
    plain.write_text(BPSEQ)
    with pytest.raises(NotADirectoryError):
        ribomorph.read(plain / "below")
    with pytest.raises(FileNotFoundError):
        ribomorph.read_all(tmp_path / "missing.ct")
    with pytest.raises(FileNotFoundError):
        ribomorph.read_alignment(tmp_path / "missing.sto")
    if os.geteuid() != 0:
        locked = tmp_path / "locked.bpseq"
        locked.write_text(BPSEQ)
        locked.chmod(0)
        with pytest.raises(PermissionError):
            ribomorph.read(locked)


def test_arguments_that_name_nothing_to_read_are_type_errors():
    for call in (lambda: ribomorph.read(), lambda: ribomorph.read(TRNA, text="x\n"),
                 lambda: ribomorph.read(text="x\n", path=TRNA), lambda: ribomorph.read(42),
                 lambda: ribomorph.read(text=42), lambda: ribomorph.read_alignment()):
        with pytest.raises(TypeError):
            call()
    with pytest.raises(ValueError, match="null"):
        ribomorph.read("a\0b")


# ---------------------------------------------------- errors, warnings

def test_format_errors_carry_the_tools_message_kind_file_and_line(tmp_path):
    broken = tmp_path / "broken.bpseq"
    broken.write_text("1 G 2\n2 C 1\n3 A x\n")
    with pytest.raises(ribomorph.FormatError) as raised:
        ribomorph.read(broken, "bpseq")
    e = raised.value
    run = program(["--if", "9", "-i", broken, "--of", "19"])
    assert (str(e) + "\n").encode() == run.err and e.message == str(e)
    assert (e.kind, e.file, e.line) == ("failure", str(broken), 3)
    assert isinstance(e, ValueError) and e.record is None
    again = pickle.loads(pickle.dumps(e))
    assert (type(again), again.message, again.kind, again.file, again.line) == \
        (ribomorph.FormatError, e.message, e.kind, e.file, e.line)
    with pytest.raises(ribomorph.FormatError) as number:
        ribomorph.read("x9\n", "ct")
    assert (number.value.kind, number.value.message) == ("number", "\"x9\" is no unsigned integer!!\nInteger expected")
    assert number.value.file is None
    for bad in (lambda: ribomorph.read(TRNA, "fasta"), lambda: ribomorph.read(TRNA).to("png"),
                lambda: ribomorph.read(TRNA).to(25), lambda: ribomorph.read(TRNA).to("bracket", "round")):
        with pytest.raises(ribomorph.FormatError) as usage:
            bad()
        assert usage.value.kind == "usage"


def test_warnings_and_notes_are_python_warnings():
    strange = b">x\nGG\x01AAACCC\n(((...)))\n"
    with pytest.warns(ribomorph.RibomorphWarning, match="^Warning: 1 position of the sequence held") as heard:
        s = ribomorph.read(strange)
    assert [w.category for w in heard] == [ribomorph.RibomorphWarning]
    assert heard[0].filename == __file__, "a warning points at the caller's line"
    assert s.sequence == "GGNAAACCC"
    with pytest.warns(ribomorph.RibomorphNote, match="^Note: 1 more record in the input was not converted"):
        ribomorph.read(">a\n((..))\n>b\n(....)\n", "bracket")
    with warnings.catch_warnings():
        warnings.simplefilter("error", ribomorph.RibomorphWarning)
        with pytest.raises(ribomorph.RibomorphWarning):
            ribomorph.read(strange)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ribomorph.read(TRNA)  # no warning at all
    assert issubclass(ribomorph.RibomorphNote, ribomorph.RibomorphWarning)
    assert issubclass(ribomorph.RibomorphWarning, UserWarning)


# -------------------------------------------------------------- records

def test_read_all_converts_each_record_when_it_is_reached():
    text = "(.)\n>a\n((..))\n>b\n(.))\n>c\n.((.))\n"
    records = ribomorph.read_all(text, "bracket")
    assert (records.count, records.done) == (4, 0)
    first = next(records)
    assert (first.name, records.done) == ("record_1", 1)
    assert next(records).name == "a"
    with pytest.raises(ribomorph.FormatError, match="Illegal secondary structure") as failed:
        next(records)
    assert failed.value.record == 3
    assert [s.name for s in records] == ["c"], "the iterator goes on after a failure"
    assert records.done == 4
    assert iter(records) is records
    with pytest.warns(ribomorph.RibomorphWarning, match="^Record 3: Illegal secondary structure!$"):
        assert [s.name for s in ribomorph.read_all(text, "bracket", errors="warn")] == ["record_1", "a", "c"]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert len(list(ribomorph.read_all(text, "bracket", errors="skip"))) == 3
    with pytest.raises(ValueError, match="errors is"):
        ribomorph.read_all(text, errors="ignore")
    # Named after the file where a record has no name.
    assert next(ribomorph.read_all(EXAMPLES / "tRNA.bracket")).name == "tRNA"
    assert [s.to("dbn") for s in ribomorph.read_all(EXAMPLES / "tRNA.ct")] == [ribomorph.read(TRNA).to("dbn")]


def test_a_record_failing_in_its_line_names_it_in_the_whole_text(tmp_path):
    two = tmp_path / "two.bpseq"
    two.write_text("# first\n1 G 2\n2 C 1\n# second\n1 G 0\n2 C x\n")
    records = ribomorph.read_all(two, "bpseq")
    assert next(records).name == "first"
    with pytest.raises(ribomorph.FormatError) as raised:
        next(records)
    assert (raised.value.file, raised.value.line, raised.value.record) == (str(two), 6, 2)
    assert raised.value.message == "BPSEQ line 3: expected \"index base partner\", found \"2 C x\"."


# ----------------------------------------------------------- structures

def test_a_structure_built_by_hand_writes_what_the_program_writes(tmp_path):
    s = ribomorph.Structure("GGGAAACCC", [(2, 6), (0, 8), (1, 7), (0, 8)], name="hairpin")
    assert s.pairs == [(0, 8), (1, 7), (2, 6)], "sorted, each once"
    assert (len(s), s.name, s.format, s.file, s.pages) == (9, "hairpin", "", "", None)
    written = tmp_path / "hairpin.bpseq"
    written.write_text(s.to("bpseq"))
    for name, id in (("ct", 4), ("dbn", 20), ("bpl", 6), ("st", 24)):
        assert s.to(name).encode() == program(["--if", "9", "-i", written, "--of", id,
                                               "--notation", "dotbracket"]).out
    assert ribomorph.Structure(length=6, pairs=[(0, 5)]).to("bracket", "classic") == "(----)\n"
    for bad in (lambda: ribomorph.Structure("ACGU", [(0, 4)]), lambda: ribomorph.Structure("ACGU", [(2, 1)]),
                lambda: ribomorph.Structure("ACGU", [(1, 1)]), lambda: ribomorph.Structure("ACGU", [(-1, 2)]),
                lambda: ribomorph.Structure("ACGU", [(0, 1, 2)]), lambda: ribomorph.Structure("ACGU", length=5)):
        with pytest.raises(ValueError):
            bad()
    with pytest.raises(TypeError):
        ribomorph.Structure("ACGU", [("a", 3)])


def test_changing_a_structure(tmp_path):
    knot = ribomorph.read(EXAMPLES / "pseudoknot.bracket")
    pages = knot.pages
    assert pages[:4] == [0] * 4 and len(set(pages[4:])) == 1 and pages[4] > 0
    before = knot.to("bracket")
    knot.pairs = [p for p in knot.pairs if p != (5, 14)]
    assert knot.pages == pages[:3] + pages[4:], "the pairs left keep their pages"
    assert knot.to("bracket") != before
    knot.pairs = knot.pairs + [(5, 14)]
    assert knot.pages[3] == -1
    with pytest.raises(ValueError, match="positions"):
        knot.sequence = "ACGU"
    knot.sequence = "A" * len(knot)
    knot.name = "renamed"
    assert knot.to("dbn").startswith(">renamed\n" + "A" * len(knot) + "\n")
    pairs = knot.pairs
    pairs.append((0, 1))
    assert (0, 1) not in knot.pairs, "pairs is a new list each time"


def test_strands_and_joining_them():
    duplex = ribomorph.read(EXAMPLES / "duplex.cofold")
    assert duplex.strands == [ribomorph.Strand(0, 21, ""), ribomorph.Strand(21, 42, "")]
    assert duplex.sequence[duplex.strands[1].start:duplex.strands[1].stop] == "AACUUCAGGGUCAGCUUGCUU"
    with pytest.raises(ribomorph.FormatError, match="2 strands"):
        duplex.to("bpseq")
    cofold = str(EXAMPLES / "duplex.cofold")
    assert duplex.to("ct").encode() == program(["--if", "8", "-i", cofold, "--of", "4"]).out
    duplex.strands = [(0, len(duplex))]
    assert duplex.to("bpseq").encode() == program(["--if", "8", "-i", cofold, "--of", "19", "--join-strands"]).out
    duplex.strands = [(0, 10, "a"), (10, 42, "b")]
    assert [s.name for s in duplex.strands] == ["a", "b"]
    for bad in ([(0, 10), (11, 42)], [(0, 10)], [(1, 42)], [(0, 0), (0, 42)]):
        with pytest.raises(ValueError):
            duplex.strands = bad


def test_structures_compare_pickle_and_copy():
    s = ribomorph.read(TRNA)
    same = ribomorph.read(TRNA.read_text())
    assert s == same and s != ribomorph.read(EXAMPLES / "tRNA.bpseq").nested() and s != "tRNA"
    for other in (pickle.loads(pickle.dumps(s)), copy.copy(s), copy.deepcopy(s)):
        assert other == s and other is not s
        assert (other.file, other.format, other.to("ct")) == (s.file, s.format, s.to("ct"))
    knot = ribomorph.read(EXAMPLES / "pseudoknot.bracket")
    assert pickle.loads(pickle.dumps(knot)).pages == knot.pages
    with pytest.raises(TypeError):
        hash(s)
    assert repr(s) == "<ribomorph.Structure 'CP001399.1/1433538-1433611': 74 positions, 21 pairs>"


def test_a_ct_tables_letters_are_kept_and_written_as_the_program_writes_them(tmp_path):
    mixed = tmp_path / "mixed.ct"
    mixed.write_text("6 mixed\n1 g 0 2 6 1\n2 G 1 3 5 2\n3 a 2 4 0 3\n4 u 3 5 0 4\n5 C 4 6 2 5\n6 c 5 0 1 6\n")
    s = ribomorph.read(mixed)
    assert (s.sequence, s.format) == ("gGauCc", "ct")
    kept = {f.id for f in ribomorph.output_formats() if f.keeps_case}
    assert kept and len(kept) < 20
    for f in ribomorph.output_formats():
        if f.name != "comparison":
            assert s.to(f.id, "classic").encode() == program(["--if", "4", "-i", mixed, "--of", f.id]).out, f
    assert s.nested().to("ct") == s.to("ct")


def test_bytes_that_are_no_utf8_survive_a_round_trip(tmp_path):
    raw = b">caf\xe9\xff\nGGGAAACCC\n(((...)))\n"
    s = ribomorph.read(raw)
    assert s.name == "caf\udce9\udcff"
    odd = tmp_path / b"odd\xff.dbn".decode("utf-8", "surrogateescape")
    odd.write_bytes(raw)
    for out in (4, 19, 20):
        assert s.to(out).encode("utf-8", "surrogateescape") == \
            program(["--if", "8", "-i", odd, "--of", out, "--notation", "dotbracket"]).out
    assert ribomorph.read(odd).file == str(odd)
    latin = b">x\nGG\xe9AAACCC\n(((...)))\n"
    run = program(["--if", "8", "-i", "-", "--of", "19"], stdin=latin)
    with pytest.warns(ribomorph.RibomorphWarning) as heard:
        letters = ribomorph.read(latin)
        written = letters.to(19)
    assert letters.sequence == "GGNAAACCC" and written.encode() == run.out
    assert "".join(str(w.message) + "\n" for w in heard).encode() == run.err


# ------------------------------------------------------------ alignments

def test_an_alignment_carries_a_structure_to_a_row_and_back():
    afa = ribomorph.read_alignment(EXAMPLES / "tRNA.afa")
    assert afa.structure.pairs == [] and len(afa) == 5 and afa.columns == 119
    assert isinstance(afa.rows[0], ribomorph.Row)
    consensus = ribomorph.read(EXAMPLES / "tRNA.bracket")
    afa.structure = consensus
    assert afa.structure == consensus
    name = afa.rows[2].name
    for row in (2, name, 2 - len(afa)):
        on_row = afa.collapse(row)
        assert on_row.to("dbn").encode() == program(["--if", "2", "-i", EXAMPLES / "tRNA.bracket", "-a",
                                                     EXAMPLES / "tRNA.afa", "--collapse", "3", "--of", "20",
                                                     "--notation", "dotbracket"]).out
        back = afa.expand(on_row, row)
        assert len(back) == afa.columns and set(back.pairs) <= set(consensus.pairs)
        assert afa.collapse(row).pairs == ribomorph.Alignment(afa.rows, back).collapse(row).pairs
    for bad, error in ((5, IndexError), (-6, IndexError), ("nobody", KeyError)):
        with pytest.raises(error):
            afa.collapse(bad)
    twice = ribomorph.Alignment([("a", "AC-GU"), ("a", "ACGGU")])
    with pytest.raises(ValueError, match="both named"):
        twice.collapse("a")
    assert twice.collapse(0).sequence == "ACGU"
    sto = ribomorph.read_alignment(EXAMPLES / "tRNA.sto")
    assert sto.to("row-bracket").encode() == program(["--if", "10", "-i", EXAMPLES / "tRNA.sto", "--of", "10",
                                                      "--notation", "dotbracket"]).out
    with pytest.raises(ribomorph.FormatError, match="writes one structure"):
        sto.to("bracket")
    with pytest.raises(ribomorph.FormatError, match="read it as an alignment"):
        ribomorph.read(EXAMPLES / "tRNA.sto")
    with pytest.raises(ribomorph.FormatError) as raised:
        ribomorph.read_alignment(text="# STOCKHOLM 1.0\nx ACGU\ny ACG\n//\n")
    assert raised.value.file is None
    assert repr(sto) == "<ribomorph.Alignment: 5 rows, 119 columns, 21 pairs>"
    assert pickle.loads(pickle.dumps(consensus)) == consensus


# --------------------------------------------------------------- formats

def test_formats_by_name_or_id_as_the_program_lists_them():
    listing = program(["--list-formats"]).out.decode().splitlines()
    inputs = {f.id: f.name for f in ribomorph.input_formats()}
    outputs = {f.id: f.name for f in ribomorph.output_formats()}
    assert len(outputs) == 24 and outputs[20] == "dbn" and outputs[19] == "bpseq" and inputs[4] == "ct"
    for line in listing[1:]:
        cells = line.split("\t")
        if cells[0] == "input" and cells[1] != "auto":
            assert int(cells[1]) in inputs, line
        elif cells[0] == "output":
            assert int(cells[1]) in outputs, line
    s = ribomorph.read(TRNA)
    for id, name in outputs.items():
        if name != "comparison":
            assert s.to(id) == s.to(name) == s.to(str(id)), name
    assert ribomorph.read(TRNA, 4) == ribomorph.read(TRNA, "ct") == ribomorph.read(TRNA, "4")


def test_help_and_the_stubs_name_everything():
    text = pydoc.render_doc(ribomorph, renderer=pydoc.plaintext)
    for name in ribomorph.__all__:
        if name != "__version__":
            assert name in text and getattr(ribomorph, name).__doc__, name
    for name in ("to", "nested", "annotate", "svg", "pairs", "sequence", "strands"):
        assert getattr(ribomorph.Structure, name).__doc__, name
    assert "0-based" in ribomorph.Structure.__doc__ and "read(source=None" in ribomorph.read.__doc__
    stub = (Path(ribomorph.__file__).parent / "_ribomorph.pyi").read_text()
    for name in ribomorph.__all__:
        if name not in ("FormatError", "FormatInfo", "RibomorphNote", "RibomorphWarning", "Row", "Strand"):
            assert f"def {name}(" in stub or f"class {name}" in stub or f"{name}:" in stub, name
    assert (Path(ribomorph.__file__).parent / "py.typed").exists()
    assert ribomorph.__version__ == program(["--version"]).out.decode().split()[-1]

"""Every file of the shipped examples, of tests/data and of the shared real
data read through the module as the command line reads it: the same name,
sequence and pairs, every output id's bytes, the same warnings and the same
failure; alignments, records (--all), comparisons, the nested subset, the
annotation and the drawings with their data likewise."""

import math
import re
import warnings
from pathlib import Path

import pytest

import ribomorph
from helpers import EXAMPLES, TEST_DATA, Run, assert_as_program, module_run, program, programs, shared_folder

# The outputs of bracket lines, written in every notation.
BRACKET_OUTPUTS = (2, 7, 10, 11, 13, 17, 20)
ROW_OUTPUTS = (9, 10, 11, 13, 14)
ALIGNMENT_MESSAGE = "read it as an alignment."


def files_in(folder):
    return sorted(p for p in Path(folder).rglob("*")
                  if p.is_file() and p.name != "README.md" and p.suffix not in (".cc", ".py", ".sh"))


def local_files():
    return files_in(EXAMPLES) + files_in(TEST_DATA)


def ids_of(files):
    return [str(p.relative_to(p.parents[1])) for p in files]


def structure_outputs():
    return [f.id for f in ribomorph.output_formats() if f.name != "comparison"]


def listed(text):
    """The name, sequence and 1-based pairs of a base-pair list (output 6)."""
    lines = text.decode("utf-8", "surrogateescape").split("\n")
    assert lines[0].startswith(">"), text[:200]
    pairs = [tuple(int(w) for w in line.split()) for line in lines[2:]
             if re.fullmatch(r"\d+ \d+", line)]
    return lines[0][1:], lines[1], pairs


def is_alignment(error):
    return isinstance(error, ribomorph.FormatError) and error.message.endswith(ALIGNMENT_MESSAGE)


def check_read(path):
    """read() gives what the program reads: its messages or its failure,
    and the name, sequence and pairs its base-pair list shows."""
    mine, s = module_run(lambda: ribomorph.read(path))
    if is_alignment(s):
        return False
    # The length (12) is written of nearly all the readers give; a
    # structure of several strands is written as a bracket line (7).
    for out in ("12", "7"):
        reading = program(["--if", "auto", "-i", path, "--of", out])
        if reading.code == 0 or mine.code == 1:
            break
    assert_as_program(mine, reading, path, out=False)
    if reading.code != 0:
        return True
    pairs_run = program(["--if", "auto", "-i", path, "--of", "6", "--join-strands"])
    assert pairs_run.code == 0, pairs_run
    name, sequence, pairs = listed(pairs_run.out)
    assert name == (s.name or path.name.rsplit(".", 1)[0])
    assert sequence == (s.sequence.upper() if s.format == "ct" else s.sequence)
    assert s.pairs == [(i - 1, j - 1) for i, j in pairs]
    assert out == "7" or len(s) == int(reading.out)
    return True


def check_outputs(path, outputs, notations):
    """Each output's text (in each notation for bracket lines) is the
    program's bytes, with its warnings, or its failure."""
    cases = [(out, notation) for out in outputs
             for notation in (notations if out in BRACKET_OUTPUTS else ("classic",))]
    expected = programs([["--if", "auto", "-i", path, "--of", out, "--notation", notation]
                         for out, notation in cases])
    for (out, notation), run in zip(cases, expected):
        mine, _ = module_run(lambda: ribomorph.read(path).to(out, notation))
        assert_as_program(mine, run, f"{path} --of {out} --notation {notation}")


def check_alignment(path):
    """An alignment's rows in every output of rows, and carried to rows."""
    # The library carries no Stockholm markup and no case of Stockholm rows:
    # its Stockholm output of a Stockholm file is not the program's.
    stockholm = path.read_bytes().startswith(b"# STOCKHOLM")
    outputs = [out for out in ROW_OUTPUTS if not (out == 11 and stockholm)]
    expected = programs([["--if", "auto", "-i", path, "--of", out, "--notation", "dotbracket"] for out in outputs])
    for out, run in zip(outputs, expected):
        mine, _ = module_run(lambda: ribomorph.read_alignment(path).to(out))
        assert_as_program(mine, run, f"{path} --of {out}")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ribomorph.RibomorphNote)
        rows = range(min(3, len(ribomorph.read_alignment(path))))
    expected = programs([["--if", "auto", "-i", path, "--collapse", k + 1, "--of", 4] for k in rows])
    for k, run in zip(rows, expected):
        mine, _ = module_run(lambda: ribomorph.read_alignment(path).collapse(k).to("ct"))
        assert_as_program(mine, run, f"{path} --collapse {k + 1}")


def check_file(path, outputs, notations):
    if check_read(path):
        check_outputs(path, outputs, notations)
    else:
        check_alignment(path)


@pytest.mark.parametrize("path", local_files(), ids=ids_of(local_files()))
def test_every_file_as_the_program_reads_and_writes_it(path):
    check_file(path, structure_outputs(), ("classic", "dotbracket", "wuss"))


@pytest.mark.shared
def test_every_shared_file_as_the_program_reads_and_writes_it():
    folder = shared_folder()
    files = files_in(folder)
    assert len(files) > 100
    for path in files:
        check_file(path, structure_outputs(), ("classic", "dotbracket"))


# ------------------------------------------------------------- records

def check_records(path, format="auto"):
    """read_all gives the records --all converts: their outputs in order,
    each message and failure under its record's number."""
    given = next((str(f.id) for f in ribomorph.input_formats() if f.name == format), format)
    run = program(["--if", given, "-i", path, "--all", "--of", "20", "--notation", "dotbracket"])
    mine, records = module_run(lambda: ribomorph.read_all(path, format))
    if mine.code == 1 or run.err.startswith(b"--all reads the records of"):
        # Refused whole; a format without records is one record here.
        assert mine.code == 1 or records.count == 1, path
        return
    out, err, failed = [], [], 0
    while True:
        mine, s = module_run(lambda: next(records, None))
        if mine.code == 0 and s is not None:
            written, _ = module_run(lambda: s.to("dbn"))
            out.append(written.out)
            mine = Run(b"", mine.err + prefixed(written.err, records.done), written.code)
        elif mine.code == 1:
            mine = Run(b"", prefixed(mine.err, s.record), 1)
            assert s.record == records.done
        err.append(mine.err)
        failed += mine.code
        if s is None:
            break
    assert b"".join(out) == run.out, path
    lines = run.err.splitlines(keepends=True)
    if failed:
        noun = "record" if records.count == 1 else "records"
        assert run.code == 1 and lines[-1] == f"{failed} of {records.count} {noun} failed.\n".encode()
        lines = lines[:-1]
    assert b"".join(err) == b"".join(lines), path
    assert records.done == records.count


def prefixed(err, record):
    """Standard error as --all writes it for the record: each line under
    its number."""
    return b"".join(b"Record %d: " % record + line for line in err.splitlines(keepends=True))


def record_files(folder):
    return [p for p in files_in(folder) if p.suffix not in (".sto", ".afa", ".fa") and "shape" not in p.name]


def test_records_as_all_converts_them(tmp_path):
    for path in record_files(TEST_DATA / "producers") + record_files(EXAMPLES):
        check_records(path)
    written = tmp_path / "runs.txt"
    written.write_text("(.)\n>a\n((..))\n>b\n(.))\n>c\n.((.))\n")
    check_records(written, "bracket")
    bpseq = tmp_path / "two.bpseq"
    bpseq.write_text("# first\n1 G 2\n2 C 1\n# second\n1 G 0\n2 C x\n# third\n1 A 0\n")
    check_records(bpseq, "bpseq")


@pytest.mark.shared
def test_shared_records_as_all_converts_them():
    for path in record_files(shared_folder("producers")):
        check_records(path)


# -------------------------------------------------------- steps, reports

def test_compare_gives_the_comparison_outputs_counts():
    predicted, reference = EXAMPLES / "tRNA.predicted.dbn", EXAMPLES / "tRNA.ct"
    for slip in (0, 1):
        run = program(["--if", "auto", "-i", predicted, "--compare", reference, "--of", "23", "--slip", slip])
        c = ribomorph.compare(ribomorph.read(predicted), ribomorph.read(reference), slip=slip)
        assert (ribomorph.comparison_header() + "\n" + c.line + "\n").encode() == run.out
        header, line = run.out.decode().splitlines()
        row = dict(zip(header.split("\t"), line.split("\t")))
        counts = (c.length, c.reference_pairs, c.predicted_pairs, c.true_positives, c.false_positives,
                  c.false_negatives, c.distance)
        assert counts == tuple(int(row[k]) for k in
                               ("length", "ref_pairs", "pred_pairs", "TP", "FP", "FN", "bp_distance"))
        for field, value in (("sensitivity", c.sensitivity), ("PPV", c.ppv), ("F1", c.f1), ("MCC", c.mcc)):
            assert f"{value:.4f}" == row[field]
        assert (c.length, c.reference_pairs, c.predicted_pairs) == (74, 21, 15)
        assert math.isclose(c.sensitivity, c.true_positives / 21)
        assert c.as_dict()["true_positives"] == c.true_positives
    exact = ribomorph.compare(ribomorph.read(predicted), ribomorph.read(reference))
    assert exact.true_positives == 11
    none = ribomorph.read(predicted)
    none.pairs = []
    empty = ribomorph.compare(none, ribomorph.read(reference))
    assert math.isnan(empty.ppv) and "\tNA\t" in empty.line
    shorter = ribomorph.Structure("ACGU", [(0, 3)])
    with pytest.raises(ribomorph.FormatError, match="cannot be compared"):
        ribomorph.compare(shorter, ribomorph.read(reference))
    with pytest.raises(ValueError, match="slip is 0 or 1"):
        ribomorph.compare(none, none, slip=2)


def test_nested_annotate_and_drawings_as_their_options(tmp_path):
    knot = EXAMPLES / "pseudoknot.bpseq"
    s = ribomorph.read(knot)
    run = program(["--if", "9", "-i", knot, "--nested", "--of", "19"])
    mine, flat = module_run(lambda: s.nested())
    assert mine.err == run.err and b"Removed 4 of 8 pairs" in run.err
    assert flat.to("bpseq").encode() == run.out and len(flat.pairs) == 4
    assert s.annotate().encode() == program(["--if", "9", "-i", knot, "--of", "24"]).out
    values = tmp_path / "values.txt"
    values.write_text("1 0.1\n5 0.9\n")
    for style, out in (("radiate", "21"), ("arcs", "22")):
        expected = program(["--if", "9", "-i", knot, "--of", out, "--values", values,
                            "--highlight", "3-6,9-9", "--offset", "10", "--value-style", "scale",
                            "--value-range", "0.0:2.0"]).out
        by_file = s.svg(style, values=values, highlight="3-6,9-9", offset=10, value_style="scale",
                        value_range="0.0:2.0")
        assert by_file.encode() == expected
        by_numbers = s.svg(style, values={0: 0.1, 4: 0.9, 7: None}, highlight=[(2, 6), 8], offset=10,
                           value_style="scale", value_range=(0, 2))
        by_list = s.svg(style, values=[0.1, None, math.nan, None, 0.9], highlight=[2, 3, 4, 5, 8], offset=10,
                        value_style="scale", value_range=(0.0, 2.0))
        assert by_numbers == by_list
        # A values file named by its text rather than its path differs only
        # in the name its messages would use.
        assert by_numbers.encode() == expected
    for style, out, turn, options in (("radiate", "21", {"rotate": 90.0, "flip": True}, ["--rotate", "90", "--flip"]),
                                      ("arcs", "22", {"letters": True}, ["--letters"])):
        assert s.svg(style, **turn).encode() == program(["--if", "9", "-i", knot, "--of", out, *options]).out
    long = ribomorph.read(TEST_DATA / "long" / "SARS-CoV-2_Lan2022_Vero.ct")
    assert long.svg("arcs", letters=True).encode() == program(
        ["--if", "4", "-i", TEST_DATA / "long" / "SARS-CoV-2_Lan2022_Vero.ct", "--of", "22", "--letters"]).out
    with pytest.raises(ribomorph.FormatError, match="is no number"):
        s.svg(values={0: math.inf})
    with pytest.raises(ValueError, match="style is"):
        s.svg("circles")

"""Malformed inputs in one interpreter: 10,000 generated ones that no reader
can take each raise FormatError, and the interpreter goes on reading; texts
mutated at random either read or raise FormatError, never another
exception; samples of both fail or succeed as the program does, with its
message."""

import random
import warnings

import pytest

import ribomorph
from helpers import EXAMPLES, TEST_DATA, assert_as_program, module_run, programs

CT = (EXAMPLES / "tRNA.ct").read_text().splitlines()
BPSEQ = (EXAMPLES / "tRNA.bpseq").read_text().splitlines()
STOCKHOLM = (EXAMPLES / "tRNA.sto").read_text().splitlines()
INPUT_IDS = {f.name: f.id for f in ribomorph.input_formats()}


def word(r):
    return "".join(r.choice("xyzQ_!#") for _ in range(r.randint(1, 6)))


def lines(text_lines):
    return "\n".join(text_lines) + "\n"


def ct_partner(r):
    table = list(CT)
    k = r.randrange(1, len(table))
    fields = table[k].split()
    fields[4] = word(r)
    table[k] = " ".join(fields)
    return lines(table), "ct"


def ct_count(r):
    return lines([word(r) + " name"] + CT[1:]), "ct"


def ct_cut(r):
    return lines(CT[:r.randrange(1, len(CT) - 1)]), "ct"


def bpseq_partner(r):
    table = list(BPSEQ)
    k = r.randrange(1, len(table))
    index, base, _ = table[k].split()
    table[k] = f"{index} {base} {word(r)}"
    return lines(table), "bpseq"


def balanced(r, n):
    out, depth = [], 0
    for _ in range(n):
        c = r.choice("(.)")
        if c == ")" and depth == 0:
            c = "."
        depth += (c == "(") - (c == ")")
        out.append(c)
    return out + [")"] * depth


def unmatched_close(r):
    """A balanced line with a closing bracket where nothing is open, after
    an opening one (the first bracket of a kind met opens it)."""
    line = ["(", ")"] + balanced(r, r.randint(2, 90))
    depth, closed_at = 0, []
    for k, c in enumerate(line):
        depth += (c == "(") - (c == ")")
        if depth == 0 and k > 0:
            closed_at.append(k + 1)
    line.insert(r.choice(closed_at), ")")
    return "".join(line)


def bracket_close(r):
    return f">b{r.randrange(1000)}\n{unmatched_close(r)}\n", "bracket"


def folding_close(r):
    structure = unmatched_close(r)
    sequence = "".join(r.choice("ACGU") for _ in structure)
    return f">f\n{sequence}\n{structure} (-1.20)\n", "folding"


def region_word(r):
    return f" 1 )\t{word(r)}\t2\t3\t0\n", "regions"


def stockholm_as_structure(r):
    return lines(STOCKHOLM), r.choice(["auto", "stockholm"])


def other_format(r):
    """A shipped example given as a format that refuses it."""
    text, given = r.choice([("tRNA.bpseq", "ct"), ("tRNA.ct", "bpseq"), ("tRNA.ct", "bracket"),
                            ("tRNA.bracket", "ct"), ("tRNA.rnafold", "bpseq"), ("pseudoknot.bpseq", "folding"),
                            ("tRNA.dbn", "regions"), ("tRNA.regions", "bracket")])
    return (EXAMPLES / text).read_text(), given


GENERATORS = [ct_partner, ct_count, ct_cut, bpseq_partner, bracket_close, folding_close, region_word,
              stockholm_as_structure, other_format]


def malformed(count, seed):
    r = random.Random(seed)
    return [r.choice(GENERATORS)(r) for _ in range(count)]


def runs_of(cases):
    """The program on each (text, format) from standard input, writing
    output 7."""
    return programs([["--if", str(INPUT_IDS.get(format, format)), "-i", "-", "--of", "7"] for _, format in cases],
                    [text.encode("utf-8", "surrogateescape") if isinstance(text, str) else text for text, _ in cases])


def refused_as_alignment(error):
    """The module reads no alignment as a structure; the program converts
    one's rows."""
    return isinstance(error, ribomorph.FormatError) and error.message.endswith("read it as an alignment.")


def test_ten_thousand_malformed_inputs_raise_format_error_and_the_interpreter_goes_on():
    cases = malformed(10000, seed=33)
    before = ribomorph.read(EXAMPLES / "tRNA.ct").to("dbn")
    kinds = {}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ribomorph.RibomorphWarning)
        for text, format in cases:
            with pytest.raises(ribomorph.FormatError) as raised:
                ribomorph.read(text=text, format=format)
            kinds[raised.value.kind] = kinds.get(raised.value.kind, 0) + 1
    assert set(kinds) <= {"failure", "number", "usage", "assertion", "internal"} and kinds["failure"] > 1000, kinds
    # The interpreter and the library go on as before.
    assert ribomorph.read(EXAMPLES / "tRNA.ct").to("dbn") == before
    # A sample fails as the program does, with its message.
    sample = random.Random(3).sample(cases, 300)
    for (text, format), run in zip(sample, runs_of(sample)):
        mine, error = module_run(lambda: ribomorph.read(text=text, format=format).to(7, "classic"))
        if not refused_as_alignment(error):
            assert run.code == 1
            assert_as_program(mine, run, (format, text[:200]))


def mutated(r, data):
    """The bytes with a few random changes: bytes replaced, lines cut,
    doubled or dropped, the text cut short."""
    data = bytearray(data)
    for _ in range(r.randint(1, 4)):
        choice = r.randrange(5)
        if choice == 0 and data:
            data[r.randrange(len(data))] = r.randrange(256)
        elif choice == 1 and data:
            del data[r.randrange(len(data)):]
        elif choice == 2:
            data.insert(r.randrange(len(data) + 1), r.choice(b"\n\t ()[]<>.-&+0123456789ACGU>#"))
        else:
            text_lines = bytes(data).split(b"\n")
            k = r.randrange(len(text_lines))
            text_lines[k:k + 1] = [text_lines[k]] * (2 if choice == 3 else 0)
            data = bytearray(b"\n".join(text_lines))
    return bytes(data)


def test_mutated_texts_read_or_raise_format_error_as_the_program_does():
    r = random.Random(34)
    files = [p for p in sorted(EXAMPLES.iterdir()) + sorted((TEST_DATA / "producers").iterdir())
             if p.suffix not in (".cc", ".md")]
    cases = []
    for _ in range(3000):
        path = r.choice(files)
        cases.append((mutated(r, path.read_bytes()), r.choice(["auto", "auto", *INPUT_IDS])))
    outcomes = {"read": 0, "raised": 0}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ribomorph.RibomorphWarning)
        for data, format in cases:
            try:
                ribomorph.read(data, format).to(7, "classic")
                outcomes["read"] += 1
            except ribomorph.FormatError:
                outcomes["raised"] += 1
            try:
                for _ in ribomorph.read_all(data, format, errors="skip"):
                    pass
            except ribomorph.FormatError:
                pass
            try:
                ribomorph.read_alignment(data).to("row-bracket")
            except ribomorph.FormatError:
                pass
    assert min(outcomes.values()) > 300, outcomes
    sample = r.sample(cases, 300)
    compared = 0
    for (data, format), run in zip(sample, runs_of(sample)):
        mine, error = module_run(lambda: ribomorph.read(data, format).to(7, "classic"))
        if not refused_as_alignment(error):
            assert_as_program(mine, run, (format, data[:200]))
            compared += 1
    assert compared > 200

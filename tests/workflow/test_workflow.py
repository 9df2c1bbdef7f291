"""The Snakemake workflow (workflow/Snakefile) on small folders: file names
with shell or pattern meaning and files that are no regular file, the route
of alignments, chunks, and the format table read from the program.

ctest sets RIBOMORPH (the program), RIBOMORPH_SCRATCH_FORMAT (the program
built with one input format more) and RIBOMORPH_SOURCE_DIR. Skipped where
Snakemake is missing, unless RIBOMORPH_REQUIRE_TOOLS=1.
"""

import os
import shutil
import subprocess

import pytest

SOURCE = os.environ.get("RIBOMORPH_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SNAKEFILE = os.path.join(SOURCE, "workflow", "Snakefile")
EXAMPLES = os.path.join(SOURCE, "examples")
RIBOMORPH = os.environ.get("RIBOMORPH", "")
# A hang is a failure, not a wait: no run of these small folders comes near.
TIMEOUT = 300

if shutil.which("snakemake") is None:
    if os.environ.get("RIBOMORPH_REQUIRE_TOOLS") == "1":
        raise RuntimeError("snakemake is not installed (apt-get install snakemake)")
    pytest.skip("snakemake is not installed", allow_module_level=True)

BPSEQ = b"1 G 9\n2 G 8\n3 G 0\n4 A 0\n5 A 0\n6 A 0\n7 C 0\n8 C 2\n9 C 1\n"


def run_workflow(folder, work, ribomorph=None, config=()):
    """Runs the workflow on the folder in the working folder; the finished
    process and the summary's lines as lists of cells (None without one)."""
    done = subprocess.run(
        ["snakemake", "-s", SNAKEFILE, "-j2", "--directory", str(work), "--config",
         f"input={folder}", f"ribomorph={ribomorph or RIBOMORPH}", *config],
        capture_output=True, text=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    summary = os.path.join(work, "results", "summary.tsv")
    if not os.path.exists(summary):
        return done, None
    with open(summary, encoding="utf-8") as table:
        return done, [line.rstrip("\n").split("\t") for line in table]


def by_file(rows):
    header, *lines = rows
    return {cells[0]: dict(zip(header, cells)) for cells in lines}


def test_every_file_name_and_kind_gets_a_line(tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    odd = [b"braces{}.bpseq", b"{wildcard}.bpseq", b"a,b.bpseq", b"new\nline.bpseq",
           b"tab\there.bpseq", b"byte\xff.bpseq", b"-dash.bpseq", b"$(touch hacked).bpseq",
           b"star*.bpseq", b"quote'\".bpseq", b"back\\slash.bpseq", b"-"]
    for name in odd:
        with open(os.path.join(os.fsencode(folder), name), "wb") as out:
            out.write(BPSEQ)
    os.mkfifo(folder / "pipe.bpseq")
    os.symlink("missing.bpseq", folder / "dangling.bpseq")
    os.symlink("loop.bpseq", folder / "loop.bpseq")
    (folder / "sub").mkdir()
    os.symlink("sub", folder / "linked-folder")
    (folder / "sub" / "inner.bpseq").write_bytes(BPSEQ)
    done, rows = run_workflow(folder, tmp_path / "work")
    assert done.returncode == 0, done.stderr
    assert rows is not None, done.stderr
    files = by_file(rows)
    expected_names = {
        "braces{}.bpseq", "{wildcard}.bpseq", "a,b.bpseq", "new\\nline.bpseq", "tab\\there.bpseq",
        "byte\\xff.bpseq", "-dash.bpseq", "$(touch hacked).bpseq", "star*.bpseq", "quote'\".bpseq",
        "back\\\\slash.bpseq", "-", "sub/inner.bpseq"}
    for name in expected_names:
        assert files[name]["status"] == "ok", files[name]
        assert (files[name]["length"], files[name]["pairs"]) == ("9", "2"), files[name]
    skipped = {
        "pipe.bpseq": "file: a FIFO (named pipe), not read",
        "dangling.bpseq": "file: a symbolic link to nothing (missing.bpseq), not read",
        "loop.bpseq": "file: a symbolic link that loops, not read",
        "linked-folder": "file: a symbolic link to a folder, not followed",
    }
    for name, message in skipped.items():
        assert (files[name]["status"], files[name]["message"]) == ("skipped", message)
    assert set(files) == expected_names | set(skipped)
    assert not os.path.exists(tmp_path / "work" / "hacked")
    result = os.path.join(os.fsencode(tmp_path), b"work/results/bpseq/new\nline.bpseq.bpseq")
    with open(result, "rb") as converted:
        assert converted.read().startswith(b"# new\nline")


def test_alignments_get_a_record_per_row(tmp_path):
    done, rows = run_workflow(EXAMPLES, tmp_path)
    assert done.returncode == 0, done.stderr
    files = by_file(rows)
    refused = {
        "tRNA.regions": "read: Neither length nor alignment specified!",
        "duplex.cofold": "bpseq: Record 1: The structure has 2 strands of 21 and 21 positions, which output id 19 "
                         "cannot mark: outputs 2, 4, 7, 17, 20, 21, 22 and 23 carry strands. Give --join-strands to "
                         "write them as one chain. | 1 of 1 record failed.",
    }
    for name, entry in files.items():
        if name in refused:
            assert (entry["status"], entry["message"]) == ("failed", refused[name])
        else:
            assert entry["status"] in ("ok", "note"), entry
    assert [files["tRNA.sto"][k] for k in ("records", "length", "pairs")] == ["5", "119", "21"]
    assert [files["tRNA.afa"][k] for k in ("records", "length", "pairs")] == ["5", "119", ""]
    results = tmp_path / "results"
    for ending, fmt, options in (("dbn", "dotbracket", ["--of", "20", "--notation", "dotbracket"]),
                                 ("bpseq", "bpseq", ["--of", "19"])):
        for name, fid in (("tRNA.sto", "10"), ("tRNA.afa", "auto")):
            rows_run = [subprocess.run(
                [RIBOMORPH, "-i", os.path.join(EXAMPLES, name), "--if", fid, "--collapse", str(k)]
                + options, capture_output=True, check=True).stdout for k in range(1, 6)]
            assert (results / fmt / f"{name}.{ending}").read_bytes() == b"".join(rows_run)
    drawing = (results / "svg" / "tRNA.sto.svg").read_bytes()
    assert drawing.count(b"<svg") == 1
    assert drawing == subprocess.run([RIBOMORPH, "-i", os.path.join(EXAMPLES, "tRNA.sto"), "--if", "10",
                                      "--of", "21"], capture_output=True, check=True).stdout


def test_chunks_do_not_change_the_summary(tmp_path):
    whole, one_chunk = run_workflow(EXAMPLES, tmp_path / "whole")
    single, many_chunks = run_workflow(EXAMPLES, tmp_path / "single", config=["chunk_size=1"])
    assert whole.returncode == 0 and single.returncode == 0, whole.stderr + single.stderr
    assert one_chunk == many_chunks
    assert len(os.listdir(tmp_path / "single" / "results" / "rows")) == len(one_chunk) - 1
    # The example program's source beside the structures is no structure.
    assert [cells[0] for cells in one_chunk[1:]] == sorted(
        name for name in os.listdir(EXAMPLES) if name != "README.md" and not name.endswith(".cc"))


def test_a_format_added_to_the_table_gets_all(tmp_path):
    scratch = os.environ.get("RIBOMORPH_SCRATCH_FORMAT")
    assert scratch, "ctest gives the program built with one format more"
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "two.scr").write_bytes(b">scratch-one\n((..))\n>scratch-two\n(.)\n")
    done, rows = run_workflow(folder, tmp_path / "work", ribomorph=scratch,
                              config=["formats=[dotbracket,bpseq]"])
    assert done.returncode == 0, done.stderr
    entry = by_file(rows)["two.scr"]
    assert [entry[k] for k in ("format", "records", "status")] == ["scratch records", "2", "ok"], entry
    converted = tmp_path / "work" / "results" / "dotbracket" / "two.scr.dbn"
    assert converted.read_bytes() == b">scratch-one\n((..))\n>scratch-two\n(.)\n"
    assert (tmp_path / "work" / "results" / "bpseq" / "two.scr.bpseq").read_bytes().count(b"# scratch") == 2


def test_a_file_swapped_for_a_fifo_is_not_waited_for(tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "x.bpseq").write_bytes(BPSEQ)
    # The program as seen by the workflow: its first conversion finds the
    # file replaced by a FIFO, whose opening never returns.
    swapping = tmp_path / "ribomorph"
    swapping.write_text(
        "#!/bin/sh\n"
        f"if [ \"$1\" = -i ] && [ ! -e '{tmp_path}/swapped' ]; then\n"
        f"  touch '{tmp_path}/swapped'; rm \"$2\"; mkfifo \"$2\"\n"
        "fi\n"
        f"exec '{RIBOMORPH}' \"$@\"\n")
    swapping.chmod(0o755)
    done, rows = run_workflow(folder, tmp_path / "work", ribomorph=str(swapping))
    assert done.returncode == 0, done.stderr
    entry = by_file(rows)["x.bpseq"]
    assert (entry["status"], entry["message"]) == (
        "failed", "read: The file changed while it was read; it was not converted.")


def test_a_program_that_cannot_run_ends_the_run_with_the_reason(tmp_path):
    done, rows = run_workflow(EXAMPLES, tmp_path, ribomorph=str(tmp_path / "no-such-program"))
    assert done.returncode != 0
    assert rows is None
    assert f"Cannot run ribomorph ({tmp_path}/no-such-program): No such file or directory" in done.stderr

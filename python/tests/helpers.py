"""What the tests of the Python module share: where the program, the
sources and the shared real data are (ctest sets RIBOMORPH,
RIBOMORPH_SOURCE_DIR and RIBOMORPH_SHARED_DATA, and PYTHONPATH to the
module built), the program's runs, and what the module's calls give in the
same terms (the text, the warnings and the failure)."""

import concurrent.futures
import os
import subprocess
import warnings
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("RIBOMORPH_SOURCE_DIR", Path(__file__).resolve().parents[2]))
PROGRAM = os.environ.get("RIBOMORPH", str(SOURCE / "build" / "ribomorph"))
SHARED = Path(os.environ.get("RIBOMORPH_SHARED_DATA", SOURCE.parent / "shared" / "data" / "rna"))
EXAMPLES = SOURCE / "examples"
TEST_DATA = SOURCE / "tests" / "data"


def shared_folder(name=""):
    """The shared data folder (or one inside it); the test is skipped where
    it is missing, and fails instead under CI=true."""
    folder = SHARED / name
    if not folder.is_dir():
        if os.environ.get("CI") == "true":
            pytest.fail(f"the shared data folder {folder} is missing")
        pytest.skip(f"the shared data folder {folder} is missing")
    return folder


class Run:
    """A finished run of the program: its bytes and exit code."""

    def __init__(self, out, err, code):
        self.out, self.err, self.code = out, err, code

    def __repr__(self):
        return f"Run(code={self.code}, out={self.out[:200]!r}, err={self.err!r})"


def program(args, stdin=b""):
    done = subprocess.run([PROGRAM, *map(str, args)], input=stdin, capture_output=True, timeout=300)
    return Run(done.stdout, done.stderr, done.returncode)


def programs(arg_lists, stdins=None):
    """Runs of the program, four at a time, in the order given (each with
    its standard input, where stdins gives them)."""
    stdins = stdins or [b""] * len(arg_lists)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(program, arg_lists, stdins))


def module_run(call):
    """The call in the terms of a program's run: what it returns (encoded as
    the program writes it; a Structure's name and sequence), what it warns
    as the program's standard error would hold it, and 1 where it raised
    FormatError, whose message ends that standard error."""
    import ribomorph

    with warnings.catch_warnings(record=True) as heard:
        warnings.simplefilter("always")
        try:
            result = call()
            code = 0
        except ribomorph.FormatError as error:
            result, code = error, 1
    err = "".join(str(w.message) + "\n" for w in heard)
    for w in heard:
        assert issubclass(w.category, ribomorph.RibomorphWarning), w
    out = b""
    if code == 1:
        err += result.message + "\n"
    elif isinstance(result, str):
        out = result.encode("utf-8", "surrogateescape")
    return Run(out, err.encode("utf-8", "surrogateescape"), code), result


def assert_as_program(mine, expected, what, out=True):
    """The same exit code and standard error, and where it succeeded (and
    out is set) the same standard output."""
    assert (mine.code, mine.err.decode("utf-8", "replace")) == \
        (expected.code, expected.err.decode("utf-8", "replace")), what
    if expected.code == 0 and out:
        assert mine.out == expected.out, what

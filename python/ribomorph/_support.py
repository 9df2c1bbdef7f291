"""The Python-side types of the ribomorph module: its exception, its warning
categories and the small named tuples its values hand out. The extension
(ribomorph._ribomorph) builds them from here."""

from typing import NamedTuple, Optional

__all__ = ["FormatError", "RibomorphWarning", "RibomorphNote", "Strand", "Row", "FormatInfo"]


class FormatError(ValueError):
    """An input or a request that ribomorph cannot convert.

    ``str(error)`` and ``error.message`` are the lines the command-line tool
    writes on standard error for the same failure (joined by line ends).
    ``kind`` says what failed: "failure" (most messages), "usage" (an
    argument or arguments together that a conversion cannot take), "number"
    (a word that is no number), "allocation" (not enough memory for the
    input), "assertion" or "internal" (a fault of the tool: please report
    it). ``file`` is the file being read and ``line`` its 1-based line,
    where they are known, else None; ``record`` is the 1-based number of the
    record that failed when the error comes from ``read_all``, else None.
    """

    def __init__(self, message: str, kind: str = "failure", file: Optional[str] = None,
                 line: Optional[int] = None, record: Optional[int] = None) -> None:
        super().__init__(message)
        self.message = message
        self.kind = kind
        self.file = file
        self.line = line
        self.record = record

    def __reduce__(self):
        return (type(self), (self.message, self.kind, self.file, self.line, self.record))

    def __str__(self) -> str:
        return self.message


class RibomorphWarning(UserWarning):
    """Something in the input was taken otherwise than it says, or dropped:
    what the command-line tool writes on standard error as a warning
    ("Warning: ...", "Strange line: ...")."""


class RibomorphNote(RibomorphWarning):
    """What a conversion did that the user may not expect ("Note: ...": the
    records left out of a text of several, the pairs that ``nested``
    removed). Silence notes alone with
    ``warnings.simplefilter("ignore", ribomorph.RibomorphNote)``."""


class Strand(NamedTuple):
    """One molecule of a structure: its positions are ``start`` to
    ``stop - 1`` (0-based, as a slice of the sequence), ``name`` its name
    where the input gives one, else ""."""

    start: int
    stop: int
    name: str = ""


class Row(NamedTuple):
    """One row of an alignment: its name and its letters with the gaps
    ``-`` and ``.``."""

    name: str
    sequence: str


class FormatInfo(NamedTuple):
    """A format of the tool: its id (``--if``/``--of``), its name, its line
    of the usage text, and for an output whether it keeps the letters of a
    CT table in the case the file has them (the others upper-case them)."""

    id: int
    name: str
    description: str
    keeps_case: bool

"""ribomorph: RNA secondary structures read, written, compared and drawn.

Every format the ribomorph command line reads (CT, BPSEQ, dot-bracket and
folding-program output, region lists, base-pair lists, matrices, Stockholm)
is read into a Structure, and written in every output it writes, byte for
byte as the command line writes it::

    import ribomorph
    s = ribomorph.read("examples/tRNA.ct")      # a path, or a text
    s.name, len(s), s.pairs[:2]                 # pairs are 0-based (i, j)
    print(s.to("bpseq"))                        # or "ct", "dbn", 19...
    for record in ribomorph.read_all("many.dbn"):
        print(record.name, record.to("bracket"), end="")

Reading: read, read_all, read_alignment. A structure: Structure.to,
Structure.nested, Structure.annotate (bpRNA .st), Structure.svg.
Comparing: compare. Alignments: Alignment.collapse, Alignment.expand,
Alignment.to. Formats by name or id: input_formats, output_formats.

What read takes: an ``os.PathLike`` (``pathlib.Path``) or a str without a
line end is a path; a str holding a line end, or bytes, is a text; an open
file is read. ``text=`` and ``path=`` say which outright.

Positions are 0-based everywhere in Python (pairs, strands, value
positions); the texts written count from 1 as their formats do.

Failures raise FormatError (a ValueError) with the command line's message
and ``file``, ``line`` where known; a file that cannot be opened raises the
OSError the system gives (FileNotFoundError, PermissionError...). Warnings
and notes of the command line are Python warnings of the categories
RibomorphWarning and RibomorphNote.
"""

from ._support import FormatError, FormatInfo, RibomorphNote, RibomorphWarning, Row, Strand
from ._ribomorph import (
    Alignment,
    Comparison,
    Records,
    Structure,
    __version__,
    compare,
    comparison_header,
    input_formats,
    output_formats,
    read,
    read_alignment,
    read_all,
)

__all__ = [
    "Alignment",
    "Comparison",
    "FormatError",
    "FormatInfo",
    "Records",
    "RibomorphNote",
    "RibomorphWarning",
    "Row",
    "Strand",
    "Structure",
    "__version__",
    "compare",
    "comparison_header",
    "input_formats",
    "output_formats",
    "read",
    "read_alignment",
    "read_all",
]

# The extension's values present themselves as the package's own, so that
# help(ribomorph) lists them and their names read as users write them.
for _name in (name for name in __all__ if name != "__version__"):
    try:
        globals()[_name].__module__ = __name__
    except (AttributeError, TypeError):
        pass
del _name

#!/usr/bin/python3
"""The Python module in the process beside pure-Python peers.

/usr/bin/python3 bench/python.py [BUILD_FOLDER] [--repeat N]

Imports ribomorph from BUILD_FOLDER/python (default build-test) and times,
in this one process, as ratios in one run:

- reading the 29,903-nt SARS-CoV-2 CT of the shared data folder
  (../shared/data/rna/structures/long/SARS-CoV-2_Huston2021.ct):
  ribomorph.read (the structure read, its pairs left in the library) and
  ribomorph.read with its pairs taken as a Python list, beside a plain
  pure-Python CT parser written here (name, sequence and the list of
  0-based pairs, as .pairs gives them);
- the SS_cons of the shared Stockholm files (../shared/data/rna/rfam/*.sto,
  all eleven read one after the other): ribomorph.read_alignment's
  structure with its pairs, beside Biopython's AlignIO.read(...,
  "stockholm").column_annotations["secondary_structure"] (Debian's
  python3-biopython).

Runs are paired: each repetition times both sides one after the other, in
turn which goes first, from the page cache (each file read once before),
and the ratio is the median of the pairs' ratios, so that a load on the
machine touches both alike. Before the timing, both sides are checked to
give the same: the CT's name, sequence and pairs; each file's SS_cons line
(Biopython's) against the structure's own dot-bracket reading of it, its
pairs. Installs nothing.
"""
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SHARED = os.path.join(ROOT, "..", "shared", "data", "rna")
CT = os.path.join(SHARED, "structures", "long", "SARS-CoV-2_Huston2021.ct")
RFAM = os.path.join(SHARED, "rfam")


def parse_ct(path):
    """A plain CT parser: the header's count and name, then a line per
    position (index, base, previous, next, partner, index); the pairs
    0-based with the lower position first."""
    with open(path) as table:
        header = table.readline().split(None, 1)
        count = int(header[0])
        name = header[1].strip() if len(header) > 1 else ""
        letters = []
        pairs = []
        for line in table:
            fields = line.split()
            if len(fields) < 6:
                continue
            i = int(fields[0])
            j = int(fields[4])
            letters.append(fields[1])
            if j > i:
                pairs.append((i - 1, j - 1))
    if len(letters) != count:
        raise ValueError(f"{path}: {len(letters)} lines for {count} positions")
    return name, "".join(letters), pairs


def wuss_pairs(line):
    """The pairs of a WUSS line: <>, (), [], {} nested together, each letter
    pair (Aa) its own kind."""
    stacks, pairs = {}, []
    for k, c in enumerate(line):
        if c in "<([{":
            stacks.setdefault("nested", []).append(k)
        elif c in ">)]}":
            pairs.append((stacks["nested"].pop(), k))
        elif c.isalpha() and c.isupper():
            stacks.setdefault(c, []).append(k)
        elif c.isalpha():
            pairs.append((stacks[c.upper()].pop(), k))
    return sorted(pairs)


def paired(mine, peer, repeat):
    """Median times of both and the median of the pairs' ratios."""
    ours, theirs, ratios = [], [], []
    for k in range(repeat):
        first, second = (mine, peer) if k % 2 == 0 else (peer, mine)
        times = {}
        for call in (first, second):
            start = time.perf_counter()
            call()
            times[call] = time.perf_counter() - start
        ours.append(times[mine])
        theirs.append(times[peer])
        ratios.append(times[mine] / times[peer])
    return statistics.median(ours), statistics.median(theirs), statistics.median(ratios)


def line(what, ours, peer_name, theirs, ratio):
    print(f"{what:<44} {ours * 1e3:9.3f} ms | {peer_name:<26} {theirs * 1e3:9.3f} ms | {ratio:6.3f}x"
          f" ({1 / ratio:5.1f} times as fast)")


def main(argv):
    repeat = 31
    args = list(argv)
    if "--repeat" in args:
        at = args.index("--repeat")
        repeat = int(args[at + 1])
        del args[at:at + 2]
    build = args[0] if args else os.path.join(ROOT, "build-test")
    sys.path.insert(0, os.path.join(build, "python"))
    import ribomorph
    from Bio import AlignIO

    for needed in (CT, RFAM):
        if not os.path.exists(needed):
            sys.exit(f"bench/python.py: {needed} is missing (the shared data folder beside the clone)")
    stockholm = sorted(os.path.join(RFAM, f) for f in os.listdir(RFAM) if f.endswith(".sto"))

    name, sequence, pairs = parse_ct(CT)
    s = ribomorph.read(CT)
    assert (s.name, s.sequence, s.pairs) == (name, sequence, pairs), "the two readings differ"
    for path in stockholm:
        consensus = AlignIO.read(path, "stockholm").column_annotations["secondary_structure"]
        assert ribomorph.read_alignment(path).structure.pairs == wuss_pairs(consensus), path

    print(f"Python {sys.version.split()[0]}, ribomorph {ribomorph.__version__} from {build}/python, "
          f"median of {repeat} pairs")
    print(f"{'':<44} {'ribomorph':>12} | {'beside':<26} {'':>12} | ratio")
    size = os.path.getsize(CT) / 1e6
    what = f"CT, {len(s):,} nt ({size:.2f} MB), read"
    line(what, *paired_parts(lambda: ribomorph.read(CT), lambda: parse_ct(CT), "pure-Python CT parser", repeat))
    line(what + " + .pairs", *paired_parts(lambda: ribomorph.read(CT).pairs, lambda: parse_ct(CT),
                                           "pure-Python CT parser", repeat))
    size = sum(os.path.getsize(p) for p in stockholm) / 1e6
    what = f"SS_cons of {len(stockholm)} Stockholm files ({size:.2f} MB)"
    line(what, *paired_parts(
        lambda: [ribomorph.read_alignment(p).structure.pairs for p in stockholm],
        lambda: [AlignIO.read(p, "stockholm").column_annotations["secondary_structure"] for p in stockholm],
        "Biopython AlignIO", max(5, repeat // 4)))


def paired_parts(mine, peer, peer_name, repeat):
    ours, theirs, ratio = paired(mine, peer, repeat)
    return ours, peer_name, theirs, ratio


if __name__ == "__main__":
    main(sys.argv[1:])

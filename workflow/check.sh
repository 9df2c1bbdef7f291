#!/usr/bin/env bash
# Runs the workflow (workflow/Snakefile) with -j2 on a folder of structure
# files into a scratch folder and checks its summary against the files,
# counted here without ribomorph:
#   - every file of the folder has one line, and it converted cleanly;
#   - its length and pair count equal this script's own count: BPSEQ lines
#     whose partner lies after the position, CT lines whose column 5 lies
#     after column 1, and the opening characters of every kind (( [ { < and
#     the upper-case letters) of a bracket, RNA STRAND .dp or folding line;
#   - the files of one structure (the same name up to the first ".") agree
#     on length, pairs and pseudoknotted pairs;
#   - every BPSEQ and dot-bracket result holds the same number of pairs,
#     and every drawing is well-formed XML.
# Usage: workflow/check.sh BUILD_FOLDER STRUCTURES_FOLDER
# Exit code 0 when all holds; else 1, after a line for each mismatch.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_FOLDER STRUCTURES_FOLDER" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
ribomorph=$(cd "$1" && pwd)/ribomorph
structures=$(cd "$2" && pwd)
[ -x "$ribomorph" ] || { echo "no program $ribomorph" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

snakemake -s "$here/Snakefile" -j2 --directory "$scratch" --quiet \
  --config input="$structures" ribomorph="$ribomorph" results=results \
  'formats=[dotbracket,bpseq,svg]' >"$scratch/snakemake.log" 2>&1 || {
  cat "$scratch/snakemake.log"
  echo "the workflow failed"
  exit 1
}

python3 - "$structures" "$scratch/results" <<'EOF'
import collections
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

structures, results = sys.argv[1], sys.argv[2]
problems = []


def data_lines(path):
    with open(path, errors="replace") as text:
        return [line.rstrip("\r\n") for line in text]


def bracket_count(structure):
    """Length and pairs of a bracket line: openers of every kind."""
    openers = sum(structure.count(c) for c in "([{<")
    openers += sum(1 for c in structure if c.isupper())
    closers = sum(structure.count(c) for c in ")]}>")
    closers += sum(1 for c in structure if c.islower())
    if openers != closers:
        raise ValueError(f"{openers} openers, {closers} closers")
    return len(structure), openers


def count(path):
    """(length, pairs) of a structure file, by its name."""
    lines = data_lines(path)
    name = os.path.basename(path)
    if name.endswith(".bpseq"):
        rows = [l.split() for l in lines if l.strip() and not l.startswith("#")]
        return len(rows), sum(1 for r in rows if int(r[2]) > int(r[0]))
    if name.endswith(".ct"):
        rows = [l.split() for l in lines if l.strip()]
        header, rows = rows[0], rows[1:]
        if int(header[0]) != len(rows):
            raise ValueError("CT header length differs from its lines")
        return len(rows), sum(1 for r in rows if int(r[4]) > int(r[0]))
    if name.endswith(".dp"):
        rows = [l.strip() for l in lines if l.strip() and not l.startswith("#")]
        return bracket_count("".join(rows[len(rows) // 2:]))
    if name.endswith(".rnafold"):
        rows = [l.strip() for l in lines if l.strip() and not l.startswith(">")]
        return bracket_count(re.sub(r"\s*\([^()]*\)$", "", rows[1]))
    if name.endswith(".bracket") or name.endswith(".dbn"):
        rows = [l.strip() for l in lines if l.strip() and not l.startswith(">")]
        return bracket_count(rows[-1])
    raise ValueError("no count of this kind of file here")


with open(os.path.join(results, "summary.tsv")) as table:
    header, *rows = [line.rstrip("\n").split("\t") for line in table]
summary = {}
for row in rows:
    entry = dict(zip(header, row))
    if entry["file"] in summary:
        problems.append(f"{entry['file']}: two lines in the summary")
    summary[entry["file"]] = entry

files = sorted(
    os.path.relpath(os.path.join(folder, name), structures)
    for folder, _, names in os.walk(structures)
    for name in names
    if not name.startswith(".") and not name.startswith("README")
)
for extra in sorted(set(summary) - set(files)):
    problems.append(f"{extra}: in the summary, but not a file of the folder")

twins = collections.defaultdict(list)
for path in files:
    entry = summary.get(path)
    if entry is None:
        problems.append(f"{path}: missing from the summary")
        continue
    if entry["status"] != "ok":
        problems.append(f"{path}: status {entry['status']}: {entry['message']}")
        continue
    try:
        length, pairs = count(os.path.join(structures, path))
    except (ValueError, IndexError) as error:
        problems.append(f"{path}: cannot count it here: {error}")
        continue
    if (entry["length"], entry["pairs"]) != (str(length), str(pairs)):
        problems.append(
            f"{path}: summary says length {entry['length']}, {entry['pairs']} pairs;"
            f" the file has length {length}, {pairs} pairs")
    twins[os.path.basename(path).split(".")[0]].append(entry)
    for fmt, ending in (("bpseq", "bpseq"), ("dotbracket", "dbn")):
        result = os.path.join(results, fmt, f"{path}.{ending}")
        try:
            if count(result)[1] != pairs:
                problems.append(f"{result}: {count(result)[1]} pairs, not {pairs}")
        except (OSError, ValueError, IndexError) as error:
            problems.append(f"{result}: {error}")
    drawing = os.path.join(results, "svg", f"{path}.svg")
    try:
        ElementTree.parse(drawing)
    except (OSError, ElementTree.ParseError) as error:
        problems.append(f"{drawing}: {error}")

for stem, entries in sorted(twins.items()):
    values = {(e["length"], e["pairs"], e["pseudoknotted_pairs"]) for e in entries}
    if len(values) > 1:
        problems.append(
            f"{stem}: its files differ in (length, pairs, pseudoknotted pairs): "
            + ", ".join(f"{e['file']} {e['length']} {e['pairs']} "
                        f"{e['pseudoknotted_pairs']}" for e in entries))

for problem in problems:
    print(problem)
checked = len(files) - sum(1 for p in files if p not in summary)
print(f"workflow check: {checked} files in the summary, {len(problems)} problems")
sys.exit(1 if problems else 0)
EOF

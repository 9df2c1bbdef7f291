#!/usr/bin/env python3
"""The jobs of workflow/Snakefile, one subcommand each:

  inspect RIBOMORPH FILE OUT
      the input format ribomorph detects and the file's counts, as a
      two-line table (a header and the values);
  convert RIBOMORPH FILE INFO FORMAT_JSON OUT STATUS
      one conversion; ribomorph's exit code and standard error go into
      STATUS (exit, message), and the job itself succeeds;
  summary OUT FORMATS_JSON
      the summary table; standard input holds a line per file: its name,
      its inspect table and its status tables in the order of FORMATS_JSON,
      separated by tabs.

Every run of ribomorph gets the format it detected (--if ID), so the counts
and the conversions read the file the same way.
"""

import json
import re
import shlex
import subprocess
import sys

# Readers that take --all; Stockholm (10) and aligned FASTA read one alignment.
ALL_RECORD_IDS = {"2", "4", "8", "9"}
# Inputs that hold no sequence (a region list, a bracket line).
NO_SEQUENCE_IDS = {"1", "2"}
INFO_COLUMNS = ["format", "format_id", "records", "length", "pairs",
                "pseudoknotted_pairs", "exit", "message"]
NESTED_NOTE = re.compile(
    r"(Record \d+: )?Removed \d+ of \d+ pairs to make the structure nested\.$")


def one_line(text):
    """Standard error as one table cell."""
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return " | ".join(lines).replace("\t", " ")


def run(ribomorph, args, stdout=subprocess.PIPE):
    return subprocess.run([ribomorph] + args, stdout=stdout,
                          stderr=subprocess.PIPE, text=True)


def write_table(path, columns, rows):
    with open(path, "w") as table:
        table.write("\t".join(columns) + "\n")
        for row in rows:
            table.write("\t".join(str(value) for value in row) + "\n")


def read_table(path):
    with open(path) as table:
        header, *rows = [line.rstrip("\n").split("\t") for line in table]
    return [dict(zip(header, row)) for row in rows]


def inspect(ribomorph, src, out):
    """The format from --verbose 1 ("Input format: NAME (id N)"); the counts
    from output 23 comparing the structure, after --nested, with itself as
    read: its reference pairs are all pairs, its predicted pairs the
    largest nested subset, so the pseudoknotted pairs are the difference
    (the fewest pairs whose removal leaves no crossing). With several
    records (--all) the counts are its "total" line."""
    info = dict.fromkeys(INFO_COLUMNS, "")
    done = run(ribomorph, ["-i", src, "--if", "auto", "--verbose", "1",
                           "--of", "12"])
    for line in done.stdout.splitlines():
        found = re.match(r"Input format: (.*?)(?: \(id (\d+)\))?$", line)
        if found:
            info["format"] = found.group(1)
            info["format_id"] = found.group(2) or ""
            break
    info["exit"] = done.returncode
    info["message"] = one_line(done.stderr)
    fid = info["format_id"]
    # An aligned FASTA file (no id) holds no structure to count.
    if done.returncode == 0 and fid:
        args = ["-i", src, "--if", fid, "--of", "23", "--compare", src,
                "--compare-if", fid, "--nested"]
        if fid in ALL_RECORD_IDS:
            args.append("--all")
        done = run(ribomorph, args)
        info["exit"] = done.returncode
        # The note of --nested is what was asked for here.
        info["message"] = one_line("\n".join(
            line for line in done.stderr.splitlines()
            if not NESTED_NOTE.match(line)))
        lines = [line.split("\t") for line in done.stdout.splitlines()]
        if (done.returncode == 0 and len(lines) > 1
                and lines[0][:4] == ["name", "length", "ref_pairs", "pred_pairs"]):
            rows = lines[1:]
            last = rows[-1]
            info["records"] = sum(1 for row in rows if row[0] != "total")
            info["length"] = last[1]
            info["pairs"] = last[2]
            info["pseudoknotted_pairs"] = int(last[2]) - int(last[3])
    write_table(out, INFO_COLUMNS, [info.values()])


def convert(ribomorph, src, info_path, fmt_json, out, status):
    """One conversion: the format's options, --all where the reader takes
    it and the format allows it, and the options without a sequence where
    the input holds none."""
    fmt = json.loads(fmt_json)
    fid = read_table(info_path)[0]["format_id"]
    args = ["-i", src, "--if", fid or "auto"]
    if fmt.get("all", True) and fid in ALL_RECORD_IDS:
        args.append("--all")
    options = fmt["options"]
    if fid in NO_SEQUENCE_IDS and fmt.get("without_sequence"):
        options = fmt["without_sequence"]
    args += shlex.split(options)
    with open(out, "w") as result:
        done = run(ribomorph, args, stdout=result)
    write_table(status, ["exit", "message"],
                [[done.returncode, one_line(done.stderr)]])


def summary(out, formats):
    """One line per file: status "ok" when every run ended with exit code 0
    and said nothing on standard error, "note" when one said something (a
    record or a part it did not keep), "failed" when one ended with another
    exit code; message holds what they said, step by step."""
    rows = []
    for line in sys.stdin:
        path, info_path, *status_paths = line.rstrip("\n").split("\t")
        info = read_table(info_path)[0]
        runs = [("read", info["exit"], info["message"])]
        for fmt, status_path in zip(formats, status_paths):
            done = read_table(status_path)[0]
            runs.append((fmt, done["exit"], done["message"]))
        if any(code != "0" for _, code, _ in runs):
            state = "failed"
        elif any(message for _, _, message in runs):
            state = "note"
        else:
            state = "ok"
        message = "; ".join(f"{step}: {message or 'exit ' + code}"
                            for step, code, message in runs
                            if message or code != "0")
        rows.append([path, info["format"], info["records"], info["length"],
                     info["pairs"], info["pseudoknotted_pairs"], state, message])
    write_table(out, ["file", "format", "records", "length", "pairs",
                      "pseudoknotted_pairs", "status", "message"], rows)


def main(argv):
    if argv[:1] == ["inspect"] and len(argv) == 4:
        inspect(*argv[1:])
    elif argv[:1] == ["convert"] and len(argv) == 7:
        convert(*argv[1:])
    elif argv[:1] == ["summary"] and len(argv) == 3:
        summary(argv[1], json.loads(argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])

#!/usr/bin/env python3
"""The jobs of workflow/Snakefile, one subcommand each:

  manifest WORK SETTINGS_JSON
      lists the structure files under the input folder into chunks
      (WORK/N.json), asks ribomorph for its formats (WORK/formats.tsv) and
      keeps the settings (WORK/settings.json) and the number of chunks
      (WORK/count);
  chunk WORK N OUT
      takes every file of chunk N: the format ribomorph detects, its
      counts and one conversion per format; writes the chunk's lines of the
      summary to OUT (without the header);
  summary WORK ROWS OUT
      the summary table: the header and the lines of every chunk in order.

No file name reaches Snakemake or a shell: the chunks hold the names, and
ribomorph gets them as words of its own, always as absolute paths.
Everything the workflow knows of a format comes from ribomorph
--list-formats: which inputs hold several records (--all), which hold a
sequence and which are alignments; which outputs write one molecule (an
alignment's structure is carried to each row with --collapse) and which
make a whole file of one structure (no --all).
"""

import errno
import fnmatch
import json
import math
import os
import re
import shlex
import stat
import subprocess
import sys

SUMMARY_COLUMNS = ["file", "format", "records", "length", "pairs",
                   "pseudoknotted_pairs", "status", "message"]
NESTED_NOTE = re.compile(
    r"(Record \d+: )?Removed \d+ of \d+ pairs to make the structure nested\.$")
DETECTED = re.compile(r"Input format: (.*?)(?: \(id (\d+)\))?$")
ALIGNMENT_SIZE = re.compile(r"Alignment length and size: (\d+) (\d+)$")
# How often a run of ribomorph checks that its file is still the one it
# was given (a file swapped for a FIFO would make it wait for ever).
WATCH_SECONDS = 5
# Errors of one file's result (its name), not of the run.
RESULT_NAME_ERRORS = {errno.ENAMETOOLONG, errno.ENOTDIR, errno.EISDIR,
                      errno.EEXIST, errno.EILSEQ}


# ------------------------------------------------------------ text cells

def escaped(text, tabs="\\t"):
    """Text for one table cell: backslash, tab, line breaks and other
    control characters escaped, and each byte outside UTF-8 (a surrogate
    after os.fsdecode) as \\xHH."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\t":
            out.append(tabs)
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif 0xDC80 <= code <= 0xDCFF:
            out.append(f"\\x{code - 0xDC00:02x}")
        elif code < 0x20 or code == 0x7F:
            out.append(f"\\x{code:02x}")
        else:
            out.append(ch)
    return "".join(out)


def one_line(data):
    """Standard error (bytes) as one cell: its lines joined by " | ", a tab
    as a blank, other control characters and bytes outside UTF-8 escaped."""
    text = data.decode("utf-8", "surrogateescape")
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return escaped(" | ".join(lines), tabs=" ")


def error_text(error):
    return error.strerror or str(error)


# ------------------------------------------------------------ the listing

def read_listing(path):
    """ribomorph --list-formats as {"input": {id: row}, "output": {id: row}},
    each row a dict by the header's names."""
    with open(path, encoding="utf-8") as table:
        header, *lines = [line.rstrip("\n").split("\t") for line in table]
    listing = {"input": {}, "output": {}}
    for cells in lines:
        row = dict(zip(header, cells))
        listing.setdefault(row["kind"], {})[row["id"]] = row
    return listing


def detected_format(listing, stdout):
    """The listing's row of the input that --verbose 1 names, by its id or,
    for an input without an id, by its name; None when it names none."""
    for line in stdout.splitlines():
        found = DETECTED.match(line)
        if not found:
            continue
        name, fid = found.groups()
        inputs = listing["input"]
        if fid is not None:
            return inputs.get(fid)
        for row in inputs.values():
            if not row["id"].isdigit() and name.startswith(row["name"]):
                return row
        return None
    return None


# ------------------------------------------------------------ manifest

def list_files(root, results, exclude):
    """(path under root, reason) for every file to take, in the order of a
    walk that lists a folder's files (sorted by name) before its folders;
    hidden entries, excluded names and the results folder are left out. A
    folder that cannot be listed is an entry with the reason; a symbolic
    link of any kind is an entry, looked at by its chunk."""
    entries = []
    results = os.path.realpath(results)

    def visit(folder, relative):
        try:
            with os.scandir(folder) as scan:
                items = sorted(scan, key=lambda entry: entry.name)
        except OSError as error:
            entries.append([relative, f"a folder that cannot be listed ({error_text(error)})"])
            return
        folders = []
        for entry in items:
            if entry.name.startswith("."):
                continue
            path = os.path.join(relative, entry.name) if relative else entry.name
            try:
                is_folder = entry.is_dir(follow_symlinks=False)
            except OSError:
                is_folder = False
            if is_folder:
                if os.path.realpath(entry.path) != results:
                    folders.append((entry.path, path))
            elif not any(fnmatch.fnmatchcase(entry.name, p) for p in exclude):
                entries.append([path, None])
        for folder_path, path in folders:
            visit(folder_path, path)

    visit(root, "")
    return entries


def write_json(path, value):
    """Written whole or not at all."""
    with open(path + ".part", "w", encoding="ascii") as out:
        json.dump(value, out)
    os.replace(path + ".part", path)


def manifest(work, settings_json):
    settings = json.loads(settings_json)
    ribomorph = settings["ribomorph"]
    try:
        done = subprocess.run([ribomorph, "--list-formats"], stdin=subprocess.DEVNULL,
                              capture_output=True)
    except OSError as error:
        sys.exit(f"Cannot run ribomorph ({ribomorph}): {error_text(error)}")
    if done.returncode != 0 or not done.stdout.startswith(b"kind\tid\t"):
        sys.exit(f"ribomorph ({ribomorph}) did not list its formats (--list-formats): "
                 + (one_line(done.stderr) or f"exit {done.returncode}"))
    entries = list_files(settings["input"], settings["results"], settings["exclude"])
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "formats.tsv"), "wb") as listing:
        listing.write(done.stdout)
    count = math.ceil(len(entries) / settings["chunk_size"])
    for n in range(count):
        # Consecutive runs of files, as even as they go.
        write_json(os.path.join(work, f"{n}.json"),
                   entries[n * len(entries) // count:(n + 1) * len(entries) // count])
    write_json(os.path.join(work, "settings.json"), settings)
    with open(os.path.join(work, "count"), "w", encoding="ascii") as out:
        out.write(f"{count}\n")


# ------------------------------------------------------------ one file

def not_taken(path):
    """Why the file is not given to ribomorph (None: it is a regular file)."""
    try:
        info = os.stat(path)
    except OSError as error:
        if error.errno == errno.ELOOP:
            return "a symbolic link that loops, not read"
        if os.path.islink(path):
            return f"a symbolic link to nothing ({escaped(os.readlink(path))}), not read"
        return f"cannot be looked at ({error_text(error)})"
    kinds = [(stat.S_ISDIR, "a symbolic link to a folder, not followed"),
             (stat.S_ISFIFO, "a FIFO (named pipe), not read"),
             (stat.S_ISSOCK, "a socket, not read"),
             (stat.S_ISCHR, "a device, not read"),
             (stat.S_ISBLK, "a device, not read")]
    for test, reason in kinds:
        if test(info.st_mode):
            return reason
    return None if stat.S_ISREG(info.st_mode) else "not a regular file, not read"


def identity(path):
    try:
        info = os.stat(path)
    except OSError:
        return None
    return (info.st_dev, info.st_ino) if stat.S_ISREG(info.st_mode) else None


class Runner:
    """Runs ribomorph on one file, with standard input closed, and stops a
    run whose file stops being the regular file it was given."""

    def __init__(self, ribomorph, path):
        self.ribomorph = ribomorph
        self.path = path
        self.identity = identity(path)

    def run(self, args, stdout=subprocess.PIPE):
        """(exit code, standard output or None, standard error as bytes)."""
        try:
            process = subprocess.Popen([self.ribomorph] + args, stdin=subprocess.DEVNULL,
                                       stdout=stdout, stderr=subprocess.PIPE)
        except OSError as error:
            raise SystemExit(f"Cannot run ribomorph ({self.ribomorph}): {error_text(error)}")
        while True:
            try:
                out, err = process.communicate(timeout=WATCH_SECONDS)
                return process.returncode, out, err
            except subprocess.TimeoutExpired:
                if identity(self.path) != self.identity:
                    process.kill()
                    process.communicate()
                    return 1, b"", b"The file changed while it was read; it was not converted."


def inspect(runner, listing):
    """The format detected and the counts, from --verbose 1 and from the
    comparison of the structure, after --nested, with itself as read (output
    23): its reference pairs are all pairs, its predicted pairs the largest
    nested subset, so the pseudoknotted pairs are the difference. With
    several records (--all) the counts are its "total" line; an alignment's
    records are its rows."""
    info = {"format": "", "records": "", "length": "", "pairs": "",
            "pseudoknotted_pairs": "", "row": None, "exit": 0, "message": ""}
    # Its output, the length, is not kept; --join-strands keeps a structure
    # of several strands from being refused by it (the comparison below
    # counts the strands as they are).
    code, out, err = runner.run(["-i", runner.path, "--if", "auto", "--verbose", "1",
                                 "--of", "12", "--join-strands"])
    text = out.decode("utf-8", "surrogateescape")
    info.update(exit=code, message=one_line(err), row=detected_format(listing, text))
    found = [DETECTED.match(line) for line in text.splitlines()]
    info["format"] = next((escaped(m.group(1)) for m in found if m), "")
    sizes = [ALIGNMENT_SIZE.match(line) for line in text.splitlines()]
    size = next((m for m in sizes if m), None)
    if size:
        info["length"], info["records"] = size.group(1), size.group(2)
    row = info["row"]
    if code != 0 or row is None or not row["id"].isdigit():
        return info
    fid = row["id"]
    args = ["-i", runner.path, "--if", fid, "--of", "23", "--compare", runner.path,
            "--compare-if", fid, "--nested"]
    if row["records"] == "many":
        args.append("--all")
    code, out, err = runner.run(args)
    info["exit"] = code
    # The note of --nested is what was asked for here.
    info["message"] = one_line(b"\n".join(
        line for line in err.splitlines()
        if not NESTED_NOTE.match(line.decode("utf-8", "replace"))))
    lines = [line.split("\t") for line in out.decode("utf-8", "replace").splitlines()]
    if code == 0 and len(lines) > 1 and lines[0][:4] == ["name", "length", "ref_pairs", "pred_pairs"]:
        last = lines[-1]
        if not size:
            info["records"] = sum(1 for cells in lines[1:] if cells[0] != "total")
        info["length"], info["pairs"] = last[1], last[2]
        info["pseudoknotted_pairs"] = int(last[2]) - int(last[3])
    return info


def conversions(entry, source, target):
    """The runs of one format for a file: a list of (argument words, prefix
    of their standard error). An alignment's structure goes to each row
    (--collapse N) for an output of one molecule, else once in the
    alignment's columns; a file of several records is converted whole
    (--all) unless each structure makes a whole file of the output."""
    fid = source["id"]
    words = shlex.split(entry.get("options", ""))
    if source["sequence"] == "rows":
        if target["sequence"] == "molecule":
            return [(["--if", fid, "--collapse", str(k), "--of", str(entry["of"])] + words,
                     f"Row {k}: ") for k in range(1, int(entry["rows"]) + 1)]
        return [(["--if", fid, "--of", str(entry["of"])] + words, "")]
    output = entry["of"]
    if source["sequence"] == "no" and "without_sequence" in entry:
        output = entry["without_sequence"]
    args = ["--if", fid, "--of", str(output)] + words
    if source["records"] == "many" and target["records"] == "many":
        args.append("--all")
    return [(args, "")]


def convert(runner, plan, result):
    """Runs the conversions into the result file; (exit code, message).
    What ribomorph wrote is kept (with --all, the records that converted);
    a result left empty by a failure is removed."""
    code, messages = 0, []
    os.makedirs(os.path.dirname(result), exist_ok=True)
    with open(result, "wb") as out:
        for args, prefix in plan:
            out.flush()
            done, _, err = runner.run(["-i", runner.path] + args, stdout=out)
            code = code or done
            message = one_line(err)
            if message:
                messages.append(prefix + message)
    if code != 0 and os.path.getsize(result) == 0:
        os.remove(result)
    return code, " | ".join(messages)


def remove_results(settings, relative):
    """The results an earlier run left of a file that converts no more."""
    for fmt in settings["formats"]:
        ending = settings["known_formats"][fmt]["ending"]
        try:
            os.remove(os.path.join(settings["results"], fmt, f"{relative}.{ending}"))
        except FileNotFoundError:
            pass
        except OSError as error:
            if error.errno not in RESULT_NAME_ERRORS:
                raise


def take_file(settings, listing, relative, reason):
    """The summary line of one file, after its conversions."""
    name = escaped(relative)
    path = os.path.join(settings["input"], relative)
    reason = reason or not_taken(path)
    if reason:
        return [name, "", "", "", "", "", "skipped", "file: " + reason]
    runner = Runner(settings["ribomorph"], path)
    info = inspect(runner, listing)
    runs = [("read", info["exit"], info["message"])]
    source = info["row"]
    if info["exit"] == 0 and source is not None:
        for fmt in settings["formats"]:
            entry = dict(settings["known_formats"][fmt], rows=info["records"] or 0)
            target = listing["output"].get(str(entry["of"]))
            result = os.path.join(settings["results"], fmt, f"{relative}.{entry['ending']}")
            try:
                code, message = convert(runner, conversions(entry, source, target), result)
            except OSError as error:
                if error.errno not in RESULT_NAME_ERRORS:
                    raise
                code, message = 1, "cannot write the result: " + error_text(error)
            runs.append((fmt, code, message))
    else:
        if info["exit"] == 0:
            runs.append(("read", 1, "ribomorph named no format of its listing"))
        remove_results(settings, relative)
    if any(code != 0 for _, code, _ in runs):
        state = "failed"
    elif any(message for _, _, message in runs):
        state = "note"
    else:
        state = "ok"
    message = "; ".join(f"{step}: {message or f'exit {code}'}"
                        for step, code, message in runs if message or code != 0)
    return [name, info["format"], info["records"], info["length"], info["pairs"],
            info["pseudoknotted_pairs"], state, message]


# ------------------------------------------------------------ chunk, summary

def write_rows(path, rows, header=None):
    """A table written whole or not at all."""
    with open(path + ".part", "w", encoding="utf-8") as table:
        if header:
            table.write("\t".join(header) + "\n")
        for row in rows:
            table.write("\t".join(str(value) for value in row) + "\n")
    os.replace(path + ".part", path)


def chunk(work, n, out):
    with open(os.path.join(work, "settings.json"), encoding="ascii") as text:
        settings = json.load(text)
    with open(os.path.join(work, f"{n}.json"), encoding="ascii") as text:
        entries = json.load(text)
    listing = read_listing(os.path.join(work, "formats.tsv"))
    for fmt in settings["formats"]:
        of = str(settings["known_formats"][fmt].get("of", ""))
        if of not in listing["output"]:
            sys.exit(f"The format {fmt} asks for output id {of or '(none)'}, which "
                     f"ribomorph does not list (--list-formats).")
    rows = [take_file(settings, listing, relative, reason) for relative, reason in entries]
    write_rows(out, rows)


def summary(work, rows_folder, out):
    with open(os.path.join(work, "count"), encoding="ascii") as text:
        count = int(text.read())
    rows = []
    for n in range(count):
        with open(os.path.join(rows_folder, f"{n}.tsv"), encoding="utf-8") as table:
            rows.extend(line.rstrip("\n").split("\t") for line in table)
    write_rows(out, rows, SUMMARY_COLUMNS)


def main(argv):
    if argv[:1] == ["manifest"] and len(argv) == 3:
        manifest(*argv[1:])
    elif argv[:1] == ["chunk"] and len(argv) == 4:
        chunk(*argv[1:])
    elif argv[:1] == ["summary"] and len(argv) == 4:
        summary(*argv[1:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])

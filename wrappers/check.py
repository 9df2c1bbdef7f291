#!/usr/bin/env python3
"""Runs every wrapper case of wrappers/cases.tsv and compares its result
with the direct run of ribomorph, byte for byte:

- a CWL job: cwltool --no-container runs the tool on the job file;
- a Galaxy test: the tool file is validated against Galaxy's schema
  (xmllint --schema), its command template is filled in with Cheetah (as
  Galaxy does) from the test's parameters and the tool's defaults, run by
  bash in a folder of its own, and its output must also equal the test's
  expected file in test-data/.

Then it breaks a CWL tool and the Galaxy tool on purpose (an option that
is not the one meant) and checks that the cases of each fail.

Usage: wrappers/check.py RIBOMORPH [--update]
  --update writes the Galaxy tests' expected files from the direct runs.
Exit code 0 when every case matches and every broken wrapper is caught.
Skipped (exit code 0, "SKIPPED: ...") where cwltool, xmllint or Cheetah is
missing, unless RIBOMORPH_REQUIRE_TOOLS=1.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
SCHEMA = os.path.join(SOURCE, "..", "shared", "tools", "galaxy", "galaxy.xsd")
# The wrong options the check must catch: (wrapper, text, replacement).
# One makes the run fail, the other changes what it writes.
BREAKS = [("cwl/convert.cwl", "{prefix: --collapse}", "{prefix: --expand}"),
          ("cwl/compare.cwl", "{prefix: --slip}", "{prefix: --verbose}"),
          ("galaxy/ribomorph.xml", "--collapse '$alignment.collapse'", "--expand '$alignment.collapse'"),
          ("galaxy/ribomorph.xml", "--slip '$out.slip'", "--verbose '$out.slip'")]
ANSI_CODES = re.compile(r"\x1b\[[0-9;]*m")


def read_cases():
    cases = []
    with open(os.path.join(HERE, "cases.tsv"), encoding="utf-8") as table:
        for line in table:
            if line.strip() and not line.startswith("#"):
                wrapper, case, output, direct = line.rstrip("\n").split("\t")
                cases.append((wrapper, case, output, direct.split()))
    return cases


def direct_run(ribomorph, words):
    done = subprocess.run([ribomorph] + words, cwd=SOURCE, capture_output=True,
                          stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise RuntimeError(f"the direct run {' '.join(words)} failed: {done.stderr.decode()}")
    return done.stdout


# ------------------------------------------------------------ CWL

def run_cwl(tool, job, output, env):
    """The bytes of the output a cwltool run of the job writes; None and the
    reason when the run fails."""
    with tempfile.TemporaryDirectory() as outdir:
        done = subprocess.run(["cwltool", "--no-container", "--quiet", "--outdir", outdir, tool, job],
                              capture_output=True, text=True, env=env, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            return None, "cwltool failed: " + ANSI_CODES.sub("", done.stderr.strip()).splitlines()[-1]
        outputs = json.loads(done.stdout)
        return read_bytes(outputs[output]["path"]), ""


# ------------------------------------------------------------ Galaxy

class Dataset:
    """A data parameter as Galaxy's command template sees it: the path of
    the staged file, its name in the history and its datatype."""

    def __init__(self, path, name, ext):
        self.path, self.element_identifier, self.ext = path, name, ext

    def __str__(self):
        return self.path

    def __bool__(self):
        return True


def default_value(param):
    kind = param.get("type")
    if kind == "select":
        options = param.findall("option")
        chosen = [o for o in options if o.get("selected") == "true"] or options
        return chosen[0].get("value")
    if kind == "boolean":
        checked = param.get("checked", "false") == "true"
        return param.get("truevalue" if checked else "falsevalue", "")
    if kind == "data":
        return None
    if kind == "text":
        return param.get("value", "")
    return param.get("value") if param.get("value") not in (None, "") else None


def test_values(test):
    """The test's parameters: {name: value} for the top level, a dict for
    each conditional and section."""
    values = {}
    for child in test:
        if child.tag == "param":
            values[child.get("name")] = child.get("value")
        elif child.tag in ("conditional", "section"):
            values[child.get("name")] = test_values(child)
    return values


def fill(inputs, given, stage):
    """The template's values of the inputs: the test's where given, else the
    tool's defaults; data parameters staged by stage(name)."""
    values = {}
    for element in inputs:
        name = element.get("name")
        if element.tag == "param":
            value = given[name] if name in given else default_value(element)
            if element.get("type") == "data":
                value = stage(value, element) if value is not None else None
            elif element.get("type") == "boolean" and name in given:
                wanted = given[name] == "true"
                value = element.get("truevalue" if wanted else "falsevalue", "")
            values[name] = value
        elif element.tag == "section":
            values[name] = fill(list(element), given.get(name, {}), stage)
        elif element.tag == "conditional":
            chooser = element.find("param")
            chosen = given.get(name, {}).get(chooser.get("name"), default_value(chooser))
            when = next(w for w in element.findall("when") if w.get("value") == chosen)
            values[name] = fill([chooser] + list(when), given.get(name, {}), stage)
    return values


def run_galaxy_test(tool_file, index, test_data, env):
    """The bytes the test's command writes to its output; None and the
    reason when it fails."""
    from Cheetah.Template import Template

    tool = ElementTree.parse(tool_file).getroot()
    test = tool.find("tests").findall("test")[index - 1]
    output = test.find("output")
    with tempfile.TemporaryDirectory() as job:
        def stage(value, element):
            staged = os.path.join(job, f"dataset_{len(os.listdir(job)) + 1}.dat")
            shutil.copyfile(os.path.join(test_data, value), staged)
            return Dataset(staged, value, (element.get("format") or "txt").split(",")[0])

        values = fill(list(tool.find("inputs")), test_values(test), stage)
        values[output.get("name")] = os.path.join(job, "output.dat")
        command = str(Template(tool.find("command").text, searchList=[values]))
        # Galaxy runs the template's lines as one command line.
        command = " ".join(line.strip() for line in command.splitlines() if line.strip())
        work = os.path.join(job, "work")
        os.mkdir(work)
        done = subprocess.run(["bash", "-c", command], cwd=work, capture_output=True, text=True,
                              env=env, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            return None, f"the command failed: {command}: {done.stderr.strip()}"
        return read_bytes(values[output.get("name")]), ""


def read_bytes(path):
    with open(path, "rb") as data:
        return data.read()


def expected_file(tool_file, index):
    tool = ElementTree.parse(tool_file).getroot()
    test = tool.find("tests").findall("test")[index - 1]
    return os.path.join(os.path.dirname(tool_file), "test-data", test.find("output").get("file"))


def validate_galaxy(tool_file):
    done = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, tool_file],
                          capture_output=True, text=True)
    return "" if done.returncode == 0 else done.stderr.strip()


# ------------------------------------------------------------ the check

def check_case(folder, case, ribomorph, env, update=False):
    """The problems of one case, with the wrappers read from folder."""
    wrapper, name, output, words = case
    tool = os.path.join(folder, wrapper)
    expected = direct_run(ribomorph, words)
    if wrapper.endswith(".cwl"):
        got, reason = run_cwl(tool, os.path.join(HERE, name), output, env)
    else:
        got, reason = run_galaxy_test(tool, int(name), os.path.join(HERE, "galaxy", "test-data"), env)
        stored = expected_file(tool, int(name))
        if update:
            with open(stored, "wb") as out:
                out.write(expected)
        if not os.path.exists(stored) or read_bytes(stored) != expected:
            return [f"{wrapper} test {name}: {stored} is not what the direct run writes"]
    if got is None:
        return [f"{wrapper} {name}: {reason}"]
    if got != expected:
        return [f"{wrapper} {name}: the result differs from the direct run ({len(got)} bytes"
                f" against {len(expected)})"]
    return []


def unlisted(cases):
    """Every CWL job file and every Galaxy test needs its case."""
    listed = {(wrapper, name) for wrapper, name, _, _ in cases}
    problems = [f"{job} has no line in cases.tsv" for job in sorted(os.listdir(os.path.join(HERE, "cwl", "jobs")))
                if not any(name == f"cwl/jobs/{job}" for _, name in listed)]
    for wrapper in sorted(os.listdir(os.path.join(HERE, "galaxy"))):
        if wrapper.endswith(".xml"):
            tests = ElementTree.parse(os.path.join(HERE, "galaxy", wrapper)).getroot().find("tests")
            problems += [f"galaxy/{wrapper} test {k} has no line in cases.tsv"
                         for k in range(1, len(tests.findall("test")) + 1)
                         if (f"galaxy/{wrapper}", str(k)) not in listed]
    return problems


def missing_tools():
    missing = [tool for tool in ("cwltool", "xmllint", "bash") if shutil.which(tool) is None]
    try:
        import Cheetah.Template  # noqa: F401
    except ImportError:
        missing.append("Cheetah (python3-cheetah)")
    if not os.path.exists(SCHEMA):
        missing.append(SCHEMA)
    return missing


def self_check(cases, ribomorph, env):
    """Each wrapper broken on purpose in a copy: some case of it must fail."""
    problems = []
    for wrapper, text, replacement in BREAKS:
        with tempfile.TemporaryDirectory() as copy:
            shutil.copytree(HERE, copy, dirs_exist_ok=True, symlinks=True)
            path = os.path.join(copy, wrapper)
            with open(path, encoding="utf-8") as source:
                original = source.read()
            if text not in original:
                problems.append(f"self-check: {wrapper} has no {text!r} to break")
                continue
            with open(path, "w", encoding="utf-8") as broken:
                broken.write(original.replace(text, replacement))
            caught = [problem for case in cases if case[0] == wrapper
                      for problem in check_case(copy, case, ribomorph, env)]
            if not caught:
                problems.append(f"self-check: {wrapper} with {replacement!r} for {text!r} passed the check")
            else:
                print(f"self-check: {wrapper} broken on purpose is caught: {caught[0]}")
    return problems


def main(argv):
    if len(argv) not in (1, 2) or argv[1:] not in ([], ["--update"]):
        sys.exit(__doc__)
    ribomorph = os.path.abspath(argv[0])
    missing = missing_tools()
    if missing:
        if os.environ.get("RIBOMORPH_REQUIRE_TOOLS") == "1":
            sys.exit("missing: " + ", ".join(missing))
        print("SKIPPED: missing " + ", ".join(missing))
        return
    env = dict(os.environ, PATH=os.path.dirname(ribomorph) + os.pathsep + os.environ["PATH"])
    cases = read_cases()
    problems = unlisted(cases)
    for wrapper in sorted({case[0] for case in cases if case[0].endswith(".xml")}):
        reason = validate_galaxy(os.path.join(HERE, wrapper))
        if reason:
            problems.append(f"{wrapper} does not validate against {SCHEMA}: {reason}")
    for case in cases:
        problems += check_case(HERE, case, ribomorph, env, update=argv[1:] == ["--update"])
    problems += self_check(cases, ribomorph, env)
    for problem in problems:
        print(problem)
    print(f"wrappers check: {len(cases)} cases, {len(problems)} problems")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main(sys.argv[1:])

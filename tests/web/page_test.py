"""The page (web/index.html) in headless Chromium, opened from file://,
driven through its own controls: every shipped example converted to every
output (and bracket lines in every notation), drawn with a values file and
highlights, compared with a reference, downloaded, pasted and dropped;
each result held to the native program's bytes, each failure to its
message, with the page going on working after it. It also checks that the
page makes no request but for its own files, that every control has a
label and the keyboard reaches them in order, and saves a screenshot of
the page with a drawing.

usage: page_test.py PAGE_FOLDER NATIVE_PROGRAM EXAMPLES_FOLDER OUTPUT_FOLDER
Exit code 77 (skipped) where Chromium is missing, unless
RIBOMORPH_REQUIRE_TOOLS=1.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import chromium  # noqa: E402

OUTPUTS = [i for i in range(1, 25) if i != 23]
NOTATION_OUTPUTS = [2, 7, 11, 17, 20]
VALUES = "1 0.1\n2 0.5\n3 0.9\n4 0.2\n5 0.7\n"


class Check:
    def __init__(self):
        self.failures = []
        self.count = 0

    def equal(self, what, actual, expected):
        self.count += 1
        if actual != expected:
            self.failures.append("%s:\n--- expected\n%s\n--- page\n%s" % (what, expected, actual))

    def true(self, what, value):
        self.count += 1
        if not value:
            self.failures.append(what)


def native(program, folder, args):
    run = subprocess.run([program] + args, cwd=folder, capture_output=True)
    return run.returncode, run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


class Page:
    """The page's controls, as a user works them."""

    def __init__(self, browser):
        self.b = browser

    def actions(self):
        return int(self.b.evaluate("Number(document.body.dataset.actions || 0)"))

    def act(self, start):
        """Does what start does and waits until the page has done it."""
        before = self.actions()
        start()
        self.b.wait_for("Number(document.body.dataset.actions || 0) > %d" % before, 60)

    def value(self, element_id):
        return self.b.evaluate("document.getElementById(%s).value" % json.dumps(element_id))

    def text(self, element_id):
        return self.b.evaluate("document.getElementById(%s).textContent" % json.dumps(element_id))

    def choose(self, element_id, value):
        """Sets a select or a text field and tells the page, as typing or choosing does."""
        self.b.evaluate("(() => { const e = document.getElementById(%s); e.value = %s;"
                        " e.dispatchEvent(new Event('input', {bubbles: true}));"
                        " e.dispatchEvent(new Event('change', {bubbles: true})); })()"
                        % (json.dumps(element_id), json.dumps(value)))

    def click(self, element_id):
        self.act(lambda: self.b.evaluate("document.getElementById(%s).click()" % json.dumps(element_id)))

    def file(self, element_id, path):
        self.act(lambda: self.b.set_files("#" + element_id, [path]))


def expect_conversion(check, page, what, code, out, err):
    """The page's result, error and messages against the native run's."""
    if code == 0:
        check.equal(what + ": result", page.value("result"), out)
        check.equal(what + ": error", page.text("error"), "")
        check.equal(what + ": messages", page.text("messages"), err.rstrip("\n"))
    else:
        check.equal(what + ": error", page.text("error"), (err.rstrip("\n")))
        check.equal(what + ": result", page.value("result"), "")


def convert_examples(check, page, program, work, examples):
    for example in examples:
        length = "74" if example.endswith(".regions") else "0"
        page.choose("length", length)
        page.choose("notation", "classic")
        page.file("input-file", work / example)
        extra = ["--length", length] if length != "0" else []
        # --verbose 1 names the format first, whether the conversion then
        # succeeds or not.
        code, out, err = native(program, work, ["--if", "auto", "-i", example, "--of", "7", "--verbose", "1"])
        named = out.startswith("Input format: ")
        detected = out.split("\n")[0][len("Input format: "):] if named else "none: " + err.rstrip("\n")
        check.equal(example + ": detected format", page.text("detected"), detected)
        for output in OUTPUTS:
            page.choose("output-format", str(output))
            page.click("convert")
            code, out, err = native(program, work, ["--if", "auto", "-i", example, "--of", str(output)] + extra)
            expect_conversion(check, page, "%s --of %d" % (example, output), code, out, err)
        for notation in ("dotbracket", "wuss"):
            page.choose("notation", notation)
            for output in NOTATION_OUTPUTS:
                page.choose("output-format", str(output))
                page.click("convert")
                code, out, err = native(program, work, ["--if", "auto", "-i", example, "--of", str(output),
                                                        "--notation", notation] + extra)
                expect_conversion(check, page, "%s --of %d --notation %s" % (example, output, notation),
                                  code, out, err)
    page.choose("notation", "classic")
    page.choose("length", "0")


def check_downloads(check, page, program, work):
    page.file("input-file", work / "tRNA.ct")
    for output, name in ((4, "tRNA.ct"), (19, "tRNA.bpseq"), (7, "tRNA.bracket")):
        page.choose("output-format", str(output))
        page.click("convert")
        saved = page.b.download(lambda: page.b.evaluate("document.getElementById('download').click()"))
        expected = subprocess.run([program, "--if", "auto", "-i", "tRNA.ct", "--of", str(output)], cwd=work,
                                  capture_output=True).stdout
        check.equal("downloaded as %s" % name, saved, (name, expected))


def check_drawings(check, page, program, work, examples, screenshot, url):
    """Each example drawn with values and highlights, shown, and downloaded
    as the native program writes it. The page is opened anew for each
    example, with its values file and highlights chosen again: the browser
    lets a page start ten downloads."""
    for example in examples:
        page.b.navigate(url)
        page.b.wait_for("document.body.dataset.state !== 'loading'", 60)
        page.file("values-file", work / "values.txt")
        page.choose("highlight", "2-5")
        page.file("input-file", work / example)
        for output, kind in ((21, "radiate"), (22, "arcs")):
            page.choose("drawing-kind", str(output))
            page.click("draw")
            run = subprocess.run([program, "--if", "auto", "-i", example, "--of", str(output), "--values",
                                  "values.txt", "--highlight", "2-5"], cwd=work, capture_output=True)
            what = "%s drawn (%d)" % (example, output)
            if run.returncode != 0:
                check.equal(what + ": error", page.text("drawing-error"), run.stderr.decode().rstrip("\n"))
                continue
            check.true(what + ": shown", page.b.evaluate(
                "(async () => { const i = document.querySelector('#drawing-view img'); await i.decode();"
                " return i.naturalWidth > 0; })()", await_promise=True))
            saved = page.b.download(lambda: page.b.evaluate("document.getElementById('download-drawing').click()"))
            name = example.rsplit(".", 1)[0] + "." + kind + ".svg"
            check.equal(what + ": downloaded SVG", saved, (name, run.stdout))
            if example == "tRNA.ct" and output == 21:
                page.b.evaluate("document.getElementById('drawing-view').scrollIntoView()")
                page.b.screenshot(screenshot)
    page.b.navigate(url)
    page.b.wait_for("document.body.dataset.state !== 'loading'", 60)


def check_comparison(check, page, program, work):
    page.file("reference-file", work / "tRNA.ct")
    for example in ("tRNA.predicted.dbn", "tRNA.dbn", "pseudoknot.bracket"):
        page.file("input-file", work / example)
        for slip in (False, True):
            if page.b.evaluate("document.getElementById('slip').checked") != slip:
                page.b.evaluate("document.getElementById('slip').click()")
            page.click("compare")
            code, out, err = native(program, work, ["--if", "auto", "-i", example, "--compare", "tRNA.ct", "--of",
                                                    "23", "--slip", "1" if slip else "0"])
            what = "%s compared with tRNA.ct%s" % (example, " (slip)" if slip else "")
            check.equal(what, page.value("comparison"), out if code == 0 else "")
            check.equal(what + ": error", page.text("compare-error"), "" if code == 0 else err.rstrip("\n"))


def check_keyboard(check, page, program, work):
    """Labels, buttons, the order of the Tab key, and a conversion by keys."""
    unlabelled = page.b.evaluate("[...document.querySelectorAll('input, select, textarea')]"
                                 ".filter((e) => e.labels.length === 0).map((e) => e.id)")
    check.equal("controls without a label", unlabelled, [])
    check.equal("clickable elements that are not buttons", page.b.evaluate(
        "[...document.querySelectorAll('[onclick], div[role=button], span[role=button]')].length"), 0)
    controls = page.b.evaluate("[...document.querySelectorAll('input, select, textarea, button')]"
                               ".filter((e) => !e.disabled).map((e) => e.id)")
    page.b.evaluate("document.activeElement && document.activeElement.blur(); window.scrollTo(0, 0)")
    reached = []
    for _ in controls:
        page.b.key("Tab", "Tab")
        reached.append(page.b.evaluate("document.activeElement.id"))
    check.equal("the order of the Tab key", reached, controls)
    page.file("input-file", work / "tRNA.bpseq")
    page.choose("output-format", "4")
    page.b.evaluate("document.getElementById('notation').focus()")
    page.b.key("Tab", "Tab")
    check.equal("the Tab key after the notation", page.b.evaluate("document.activeElement.id"), "convert")
    page.act(lambda: page.b.key("Enter", "Enter", "\r"))
    code, out, err = native(program, work, ["--if", "auto", "-i", "tRNA.bpseq", "--of", "4"])
    check.equal("converted by the Enter key", page.value("result"), out)


def check_paste_and_drop(check, page, program, work):
    """A text pasted into the box converts as the program converts its
    standard input; a file dropped on the box as the file."""
    for example in ("tRNA.ct", "pseudoknot.bpseq"):
        text = (work / example).read_text()
        page.choose("output-format", "19")
        page.choose("input-text", text)
        page.click("convert")
        run = subprocess.run([program, "--if", "auto", "-i", "-", "--of", "19"], input=text.encode(), cwd=work,
                             capture_output=True)
        expect_conversion(check, page, example + " pasted", run.returncode, run.stdout.decode(), run.stderr.decode())
        page.act(lambda: page.b.evaluate(
            "(() => { const t = new DataTransfer(); t.items.add(new File([%s], %s));"
            " document.getElementById('input-section').dispatchEvent(new DragEvent('drop', {dataTransfer: t,"
            " bubbles: true, cancelable: true})); })()" % (json.dumps(text), json.dumps(example))))
        code, out, err = native(program, work, ["--if", "auto", "-i", example, "--of", "19"])
        check.equal(example + " dropped: the name read", page.text("input-name").split(" (")[0], example)
        expect_conversion(check, page, example + " dropped", code, out, err)


def check_bad_files(check, page, program, work):
    (work / "broken.ct").write_text("5 broken\n1 G 0 2 0 1\n2 C 1 x 0 2\n")
    (work / "packed.gz").write_bytes(b"\x1f\x8b\x08\x00" + bytes(range(256)))
    for bad in ("broken.ct", "packed.gz", "README.md"):
        page.choose("output-format", "7")
        page.file("input-file", work / bad)
        code, out, err = native(program, work, ["--if", "auto", "-i", bad, "--of", "7"])
        check.true(bad + " fails natively", code == 1)
        expect_conversion(check, page, bad, code, out, err)
        page.file("input-file", work / "tRNA.ct")
        code, out, err = native(program, work, ["--if", "auto", "-i", "tRNA.ct", "--of", "7"])
        expect_conversion(check, page, "tRNA.ct after " + bad, code, out, err)


def main():
    page_folder, program, examples_folder, output = (Path(a).resolve() for a in sys.argv[1:5])
    browser_program = chromium.find_chromium()
    if browser_program is None:
        print("chromium not found (Debian package chromium)")
        return 1 if os.environ.get("RIBOMORPH_REQUIRE_TOOLS") == "1" else 77
    output.mkdir(parents=True, exist_ok=True)
    work = Path(tempfile.mkdtemp(prefix="ribomorph-page-"))
    downloads = work / "downloads"
    downloads.mkdir()
    examples = sorted(p.name for p in examples_folder.iterdir() if p.is_file())
    for name in examples:
        shutil.copy(examples_folder / name, work / name)
    (work / "values.txt").write_text(VALUES)
    structures = [e for e in examples if not e.endswith((".md", ".cc", ".afa", ".sto"))]
    check = Check()
    url = (page_folder / "index.html").as_uri()
    try:
        with chromium.Browser(browser_program, url, download_dir=downloads) as b:
            b.wait_for("document.body.dataset.state !== 'loading'", 60)
            check.equal("the page started", b.evaluate("document.body.dataset.state"), "ready")
            page = Page(b)
            check_keyboard(check, page, program, work)
            convert_examples(check, page, program, work, examples)
            check_bad_files(check, page, program, work)
            check_paste_and_drop(check, page, program, work)
            check_downloads(check, page, program, work)
            check_drawings(check, page, program, work, structures, output / "page-drawing.png", url)
            check_comparison(check, page, program, work)
            foreign = [u[:80] for u in b.requests() if not u.startswith(("file:", "data:", "blob:"))]
            check.equal("requests beyond the page's own files", foreign, [])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    check.true("a screenshot with a drawing", (output / "page-drawing.png").is_file()
               and (output / "page-drawing.png").stat().st_size > 10000)
    for failure in check.failures:
        print("FAILED " + failure + "\n")
    print("%d checks, %d failed; screenshot: %s" % (check.count, len(check.failures), output / "page-drawing.png"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())

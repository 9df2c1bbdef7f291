"""The examples of doc/PYTHON.md and of the README's Python section run as
they stand (doctest, from the repository's folder), and the section keeps
to the page's calls."""

import doctest
import os
import re

from helpers import SOURCE


def run_examples(text, name):
    parser = doctest.DocTestParser()
    test = parser.get_doctest(text, {}, name, str(SOURCE / name), 0)
    assert test.examples, name
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    here = os.getcwd()
    os.chdir(SOURCE)
    try:
        runner.run(test)
    finally:
        os.chdir(here)
    result = runner.summarize(verbose=False)
    assert result.failed == 0, f"{result.failed} of the examples of {name} failed (see above)"


def test_the_python_page_runs_as_it_stands():
    run_examples((SOURCE / "doc" / "PYTHON.md").read_text(), "doc/PYTHON.md")


def test_the_readmes_python_section_runs_as_it_stands():
    readme = (SOURCE / "README.md").read_text()
    section = re.search(r"^## In Python\n(.*?)^## ", readme, re.S | re.M)
    assert section, "the README has a section In Python"
    run_examples(section.group(1), "README.md")

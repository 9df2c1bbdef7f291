"""The wheel: built from a copy of the repository with this Python and its
build packages alone (python3 -m build --no-isolation: nothing downloaded),
installed offline (--no-index) into a fresh virtual environment, and run
there from the repository: it prints what the program prints."""

import os
import shutil
import subprocess
import sys

import pytest

from helpers import SOURCE, program

pytestmark = pytest.mark.wheel

# What a copy of the repository leaves out: build folders and what a
# build of the wheel or Python leaves in the tree.
IGNORED = shutil.ignore_patterns(".git", "build", "build-*", "dist", "*.egg-info", "__pycache__", "results",
                                 ".snakemake")


def run(args, **kwargs):
    done = subprocess.run(args, capture_output=True, timeout=900, **kwargs)
    assert done.returncode == 0, (args, done.stdout[-4000:], done.stderr[-4000:])
    return done


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The Python of a fresh virtual environment with the wheel installed."""
    work = tmp_path_factory.mktemp("wheel")
    tree = work / "repository"
    shutil.copytree(SOURCE, tree, ignore=IGNORED, symlinks=True)
    run([sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", str(work / "dist"),
         str(tree / "python")])
    wheels = sorted((work / "dist").glob("ribomorph-*.whl"))
    assert len(wheels) == 1, wheels
    run([sys.executable, "-m", "venv", str(work / "venv")])
    python = work / "venv" / "bin" / "python3"
    run([str(python), "-m", "pip", "install", "--no-index", "--no-deps", str(wheels[0])])
    return python


def venv_run(python, code):
    """The code run by the environment's Python in the repository, with
    nothing of the build tree on its path."""
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME", "LD_PRELOAD")}
    return run([str(python), "-c", code], cwd=SOURCE, env=env).stdout


def test_the_installed_wheel_prints_what_the_program_prints(installed):
    printed = venv_run(installed, "import ribomorph; print(ribomorph.read('examples/tRNA.ct').to('dbn'))")
    record = program(["--if", "4", "-i", SOURCE / "examples" / "tRNA.ct", "--of", "20", "--notation", "dotbracket"])
    line = program(["--if", "4", "-i", SOURCE / "examples" / "tRNA.ct", "--of", "7", "--notation", "dotbracket"])
    assert printed == record.out + b"\n"
    assert printed.splitlines()[2] + b"\n" == line.out
    bracket = venv_run(installed, "import ribomorph; print(ribomorph.read('examples/tRNA.ct').to('bracket'), end='')")
    assert bracket == line.out


def test_the_installed_package_is_the_environments_own_with_its_stubs(installed):
    where = venv_run(installed, "import ribomorph, os; print(os.path.dirname(ribomorph.__file__))").decode().strip()
    assert where.startswith(str(installed.parent.parent)), where
    assert sorted(n for n in os.listdir(where) if n != "__pycache__") == sorted(
        ["__init__.py", "_support.py", "_ribomorph.pyi", "py.typed",
         next(n for n in os.listdir(where) if n.startswith("_ribomorph.") and n.endswith(".so"))])
    version = venv_run(installed, "import ribomorph; print(ribomorph.__version__)").decode().strip()
    assert version == program(["--version"]).out.decode().split()[-1]

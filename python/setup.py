"""Builds the package's extension (ribomorph._ribomorph) with the project's
CMake (the target ribomorph_python, for the Python that runs this) and
ships it with the package's Python files, stubs and py.typed. The version
is the CMake project's."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def project_version():
    found = re.search(r"project\(ribomorph VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())
    if found is None:
        raise RuntimeError("no project version in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    """The extension from CMake rather than from setuptools' compiler."""

    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(6, os.cpu_count() or 1)))
        subprocess.check_call(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                               "-DRIBOMORPH_TESTS=OFF", "-DRIBOMORPH_PYTHON_MODULE=ON",
                               f"-DRIBOMORPH_PYTHON={sys.executable}"])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "ribomorph_python", "-j", jobs])
        built = sorted((build / "python" / "ribomorph").glob("_ribomorph*.so"))
        if len(built) != 1:
            raise RuntimeError(f"CMake built {len(built)} extensions in {build}")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    packages=["ribomorph"],
    package_data={"ribomorph": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("ribomorph._ribomorph", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)

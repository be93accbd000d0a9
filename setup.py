"""The compiled module of the Python package ravelind, built by the project's CMake for the
interpreter that runs this build: only the module's target, without the window and the tests.
The metadata is in pyproject.toml; the version is the project's, from CMakeLists.txt."""
import os
import re
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
# setuptools' own tree, inside the one the CMake presets use, where its default (build/) would
# mix its folders into the tree of the preset tests.
TREE = "build/python-package"


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"\bproject\(ravelind\s+VERSION\s+([0-9.]+)", text)
    if match is None:
        raise RuntimeError("CMakeLists.txt names no version of the project")
    return match.group(1)


class CMakeModule(Extension):
    """A module that the CMake target of the same name builds."""

    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class BuildThroughCMake(build_ext):
    """Configures the project for the running interpreter and builds the module's target."""

    def build_extension(self, ext):
        tree = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(tree),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DRAVELIND_GUI=OFF",
            "-DRAVELIND_TESTS=OFF",
            "-DRAVELIND_BENCHMARKS=OFF",
            "-DRAVELIND_PYTHON=ON",
            # This interpreter, not the system's one the CMake build takes by default.
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        try:
            import pybind11
        except ImportError:
            pass  # the system's pybind11, found by CMake
        else:
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(tree), "--target", ext.target,
                        "--parallel", jobs], check=True)
        # The module carries the interpreter's own suffix, or this interpreter could not import it.
        built = tree / "python" / "ravelind" / (ext.target + sysconfig.get_config_var("EXT_SUFFIX"))
        if not built.is_file():
            raise RuntimeError(f"CMake built no module for {sys.executable}: {built} is missing")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


(ROOT / TREE).mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    ext_modules=[CMakeModule("ravelind._ravelind", "_ravelind")],
    cmdclass={"build_ext": BuildThroughCMake},
    options={"build": {"build_base": TREE}, "egg_info": {"egg_base": TREE}},
)

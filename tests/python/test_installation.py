"""Where `cmake --install` puts the package for each prefix, and what importing it says when its
compiled module is not this interpreter's."""
import os
import pathlib
import shutil
import site
import subprocess
import sys
import sysconfig

import pytest

import ravelind

PYTHON = f"python{sys.version_info[0]}.{sys.version_info[1]}"
RECORD = b"LOCUS       TEST\nORIGIN\n        1 mkvl aagt\n//\n"
# Reads a record with the package found first on the path given as the argument, in an interpreter
# that sees nothing of the test's environment.
READ_A_RECORD = """import sys
sys.path.insert(0, sys.argv[1])
import ravelind
print(ravelind.__file__)
print(*(r.chain.decode() for r in ravelind.records(sys.argv[2], keep_case=True)))
"""
# -I leaves the current folder off the path.
IMPORT = "import sys; sys.path.insert(0, '.'); import ravelind"


def run_python(*arguments, cwd):
    return subprocess.run([sys.executable, "-I", *arguments], cwd=cwd, capture_output=True,
                          text=True, check=False)


@pytest.fixture
def build_tree():
    tree = os.environ.get("RAVELIND_BUILD_DIR", "")
    if not tree:
        pytest.skip("RAVELIND_BUILD_DIR does not name the build tree")
    return pathlib.Path(tree)


@pytest.mark.parametrize("prefix,folder", [
    # The Debian package's folder, which every Python 3 of the system reads.
    ("/usr", "lib/python3/dist-packages"),
    # Debian's Python reads the administrator's packages from /usr/local/lib/pythonX.Y/dist-packages.
    ("/usr/local", f"lib/{PYTHON}/dist-packages"),
    # Under any other prefix, the layout of a Python installed there.
    ("/opt/ravelind", f"lib/{PYTHON}/site-packages"),
])
def test_cmake_install_puts_the_package_where_the_prefix_s_python_looks(
        build_tree, tmp_path, prefix, folder):
    root = tmp_path / "root"
    installed = subprocess.run(
        [os.environ.get("RAVELIND_CMAKE", "cmake"), "--install", str(build_tree),
         "--prefix", prefix, "--component", "python3-ravelind"],
        env={**os.environ, "DESTDIR": str(root)}, capture_output=True, text=True, check=False)
    assert installed.returncode == 0, installed.stderr
    package = root / prefix.lstrip("/") / folder / "ravelind"
    modules = [path.name for path in package.glob("_ravelind*")]
    assert modules == [f"_ravelind{sysconfig.get_config_var('EXT_SUFFIX')}"], \
        sorted(str(path.relative_to(root)) for path in root.rglob("*") if path.is_file())
    for name in ("__init__.py", "__init__.pyi", "py.typed"):
        assert (package / name).is_file()
    if prefix == "/usr/local" and os.path.isfile("/etc/debian_version"):
        assert f"{prefix}/{folder}" in site.getsitepackages()

    (tmp_path / "record.gb").write_bytes(RECORD)
    read = run_python("-c", READ_A_RECORD, str(package.parent), "record.gb", cwd=tmp_path)
    assert read.returncode == 0, read.stderr
    assert read.stdout.splitlines() == [str(package / "__init__.py"), "mkvlaagt"]


def copy_of_the_package(tmp_path):
    """The package of the build tree copied into tmp_path, and its compiled module."""
    package = tmp_path / "ravelind"
    shutil.copytree(pathlib.Path(ravelind.__file__).parent, package,
                    ignore=shutil.ignore_patterns("__pycache__"))
    (module,) = package.glob("_ravelind*")
    return package, module


@pytest.mark.parametrize("modules,built_for", [
    (["_ravelind.cpython-39-x86_64-linux-gnu.so"], "built for CPython 3.9 on x86_64-linux-gnu, "),
    (["_ravelind.cpython-39-x86_64-linux-gnu.so", "_ravelind.cpython-313-aarch64-linux-gnu.so"],
     "built for CPython 3.13 on aarch64-linux-gnu and CPython 3.9 on x86_64-linux-gnu, "),
    ([], "ravelind's compiled module is missing from "),
])
def test_a_module_of_another_python_names_the_python_it_was_built_for(
        tmp_path, modules, built_for):
    package, module = copy_of_the_package(tmp_path)
    for name in modules:
        shutil.copyfile(module, package / name)
    module.unlink()
    imported = run_python("-c", IMPORT, cwd=tmp_path)
    assert imported.returncode == 1
    message = imported.stderr.strip().splitlines()[-1]
    assert message.startswith("ImportError: ravelind's compiled module "), imported.stderr
    assert built_for in message
    assert f"this Python (CPython {sys.version_info[0]}.{sys.version_info[1]}, " in message \
        or not modules
    assert f"{sys.executable} -m pip install " in message


def test_an_import_error_of_the_module_itself_is_left_as_it_is(tmp_path):
    # A module that this Python would take but cannot load (here: not a shared object at all) is
    # not one built for another Python: the loader's own message stands.
    package, module = copy_of_the_package(tmp_path)
    module.write_bytes(b"not a shared object\n" * 100)
    imported = run_python("-c", IMPORT, cwd=tmp_path)
    assert imported.returncode == 1
    assert "invalid ELF header" in imported.stderr
    assert "built for" not in imported.stderr

"""Every function and class of the package says what it does and what it takes, as help(),
inspect and type checkers see it, and the type stub agrees with the package."""
import inspect
import os
import pathlib
import pydoc
import re
import shutil
import subprocess
import sys

import pytest

import ravelind

PUBLIC = [getattr(ravelind, name) for name in ravelind.__all__ if name != "__version__"]
FUNCTIONS = [member for member in PUBLIC if inspect.isroutine(member)]
CLASSES = [member for member in PUBLIC if inspect.isclass(member)]
# What pybind11 writes when a function was given no text of its own.
GENERATED = re.compile(r"^\w+\(self: |^\(self: |-> None$|^Overloaded function")


def name_of(member):
    return member.__name__


def own_text(member):
    """The docstring of `member` as help() shows it, or None when it has none of its own."""
    text = inspect.getdoc(member)
    if not text or GENERATED.search(text):
        return None
    return text


@pytest.mark.parametrize("function", FUNCTIONS, ids=name_of)
def test_a_function_has_a_signature_and_says_what_it_does(function):
    signature = inspect.signature(function)
    assert signature.parameters, function
    text = own_text(function)
    assert text and len(text) > 60, text
    # help() shows the call with every parameter, then the text (Python 3.13 and later break a
    # long call into a line a parameter).
    shown = pydoc.render_doc(function, renderer=pydoc.plaintext)
    call = f"{function.__name__}{signature}"
    assert re.sub(r"\s+", "", call) in re.sub(r"\s+", "", shown), shown


def members_of(cls):
    """The class's own public methods, properties and fields."""
    for name, member in vars(cls).items():
        if not name.startswith("_") and (inspect.isroutine(member) or
                                         inspect.isdatadescriptor(member)):
            yield name, member


@pytest.mark.parametrize("cls", CLASSES, ids=name_of)
def test_a_class_and_each_of_its_members_say_what_they_are(cls):
    text = vars(cls).get("__doc__")
    assert text and not any(text == base.__doc__ for base in cls.__mro__[1:]), cls
    for name, member in members_of(cls):
        assert own_text(member), f"{cls.__name__}.{name} has no docstring of its own"
        if inspect.isroutine(member):
            inspect.signature(member)


@pytest.mark.parametrize("cls", [cls for cls in CLASSES if not issubclass(cls, BaseException)],
                         ids=name_of)
def test_a_class_is_made_by_a_constructor_with_a_signature_or_not_at_all(cls):
    try:
        parameters = inspect.signature(cls).parameters
    except ValueError:
        parameters = {}
    if not parameters:
        # Made only by the package's functions.
        with pytest.raises(TypeError, match="cannot create|No constructor defined"):
            cls()


def stubtest(package_parent, cwd):
    if shutil.which("stubtest") is None:
        if os.environ.get("CI") == "true":
            raise RuntimeError("stubtest (Debian package mypy) is not installed")
        pytest.skip("stubtest (Debian package mypy) is not installed")
    allowlist = pathlib.Path(__file__).with_name("stubtest-allowlist.txt")
    return subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "--concise", "--allowlist", str(allowlist),
         "ravelind"], cwd=cwd,
        env={**os.environ, "PYTHONPATH": str(package_parent), "MYPYPATH": str(package_parent)},
        capture_output=True, text=True, check=False)


def test_the_stub_agrees_with_the_package(tmp_path):
    checked = stubtest(pathlib.Path(ravelind.__file__).parent.parent, tmp_path)
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_stubtest_sees_a_stub_that_disagrees(tmp_path):
    # stubtest passes over whatever it cannot see a signature of: a stub whose default differs
    # from the package's must fail, or the check above would prove nothing.
    package = tmp_path / "copy" / "ravelind"
    shutil.copytree(pathlib.Path(ravelind.__file__).parent, package,
                    ignore=shutil.ignore_patterns("__pycache__"))
    stub = package / "__init__.pyi"
    text = stub.read_text()
    changed = re.sub(r'(def records\([^)]*?method: \w+ = )"auto"', r'\1"filter"', text, count=1,
                     flags=re.S)
    assert changed != text
    stub.write_text(changed)
    checked = stubtest(package.parent, tmp_path)
    assert checked.returncode != 0
    assert "ravelind.records" in checked.stdout

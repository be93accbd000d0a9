#!/usr/bin/env bash
# Installs the Python package as its users do, from the checkout, offline, and uses it: `pip
# install .` into a fresh virtual environment of the system's Python (with its site packages,
# where setuptools and pybind11 are), then `python -m build --wheel` and that wheel installed
# into a second environment, and `python -m build --sdist` and pip's build of that in a third. Each installed package must be pip's (its metadata, its version,
# its removal), built for the environment's interpreter, import from the environment and write
# the chain files of the real records in ../shared/records (RAVELIND_RECORDS_DIR names another
# folder) as they are expected. Builds with CMAKE_BUILD_PARALLEL_LEVEL jobs when set.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
records=${RAVELIND_RECORDS_DIR:-$root/../shared/records}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "python package test: $*" >&2
    exit 1
}
[[ -d "$records" ]] || fail "the records folder $records is missing"
version=$(sed -n 's/^project(ravelind VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ -n "$version" ]] || fail "CMakeLists.txt names no version"
export PIP_NO_INDEX=1 PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1

# check_installed VENV: the package of the environment VENV is pip's, of this version, imported
# from the environment's own site folder, and writes each record's chain file by both methods.
check_installed() {
    local venv=$1 python=$1/bin/python
    [[ "$("$python" -m pip list --format=freeze | grep -i '^ravelind==')" == "ravelind==$version" ]] ||
        fail "pip does not list ravelind $version in $venv"
    (cd "$work" && "$python" - "$version" "$records" "$work/chain.ptn") <<'PYTHON' ||
import importlib.metadata
import pathlib
import sys
import sysconfig

import ravelind

version, records, target = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
assert importlib.metadata.version("ravelind") == version, importlib.metadata.version("ravelind")
assert ravelind.__version__ == version, ravelind.__version__
site = pathlib.Path(sysconfig.get_path("platlib"))
package = pathlib.Path(ravelind.__file__).parent
assert package == site / "ravelind", f"{package} is not in {site}"
module = package / f"_ravelind{sysconfig.get_config_var('EXT_SUFFIX')}"
assert module.is_file(), f"no module of this interpreter in {package}"
written = 0
for method, suffix in (("column", ".ncbi.ptn"), ("filter", ".intelligent.ptn")):
    for expected in sorted(records.glob("*" + suffix)):
        if expected.with_suffix(".outcome").exists():
            continue  # a run that ends in an error, which the build tree's tests check
        ravelind.extract(records / expected.name[:-len(suffix)], target, method)
        assert target.read_bytes() == expected.read_bytes(), f"{expected.name} differs"
        written += 1
assert written >= 10, f"only {written} chain files in {records}"
print(f"python package test: {written} chain files of {records} as expected from {package}")
PYTHON
        fail "the package installed in $venv does not work"
}

# pip install . into a fresh environment, without build isolation (setuptools, wheel and pybind11
# are the system's), its output kept to see which interpreter CMake built for.
venv=$work/pip
/usr/bin/python3 -m venv --system-site-packages "$venv"
(cd "$work" && "$venv/bin/python" -m pip install -v --no-build-isolation "$root") \
    >"$work/pip.log" 2>&1 || {
    cat "$work/pip.log" >&2
    fail "pip install . failed"
}
grep -q -- "-- Found Python: $venv/bin/python " "$work/pip.log" ||
    fail "CMake did not build for the environment's interpreter: $(grep -- '-- Found Python' "$work/pip.log")"
check_installed "$venv"
# pip removes what it installed, from the environment's record of the files.
"$venv/bin/python" -m pip uninstall --yes ravelind >"$work/uninstall.log" 2>&1 ||
    fail "pip uninstall ravelind failed: $(cat "$work/uninstall.log")"
! (cd "$work" && "$venv/bin/python" -c 'import ravelind' 2>/dev/null) ||
    fail "ravelind still imports after pip uninstall"
[[ ! -e "$venv/lib/python3"*"/site-packages/ravelind" ]] || fail "pip uninstall left the package's folder"

# The wheel: named for this interpreter and platform, holding the package, its module and its
# metadata, and nothing of the window or the tests.
"$venv/bin/python" -m build --wheel --no-isolation --outdir "$work/dist" "$root" \
    >"$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    fail "python -m build --wheel failed"
}
tag=$("$venv/bin/python" -c 'import sys; print(f"cp{sys.version_info[0]}{sys.version_info[1]}")')
wheel=$work/dist/ravelind-$version-$tag-$tag-linux_$(uname -m).whl
[[ -f "$wheel" ]] || fail "no wheel $(basename "$wheel"): $(ls "$work/dist")"
suffix=$("$venv/bin/python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
expected="ravelind-$version.dist-info/LICENSE
ravelind-$version.dist-info/METADATA
ravelind-$version.dist-info/RECORD
ravelind-$version.dist-info/WHEEL
ravelind-$version.dist-info/top_level.txt
ravelind/__init__.py
ravelind/__init__.pyi
ravelind/_ravelind$suffix
ravelind/py.typed"
contents=$("$venv/bin/python" -c 'import sys, zipfile; print(*sorted(zipfile.ZipFile(sys.argv[1]).namelist()), sep="\n")' "$wheel")
[[ "$contents" == "$expected" ]] || fail "the wheel holds:"$'\n'"$contents"
# The libraries the module links come from the system (README, Installing): the C and C++
# runtimes and the decompressors (zlib, ISA-L, liblzma, libbz2, libzstd); no Qt.
mkdir "$work/wheel"
(cd "$work/wheel" && "$venv/bin/python" -m zipfile -e "$wheel" .)
while read -r library; do
    case "$library" in
        libc.so.6 | ld-linux-*.so.* | libstdc++.so.6 | libgcc_s.so.1 | libm.so.6) ;;
        libz.so.1 | libisal.so.2 | liblzma.so.5 | libbz2.so.1.0 | libzstd.so.1) ;;
        *) fail "the wheel's module links $library" ;;
    esac
done < <(readelf -d "$work/wheel/ravelind/_ravelind$suffix" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
venv=$work/wheel-venv
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install "$wheel" >"$work/wheel-install.log" 2>&1 ||
    fail "the wheel does not install: $(cat "$work/wheel-install.log")"
check_installed "$venv"

# The source distribution holds everything the module's build reads: pip builds it from there.
"$venv/bin/python" -m build --sdist --no-isolation --outdir "$work/dist" "$root" \
    >"$work/sdist.log" 2>&1 || {
    cat "$work/sdist.log" >&2
    fail "python -m build --sdist failed"
}
sdist=$work/dist/ravelind-$version.tar.gz
[[ -f "$sdist" ]] || fail "no source distribution $(basename "$sdist"): $(ls "$work/dist")"
venv=$work/sdist-venv
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --no-build-isolation "$sdist" >"$work/sdist-install.log" 2>&1 || {
    cat "$work/sdist-install.log" >&2
    fail "the source distribution does not build"
}
check_installed "$venv"
echo "python package test: pip install ., the wheel $(basename "$wheel") and the source distribution $(basename "$sdist") passed"

"""The Snakemake workflow (workflow/Snakefile) on the real records, against what the command line
itself writes for the same sources: the same names and bytes, a failing source failing its job
alone, and runs that go on where an earlier one stopped."""
import bz2
import gzip
import lzma
import os
import pathlib
import shutil
import subprocess
import time

import pytest

SNAKEFILE = pathlib.Path(__file__).resolve().parents[2] / "workflow" / "Snakefile"
# The configurations and the command line's options that each stands for.
CONFIGURATIONS = [
    ([], []),
    (["method=column"], ["--method", "column"]),
    (["fasta=true"], ["--all-records", "--fasta"]),
    (["method=filter", "fasta=true"], ["--method", "filter", "--all-records", "--fasta"]),
    (["proteins=true"], ["--all-records", "--proteins"]),
]


def required(variable, what):
    value = os.environ.get(variable, "")
    if not value:
        if os.environ.get("CI") == "true":
            raise RuntimeError(f"{variable} does not name {what}")
        pytest.skip(f"{variable} does not name {what}")
    return value


@pytest.fixture
def records():
    folder = pathlib.Path(required("RAVELIND_RECORDS_DIR", "the records folder"))
    if not folder.is_dir():
        if os.environ.get("RAVELIND_RECORDS_NAMED") == "1" or os.environ.get("CI") == "true":
            raise RuntimeError(f"the records folder {folder} is missing")
        pytest.skip("the records folder beside the checkout is missing")
    return sorted(path for path in folder.iterdir() if path.is_file() and
                  path.name != "SOURCES.md" and not path.name.endswith((".ptn", ".outcome")))


@pytest.fixture
def program():
    return required("RAVELIND_EXTRACT_PROGRAM", "ravelind-extract")


@pytest.fixture
def snakemake():
    path = shutil.which("snakemake")
    if path is None:
        if os.environ.get("CI") == "true":
            raise RuntimeError("snakemake is not installed")
        pytest.skip("snakemake is not installed")
    return path


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=False)


def run_workflow(snakemake, workdir, program, *config, keep_going=False):
    command = [snakemake, "-s", str(SNAKEFILE), "--cores", "2", "-d", str(workdir),
               "--config", "records=records", f"ravelind_extract={program}", *config]
    if keep_going:
        command.append("--keep-going")
    return run(command, workdir)


def extracts_alone(program, options, source, scratch):
    """Whether the command line runs this source with these options without an error."""
    scratch.mkdir(exist_ok=True)
    ran = run([program, "--quiet", *options, "--directory", str(scratch), str(source)], scratch)
    shutil.rmtree(scratch)
    return ran.returncode == 0


def lay_out(workdir, sources, copied=False):
    """A working folder whose records/ holds the sources, by their own names: links to the
    records, or copies whose times a test may change."""
    folder = workdir / "records"
    folder.mkdir(parents=True)
    for source in sources:
        if copied:
            # Older than any target the test's runs write, so that only a touch makes it newer.
            shutil.copyfile(source, folder / source.name)
            old = time.time() - 1000
            os.utime(folder / source.name, (old, old))
        else:
            (folder / source.name).symlink_to(source)
    return folder


def contents(folder):
    return {path.name: path.read_bytes() for path in sorted(folder.iterdir()) if path.is_file()}


@pytest.mark.parametrize("config,options", CONFIGURATIONS,
                         ids=[" ".join(config) or "defaults" for config, _ in CONFIGURATIONS])
def test_the_workflow_writes_what_the_command_line_writes(
        snakemake, program, records, tmp_path, config, options):
    sources = [source for source in records
               if extracts_alone(program, options, source, tmp_path / "scratch")]
    assert len(sources) >= 10
    folder = lay_out(tmp_path / "work", sources)
    # Compressed sources, whose names lose their endings as the command line names the targets.
    record = sources[0].read_bytes()
    (folder / "gzipped.gb.gz").write_bytes(gzip.compress(record))
    (folder / "xz.gb.xz").write_bytes(lzma.compress(record))
    (folder / "bzipped.gb.bz2").write_bytes(bz2.compress(record))
    # Not compressed: the chain file's name keeps the ending.
    shutil.copyfile(sources[0], folder / "plain.gb.gz")

    ran = run_workflow(snakemake, tmp_path / "work", program, *config)
    assert ran.returncode == 0, ran.stderr
    expected = tmp_path / "command-line"
    expected.mkdir()
    by_hand = run([program, "--quiet", *options, "--directory", str(expected),
                   *sorted(str(path) for path in folder.iterdir())], tmp_path)
    assert by_hand.returncode == 0, by_hand.stderr
    written = contents(tmp_path / "work" / "results")
    assert list(written) == list(contents(expected))
    assert written == contents(expected)
    assert len(written) == len(sources) + 4


def test_a_failing_source_fails_its_job_alone(snakemake, program, records, tmp_path):
    good = [source for source in records if source.name in ("cor6_6.gb", "NC_005816.gb")]
    # No sequence section at all, and a section cut off by the end of the file, which the command
    # line leaves half written but Snakemake removes, so that the next run makes it anew.
    bad = [source for source in records if source.name in ("NT_019265.gb", "no_end_marker.gb")]
    assert len(good) == 2 and len(bad) == 2
    lay_out(tmp_path, good + bad)
    ran = run_workflow(snakemake, tmp_path, program, "method=column", keep_going=True)
    assert ran.returncode != 0
    assert "records/NT_019265.gb: No sequence section found" in ran.stderr
    assert "records/no_end_marker.gb: The source ends before the end of the sequence section" \
        in ran.stderr
    assert sorted(contents(tmp_path / "results")) == ["NC_005816.ptn", "cor6_6.ptn"]


def test_a_run_goes_on_where_the_last_one_stopped(snakemake, program, records, tmp_path):
    calls = tmp_path / "calls"
    counting = tmp_path / "counting-ravelind-extract"
    counting.write_text(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{calls}"\nexec "{program}" "$@"\n')
    counting.chmod(0o755)
    sources = [source for source in records
               if source.name in ("cor6_6.gb", "NC_005816.gb", "arab1.gb", "1MRR_A.gp")]
    folder = lay_out(tmp_path / "work", sources, copied=True)

    def sources_run(*config):
        calls.write_text("")
        ran = run_workflow(snakemake, tmp_path / "work", counting, *config)
        assert ran.returncode == 0, ran.stderr
        return sorted(line.split()[-1] for line in calls.read_text().splitlines())

    every = sorted(f"records/{source.name}" for source in sources)
    assert sources_run() == every
    assert sources_run() == []
    (tmp_path / "work" / "results" / "arab1.ptn").unlink()
    assert sources_run() == ["records/arab1.gb"]
    shutil.copyfile(sources[0], folder / "added.gb")
    assert sources_run() == ["records/added.gb"]
    # Sources touched after their targets were written. Snakemake keeps the checksums of sources
    # under 100,000 bytes and takes a small one with the same contents as unchanged.
    assert (folder / "arab1.gb").stat().st_size >= 100_000 > (folder / "cor6_6.gb").stat().st_size
    for name in ("arab1.gb", "cor6_6.gb"):
        os.utime(folder / name)
    assert sources_run() == ["records/arab1.gb"]
    with open(folder / "cor6_6.gb", "ab") as source:
        source.write(b"\n")
    assert sources_run() == ["records/cor6_6.gb"]
    # Another configuration names other targets: those are made, the chain files stay.
    assert sources_run("fasta=true") == sorted(every + ["records/added.gb"])
    assert len(list((tmp_path / "work" / "results").glob("*.ptn"))) == len(sources) + 1


@pytest.mark.parametrize("files,config,message", [
    (["a.gb", "a.embl"], [], "records/a.embl and records/a.gb would both be written into "
                             "results/a.ptn"),
    (["a.gb"], ["method=ncbi"], "method must be auto, column or filter, not 'ncbi'"),
    (["a.gb"], ["fasta=yes please"], "fasta must be true or false"),
    (["a.gb"], ["fasta=true", "proteins=true"], "fasta and proteins each name what a job writes"),
    (["a.gb"], ["jobs=0"], "jobs must be a number of cores from 1, not 0"),
])
def test_a_configuration_that_cannot_run_is_refused_before_any_job(
        snakemake, program, records, tmp_path, files, config, message):
    folder = tmp_path / "records"
    folder.mkdir()
    record = next(source for source in records if source.name == "cor6_6.gb")
    for name in files:
        shutil.copyfile(record, folder / name)
    ran = run_workflow(snakemake, tmp_path, program, *config)
    assert ran.returncode != 0
    assert message in ran.stderr + ran.stdout
    assert not (tmp_path / "results").exists()


def test_jobs_is_the_cores_each_job_is_given(snakemake, program, records, tmp_path):
    lay_out(tmp_path, [source for source in records if source.name == "cor6_6.gb"])
    planned = run([snakemake, "-s", str(SNAKEFILE), "--cores", "4", "-d", str(tmp_path),
                   "--dry-run", "--config", "jobs=3", f"ravelind_extract={program}"], tmp_path)
    assert planned.returncode == 0, planned.stderr
    assert "rule extract:" in planned.stdout
    assert "    threads: 3\n" in planned.stdout

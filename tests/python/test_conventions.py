"""Python's own exceptions and conventions: OSError subclasses in Python's words, paths as open()
takes them, parameters as Python passes them, header texts decoded as open() decodes."""
import errno
import inspect
import io
import os
import pathlib

import pytest

import ravelind

RECORD = b"LOCUS       X1\nVERSION     X1.1\nDEFINITION  first.\nORIGIN      \n        1 acgtacgtac gt\n//\n"
EMBL = (b"ID   MN908947; SV 3; linear; genomic RNA; STD; VRL; 12 BP.\nAC   MN908947;\n"
        b"SQ   Sequence 12 BP;\n     acgtacgtac gt                    12\n//\n")


@pytest.fixture
def source(tmp_path):
    path = tmp_path / "x.gb"
    path.write_bytes(RECORD)
    return path


def missing_cases(tmp_path):
    (tmp_path / "folder").mkdir()
    (tmp_path / "plain").write_bytes(RECORD)
    return [(tmp_path / "x.gb", FileNotFoundError, errno.ENOENT),
            (tmp_path / "folder", IsADirectoryError, errno.EISDIR),
            (tmp_path / "plain" / "x.gb", NotADirectoryError, errno.ENOTDIR)]


def test_a_source_that_cannot_be_opened_raises_at_the_call_as_open_does(tmp_path):
    for path, kind, number in missing_cases(tmp_path):
        with pytest.raises(kind) as caught:
            ravelind.records(path)
        error = caught.value
        assert isinstance(error, ravelind.FileError) and isinstance(error, ravelind.Error)
        assert (error.errno, error.filename) == (number, str(path))
        with pytest.raises(kind) as opened:
            open(path, "rb")
        assert str(error) == str(opened.value)


def test_the_message_is_pythons(tmp_path):
    os.chdir(tmp_path)
    with pytest.raises(FileNotFoundError) as caught:
        ravelind.records("x.gb")
    assert str(caught.value) == "[Errno 2] No such file or directory: 'x.gb'"
    # The batch's failures are raised the same way.
    with pytest.raises(FileNotFoundError) as caught:
        ravelind.write_fasta(["x.gb"], "out.fasta")
    assert str(caught.value) == "[Errno 2] No such file or directory: 'x.gb'"
    assert caught.value.code == 2


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads a file without permission")
def test_a_source_without_permission_is_a_permission_error(source):
    source.chmod(0)
    with pytest.raises(PermissionError) as caught:
        ravelind.records(source)
    assert isinstance(caught.value, ravelind.FileError)


def test_a_file_error_pickles_as_itself(tmp_path):
    import pickle
    with pytest.raises(FileNotFoundError) as caught:
        ravelind.records(tmp_path / "x.gb")
    again = pickle.loads(pickle.dumps(caught.value))
    assert type(again) is type(caught.value)
    assert (again.errno, again.filename, again.code) == (errno.ENOENT, str(tmp_path / "x.gb"), 2)


@pytest.mark.parametrize("call", [
    lambda path: ravelind.records(path),
    lambda path: ravelind.write_fasta([path], path + ".fasta"),
    lambda path: ravelind.write_fasta(path, "out.fasta"),
    lambda path: ravelind.extract(path, "out.ptn"),
    lambda path: ravelind.extract("in.gb", path),
], ids=["records", "write_fasta source", "write_fasta one source", "extract source",
        "extract target"])
def test_a_path_with_nul_is_a_value_error(source, call):
    os.chdir(source.parent)
    with pytest.raises(ValueError, match="null"):
        call(str(source) + "\0tail")


def test_a_path_with_surrogate_escapes_is_the_bytes_it_stands_for(tmp_path):
    name = os.fsdecode(b"r\xff\xfe.gb")
    path = tmp_path / name
    with open(os.fsencode(path), "wb") as handle:
        handle.write(RECORD)
    assert [record.id for record in ravelind.records(path)] == ["X1.1"]
    assert [record.id for record in ravelind.records(os.fsencode(path))] == ["X1.1"]
    target = tmp_path / os.fsdecode(b"out\xff.fasta")
    ravelind.write_fasta(path, target)
    assert open(os.fsencode(target), "rb").read().startswith(b">X1.1 first\n")
    ravelind.extract(path, tmp_path / os.fsdecode(b"c\xff.ptn"))
    assert open(os.fsencode(tmp_path / os.fsdecode(b"c\xff.ptn")), "rb").read() == b"acgtacgtacgt"


@pytest.mark.parametrize("call", [
    lambda path: ravelind.records(path, "columns"),
    lambda path: ravelind.write_fasta([path], str(path) + ".fasta", "columns"),
    lambda path: ravelind.extract(path, str(path) + ".ptn", "columns"),
], ids=["records", "write_fasta", "extract"])
def test_an_unknown_method_is_a_value_error_and_the_packages(source, call):
    with pytest.raises(ValueError) as caught:
        call(source)
    assert isinstance(caught.value, ravelind.Error)
    assert "columns" in str(caught.value)


def test_integer_parameters_take_ints(source, tmp_path):
    options = {"indentation": 10, "block_length": 10, "block_separation": 1}
    assert [r.chain for r in ravelind.records(source, "column", **options)] == [b"ACGTACGTACGT"]
    ravelind.extract(source, tmp_path / "c.ptn", "column", **options)
    assert (tmp_path / "c.ptn").read_bytes() == b"acgtacgtacgt"
    with pytest.raises(TypeError):
        ravelind.records(source, "column", indentation=10.0)
    # A parameter that does not convert is named as Python passes it, not as the command line's
    # option.
    for name in ("indentation", "block_length", "block_separation"):
        with pytest.raises(ravelind.InvalidParameter) as caught:
            ravelind.extract(source, tmp_path / "c.ptn", "column", **{name: "x"})
        assert str(caught.value) == f"{name}: 'x' is not a valid integer value"


COLUMN_DEFAULTS = {"indentation": "10", "block_length": "10", "block_separation": "1"}


@pytest.mark.parametrize("name", ["records", "extract"])
def test_the_column_parameters_default_to_ncbis_layout(source, tmp_path, name):
    # The defaults the signature shows are the values a call without them takes: 10, 10 and 1,
    # as the window's fields start.
    function = getattr(ravelind, name)
    parameters = inspect.signature(function).parameters
    assert {key: parameters[key].default for key in COLUMN_DEFAULTS} == COLUMN_DEFAULTS
    if name == "records":
        chains = [r.chain for r in ravelind.records(source, "column")]
        assert chains == [r.chain for r in ravelind.records(source, "column", **COLUMN_DEFAULTS)]
        assert chains != [r.chain for r in ravelind.records(source, "column", indentation="9")]
    else:
        ravelind.extract(source, tmp_path / "d.ptn", "column")
        ravelind.extract(source, tmp_path / "e.ptn", "column", **COLUMN_DEFAULTS)
        assert (tmp_path / "d.ptn").read_bytes() == (tmp_path / "e.ptn").read_bytes()


def undecodable(tmp_path):
    path = tmp_path / "latin.gb"
    path.write_bytes(RECORD + RECORD.replace(b"X1", b"X2").replace(b"first", b"caf\xe9"))
    return path


def test_an_undecodable_header_raises_when_its_record_is_yielded(tmp_path):
    iterator = ravelind.records(undecodable(tmp_path))
    assert next(iterator).definition == "first"
    with pytest.raises(UnicodeDecodeError) as caught:
        next(iterator)
    assert "X2.1" in str(caught.value)
    assert caught.value.encoding == "utf-8"


@pytest.mark.parametrize("options,definition", [
    ({"encoding": "latin-1"}, "caf\xe9"),
    ({"errors": "replace"}, "caf\ufffd"),
    ({"errors": "surrogateescape"}, "caf\udce9"),
    ({"encoding": "cp1252", "errors": "strict"}, "caf\xe9"),
])
def test_headers_are_decoded_as_open_decodes(tmp_path, options, definition):
    records = list(ravelind.records(undecodable(tmp_path), **options))
    assert [r.definition for r in records] == ["first", definition]


def test_an_unknown_encoding_is_refused_at_the_call(source):
    with pytest.raises(LookupError):
        ravelind.records(source, encoding="no-such-encoding")


def test_write_fasta_takes_any_iterable_of_ids(tmp_path):
    path = tmp_path / "two.gb"
    path.write_bytes(RECORD + RECORD.replace(b"X1", b"X2"))
    for ids in [{"X2.1"}, (id for id in ["X2.1"]), frozenset(["X2"]), iter(["X2.1"])]:
        ravelind.write_fasta([path], tmp_path / "out.fasta", ids=ids)
        assert (tmp_path / "out.fasta").read_bytes() == b">X2.1 first\nACGTACGTACGT\n"
    with pytest.raises(TypeError):
        ravelind.write_fasta([path], tmp_path / "out.fasta", ids="X2.1")
    with pytest.raises(TypeError, match="ids must be str, not int"):
        ravelind.write_fasta([path], tmp_path / "out.fasta", ids=["X2.1", 1])


@pytest.mark.parametrize("single", [str, pathlib.Path, os.fsencode],
                         ids=["str", "PathLike", "bytes"])
def test_write_fasta_takes_a_single_path_as_one_source(source, tmp_path, single):
    ravelind.write_fasta(single(source), single(tmp_path / "out.fasta"))
    assert (tmp_path / "out.fasta").read_bytes() == b">X1.1 first\nACGTACGTACGT\n"


@pytest.mark.parametrize("opened", [lambda path: open(path, "rb"),
                                    lambda path: io.BytesIO(path.read_bytes())],
                         ids=["open", "BytesIO"])
def test_write_fasta_refuses_a_file_object_for_its_sources(source, tmp_path, opened):
    # Iterated, the object would give its lines, each taken for the path of a source.
    with opened(source) as handle:
        with pytest.raises(TypeError, match="give the path"):
            ravelind.write_fasta(handle, tmp_path / "out.fasta")
    assert not (tmp_path / "out.fasta").exists()


def test_one_default_each(tmp_path):
    path = tmp_path / "r.embl"
    path.write_bytes(EMBL)
    # Every function reads every layout unless told otherwise, and gives upper case unless
    # told to keep the case.
    assert [r.chain for r in ravelind.records(path)] == [b"ACGTACGTACGT"]
    ravelind.write_fasta([path], tmp_path / "out.fasta")
    assert (tmp_path / "out.fasta").read_bytes().endswith(b"\nACGTACGTACGT\n")
    ravelind.extract(path, tmp_path / "c.ptn")
    assert (tmp_path / "c.ptn").read_bytes() == b"acgtacgtacgt"


UNIPROT = (b"ID   HBA_HUMAN               Reviewed;         10 AA.\nAC   P69905; P01922;\n"
           b"DT   21-JUL-1986, sequence version 2.\nDE   RecName: Full=Hemoglobin alpha;\n"
           b"OS   Homo sapiens (Human).\nOX   NCBI_TaxID=9606;\n"
           b"SQ   SEQUENCE   10 AA;  1000 MW;  0 CRC64;\n     MVLSPADKTN\n//\n")


@pytest.mark.parametrize("options", [{}, {"width": 5}, {"keep_case": True}, {"width": 0}])
def test_write_fasta_writes_records_as_it_writes_their_sources(tmp_path, options):
    path = tmp_path / "mixed"
    path.write_bytes(RECORD + EMBL + UNIPROT)
    ravelind.write_fasta(path, tmp_path / "sources.fasta", **options)
    records = ravelind.records(path, keep_case=True)
    ravelind.write_fasta(records, tmp_path / "records.fasta", **options)
    written = (tmp_path / "records.fasta").read_bytes()
    assert written == (tmp_path / "sources.fasta").read_bytes()
    assert b">sp|P69905|HBA_HUMAN Hemoglobin alpha" in written


def test_write_fasta_writes_records_chosen_in_python(tmp_path):
    import gzip
    path = tmp_path / "mixed"
    path.write_bytes(RECORD + EMBL + UNIPROT)
    chosen = (record for record in ravelind.records(path) if record.layout != "genbank")
    ravelind.write_fasta(chosen, tmp_path / "chosen.fasta.gz")
    ravelind.write_fasta(path, tmp_path / "all.fasta", ids=["MN908947.3", "P69905"])
    assert gzip.decompress((tmp_path / "chosen.fasta.gz").read_bytes()) == (
        tmp_path / "all.fasta").read_bytes()
    made = ravelind.Record(id="M1", definition="made", chain=b"acgt")
    ravelind.write_fasta([made], tmp_path / "made.fasta")
    assert (tmp_path / "made.fasta").read_bytes() == b">M1 made\nACGT\n"


def test_write_fasta_of_records_refuses_what_fasta_cannot_carry(tmp_path):
    records = [ravelind.Record(id="A1", chain=b"ac>gt"), ravelind.Record(id="B1", chain=b"tt"),
               ravelind.Record(id="C1", chain=b"ac\x00gt")]
    with pytest.raises(ravelind.Error) as caught:
        ravelind.write_fasta(records, tmp_path / "out.fasta")
    assert str(caught.value) == ("records A1, C1: a chain holds '>', ';' or a NUL byte, "
                                 "which FASTA cannot carry; not written")
    assert (tmp_path / "out.fasta").read_bytes() == b">B1\nTT\n"
    with pytest.raises(TypeError):
        ravelind.write_fasta([records[1], "not a record"], tmp_path / "other.fasta")
    assert not (tmp_path / "other.fasta").exists()


def test_features_raises_as_records_does(tmp_path):
    with pytest.raises(FileNotFoundError) as caught:
        ravelind.features(tmp_path / "x.gb")
    assert isinstance(caught.value, ravelind.FileError)
    assert str(caught.value) == f"[Errno 2] No such file or directory: '{tmp_path / 'x.gb'}'"
    with pytest.raises(ValueError, match="null"):
        ravelind.features(str(tmp_path / "x.gb") + "\0")


def test_write_fasta_with_jobs_writes_what_one_source_after_another_writes(tmp_path):
    long = b"".join(RECORD.replace(b"X1", b"L%d" % number) for number in range(20000))
    paths = []
    for name, text in [("long.gb", long), ("two.gb", RECORD + RECORD.replace(b"X1", b"X2")),
                       ("bad.gb", RECORD.replace(b"ACGT", b"AC>T", 1)), ("one.gb", RECORD)]:
        (tmp_path / name).write_bytes(text)
        paths.append(tmp_path / name)
    paths.insert(2, tmp_path / "missing.gb")
    written = {}
    for jobs in (1, 4, 0):
        target = tmp_path / f"out{jobs}.fasta.gz"
        with pytest.raises(ravelind.Error) as raised:
            ravelind.write_fasta(paths, target, jobs=jobs)
        written[jobs] = (target.read_bytes(), type(raised.value), str(raised.value))
    assert written[4] == written[1] and written[0] == written[1]
    with pytest.raises(ValueError):
        ravelind.write_fasta(paths, tmp_path / "out.fasta", jobs=-1)

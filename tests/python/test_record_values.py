"""Records as values that travel: pickled, copied, compared, sent to other processes; the
iterator as a context manager."""
import copy
import multiprocessing
import pickle
import warnings

import pytest

import ravelind

GENBANK = (b"LOCUS       NM_1                  12 bp    DNA\nACCESSION   NM_000001\n"
           b"VERSION     NM_000001.3\nDEFINITION  one.\nORIGIN\n        1 acgtacgtac gt\n//\n")
UNIPROT = (b"ID   HBA_HUMAN               Reviewed;         10 AA.\nAC   P69905; P01922;\n"
           b"DT   21-JUL-1986, sequence version 2.\nDE   RecName: Full=Hemoglobin alpha;\n"
           b"OS   Homo sapiens (Human).\nOX   NCBI_TaxID=9606;\n"
           b"SQ   SEQUENCE   10 AA;  1000 MW;  0 CRC64;\n     MVLSPADKTN\n//\n")


@pytest.fixture
def path(tmp_path):
    written = tmp_path / "two"
    written.write_bytes(GENBANK + UNIPROT)
    return written


def test_the_entry_name_beside_the_identifiers(path):
    genbank, uniprot = ravelind.records(path)
    assert (genbank.id, genbank.accession, genbank.version, genbank.name) == (
        "NM_000001.3", "NM_000001", "3", "NM_1")
    assert (uniprot.id, uniprot.accession, uniprot.version, uniprot.name, uniprot.database) == (
        "P69905", "P69905", "2", "HBA_HUMAN", "sp")


def test_records_pickle_copy_and_compare_by_value(path):
    records = list(ravelind.records(path))
    again = list(ravelind.records(path))
    assert records == again and records[0] is not again[0]
    assert records[0] != records[1]
    assert len({*records, *again}) == 2
    for record in records:
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            assert pickle.loads(pickle.dumps(record, protocol)) == record
        assert copy.copy(record) == record and copy.deepcopy(record) == record
    assert [len(record) for record in records] == [12, 10]


def test_the_constructor_makes_what_records_gives(path):
    made = ravelind.Record(id="NM_000001.3", accession="NM_000001", version="3", name="NM_1",
                           definition="one", layout="genbank", chain=b"ACGTACGTACGT")
    assert made == next(ravelind.records(path))
    empty = ravelind.Record()
    assert (empty.id, empty.layout, empty.chain, len(empty)) == ("", "genbank", b"", 0)
    with pytest.raises(ValueError):
        ravelind.Record(layout="fasta")
    with pytest.raises(TypeError):
        ravelind.Record(chain="ACGT")
    with pytest.raises(AttributeError):
        made.id = "other"


def test_the_iterator_is_a_context_manager_that_closes(path):
    with ravelind.records(path) as iterator:
        assert next(iterator).id == "NM_000001.3"
    with pytest.raises(StopIteration):
        next(iterator)
    iterator = ravelind.records(path)
    iterator.close()
    assert list(iterator) == []
    iterator.close()


def test_a_closed_iterator_over_a_file_object_leaves_the_file_open(path):
    with open(path, "rb") as handle:
        with ravelind.records(handle) as iterator:
            next(iterator)
        assert not handle.closed


def chain_length(record):
    return record.id, len(record.chain)


@pytest.mark.parametrize("method", multiprocessing.get_all_start_methods())
def test_a_pool_maps_over_records(path, method):
    context = multiprocessing.get_context(method)
    with context.Pool(2) as pool:
        assert pool.map(chain_length, ravelind.records(path)) == [("NM_000001.3", 12),
                                                                  ("P69905", 10)]
        back = pool.map(copy.copy, ravelind.records(path))
    assert back == list(ravelind.records(path))


def test_a_record_whose_empty_section_is_cut_short_is_told_and_passed_over(tmp_path):
    path = tmp_path / "cut.gb"
    path.write_bytes(b"LOCUS       A1\nORIGIN\n" + GENBANK)
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        assert [record.id for record in ravelind.records(path)] == ["NM_000001.3"]
    assert [str(warning.message) for warning in told] == [
        "record A1 skipped: the next record begins inside its sequence section"]


NO_SECTION = b"LOCUS       N%d\nVERSION     N%d.1\n//\n"
PASSED_OVER = b"ORIGIN      57 bp upstream of PvuII site.\n"


@pytest.mark.parametrize("source,method,told", [
    (GENBANK + NO_SECTION % (1, 1), "auto", "1 record without a sequence section skipped"),
    (GENBANK + NO_SECTION % (1, 1) + NO_SECTION % (2, 2), "auto",
     "2 records without a sequence section skipped"),
    (GENBANK.replace(b"ORIGIN", PASSED_OVER + b"ORIGIN      "), "column",
     "1 ORIGIN line passed over (no start marker for this method; method='auto' reads it)"),
    (GENBANK.replace(b"ORIGIN", PASSED_OVER * 2 + b"ORIGIN      "), "column",
     "2 ORIGIN lines passed over (no start marker for this method; method='auto' reads them)"),
], ids=["one record", "two records", "one ORIGIN line", "two ORIGIN lines"])
def test_what_is_passed_over_is_told_once_in_the_command_lines_words(tmp_path, source, method,
                                                                    told):
    path = tmp_path / "told.gb"
    path.write_bytes(source)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert [record.id for record in ravelind.records(path, method)] == ["NM_000001.3"]
    assert [(warning.category, str(warning.message)) for warning in caught] == [
        (RuntimeWarning, told)]

"""A record reaches Python as soon as it is complete, though its source stays open."""
import os
import queue
import threading

import pytest

import ravelind

FIRST = b"LOCUS       R1\nVERSION     R1.1\nORIGIN\n        1 acgtacgtac gt\n//\n"
SECOND_BEGUN = b"LOCUS       R2\nVERSION     R2.1\nORIGIN\n        1 ttttt"
SECOND_REST = b"ggggg aa\n//\n"


def reader_of(source, **options):
    """Records of `source` as a reading thread yields them, in a queue; the thread is a daemon,
    so that a test that waits in vain fails instead of hanging."""
    records = queue.Queue()

    def read():
        try:
            for record in ravelind.records(source, keep_case=True, **options):
                records.put(record)
            records.put(None)
        except Exception as error:  # noqa: BLE001 - handed to the test
            records.put(error)

    threading.Thread(target=read, daemon=True).start()
    return records


def take(records):
    try:
        return records.get(timeout=30)
    except queue.Empty:
        pytest.fail("the record did not come while its source stayed open")


def pipe_source(kind, tmp_path):
    """A source that stays open while the test writes: a pipe's file object or a named pipe."""
    if kind == "file object":
        reading, writing = os.pipe()
        return os.fdopen(reading, "rb"), writing
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    # Opened for both, so that opening either end waits for nothing.
    writing = os.open(fifo, os.O_RDWR)
    return fifo, writing


@pytest.mark.parametrize("kind", ["file object", "named pipe"])
def test_each_record_comes_while_the_pipe_stays_open(kind, tmp_path):
    source, writing = pipe_source(kind, tmp_path)
    records = reader_of(source)
    for number in range(1, 51):
        os.write(writing, FIRST.replace(b"R1", b"R%d" % number))
        assert take(records).id == f"R{number}.1"
    os.close(writing)
    assert take(records) is None


def begun(number):
    return SECOND_BEGUN.replace(b"R2", b"R%d" % number)


@pytest.mark.parametrize("kind", ["file object", "named pipe"])
def test_a_record_comes_while_the_next_one_is_only_begun(kind, tmp_path):
    source, writing = pipe_source(kind, tmp_path)
    records = reader_of(source)
    # Each time the source falls silent, the next record's section has begun; the batches grow
    # meanwhile, so that later records wait in a batch that is not full.
    os.write(writing, FIRST + begun(2))
    assert take(records).chain == b"acgtacgtacgt"
    for number in range(2, 12):
        os.write(writing, SECOND_REST + begun(number + 1))
        record = take(records)
        assert (record.id, record.chain) == (f"R{number}.1", b"tttttgggggaa")
    os.write(writing, SECOND_REST)
    os.close(writing)
    assert take(records).id == "R12.1"
    assert take(records) is None


def test_records_after_a_silence_follow_in_order(tmp_path):
    source, writing = pipe_source("file object", tmp_path)
    records = reader_of(source)
    os.write(writing, FIRST + SECOND_BEGUN)
    assert take(records).id == "R1.1"
    many = b"".join(FIRST.replace(b"R1", b"S%d" % n) for n in range(2000))
    os.write(writing, SECOND_REST + many)
    os.close(writing)
    got = []
    while (record := take(records)) is not None:
        got.append(record.id)
    assert got == ["R2.1"] + [f"S{n}.1" for n in range(2000)]

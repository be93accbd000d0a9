"""features() streams as records() does: a record's features come as soon as the record has been
read, from a pipe that stays open or before a large source has been read; one iterator serves
threads; Ctrl-C reaches a next() that waits; a child of fork() is told to call features() again.
Threads, signals and fork each in a child interpreter (run_child), so that a crash or a hang is
the child's."""
import os
import queue
import textwrap
import threading

import pytest

import ravelind
from test_streaming import pipe_source, take
from test_threads_signals_fork import SLOW_END, interrupted, run_child

RECORD = (b"LOCUS       C1                        12 bp    DNA     linear   BCT 01-JAN-2026\n"
          b"VERSION     C1.1\n"
          b"FEATURES             Location/Qualifiers\n"
          b"     CDS             1..12\n"
          b"                     /translation=\"MEL\"\n"
          b"     CDS             complement(4..9)\n"
          b"ORIGIN      \n"
          b"        1 atggagctgt ga\n//\n")


def record(number):
    return RECORD.replace(b"C1", b"C%d" % number)


def feature_reader_of(source):
    """Features of `source` as a reading thread yields them, in a queue (see reader_of)."""
    features = queue.Queue()

    def read():
        try:
            for feature in ravelind.features(source):
                features.put(feature)
            features.put(None)
        except Exception as error:  # noqa: BLE001 - handed to the test
            features.put(error)

    threading.Thread(target=read, daemon=True).start()
    return features


@pytest.mark.parametrize("kind", ["file object", "named pipe"])
def test_a_records_features_come_while_the_pipe_stays_open(kind, tmp_path):
    source, writing = pipe_source(kind, tmp_path)
    features = feature_reader_of(source)
    # Each time the source falls silent, the next record's LOCUS line has begun.
    os.write(writing, record(1)[:40])
    for number in range(1, 21):
        os.write(writing, record(number)[40:] + record(number + 1)[:40])
        first, second = take(features), take(features)
        assert (first.record_id, first.sequence, first.translation) == (
            f"C{number}.1", b"atggagctgtga", b"MEL")
        assert (second.record_id, second.parts, second.sequence) == (
            f"C{number}.1", [(4, 9, -1)], b"cagctc")
    os.write(writing, record(21)[40:])
    os.close(writing)
    assert [take(features).record_id for _ in range(2)] == ["C21.1", "C21.1"]
    assert take(features) is None


class CountingReader:
    """A binary file object over `data` that counts the bytes it has given."""

    def __init__(self, data):
        self.data = data
        self.given = 0

    def read(self, size=-1):
        size = len(self.data) - self.given if size < 0 else size
        part = self.data[self.given:self.given + size]
        self.given += len(part)
        return part


def test_the_first_feature_of_a_large_source_comes_before_it_is_read_whole():
    data = b"".join(record(number) for number in range(40_000))
    source = CountingReader(data)
    with ravelind.features(source) as features:
        first = next(features)
        given = source.given
        rest = list(features)
    assert first.record_id == "C0.1"
    assert given < len(data) // 8, f"{given} of {len(data)} bytes read for the first feature"
    assert len(rest) == 2 * 40_000 - 1 and rest[-1].record_id == "C39999.1"
    assert source.given == len(data)


def test_a_closed_feature_iterator_ends(tmp_path):
    path = tmp_path / "two.gb"
    path.write_bytes(record(1) + record(2))
    features = ravelind.features(path)
    assert isinstance(features, ravelind.FeatureIterator)
    assert next(features).record_id == "C1.1"
    features.close()
    assert list(features) == []
    with ravelind.features(path) as features:
        assert [f.record_id for f in features] == ["C1.1", "C1.1", "C2.1", "C2.1"]


@pytest.fixture
def many_features(tmp_path):
    path = tmp_path / "many.gb"
    path.write_bytes(b"".join(record(number) for number in range(30_000)))
    return path


def test_threads_sharing_a_feature_iterator_get_every_feature_once(many_features):
    output = run_child("""
        import sys, threading, ravelind
        for round in range(5):
            iterator = ravelind.features(sys.argv[1])
            seen = [[], [], [], []]
            def take(into):
                for feature in iterator:
                    into.append((feature.record_id, feature.location))
            threads = [threading.Thread(target=take, args=(into,)) for into in seen]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            every = sorted(taken for into in seen for taken in into)
            assert every == sorted((f"C{n}.1", location) for n in range(30_000)
                                   for location in ("1..12", "complement(4..9)")), round
        print("once")
    """, many_features)
    assert output == "once\n"


@pytest.mark.parametrize("kind", ["file object", "named pipe"])
def test_ctrl_c_reaches_a_features_next_that_waits_on_a_silent_pipe(kind, tmp_path):
    if kind == "file object":
        assert interrupted("""
            reading, writing = os.pipe()
            next(ravelind.features(os.fdopen(reading, "rb")))
        """)
    else:
        fifo = tmp_path / "fifo"
        os.mkfifo(fifo)
        assert interrupted("""
            writing = os.open(sys.argv[1], os.O_RDWR)
            next(ravelind.features(sys.argv[1]))
        """, fifo)


def test_fork_leaves_the_childs_feature_iterator_an_error_and_the_parents_whole(many_features):
    output = run_child("""
        import os, sys, ravelind
        iterator = ravelind.features(sys.argv[1])
        first = next(iterator).record_id
        child = os.fork()
        if child == 0:
            try:
                next(iterator)
            except ravelind.Error as error:
                os._exit(0 if "features() again after fork()" in str(error) else 2)
            os._exit(1)
        rest = [feature.record_id for feature in iterator]
        _, status = os.waitpid(child, 0)
        print(os.waitstatus_to_exitcode(status), first, len(rest), rest[-1])
    """, many_features, timeout=60)
    assert output == "0 C0.1 59999 C29999.1\n"


@pytest.mark.parametrize("waiting", [
    """
    writing = os.open(sys.argv[1], os.O_RDWR)
    threading.Thread(target=lambda: next(ravelind.features(sys.argv[1])), daemon=True).start()
    """,
    """
    reading, writing = os.pipe()
    writer = os.fdopen(writing, "wb")
    iterator = ravelind.features(os.fdopen(reading, "rb"))
    """,
    """
    class Waiting:
        def read(self, size):
            while True:
                time.sleep(0.05)
    iterator = ravelind.features(Waiting())
    """,
], ids=["next in a daemon thread", "pipe file object", "object whose read waits"])
def test_the_interpreter_ends_whatever_features_waits_for(tmp_path, waiting):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    program = ("import os, sys, threading, time, ravelind\n" + textwrap.dedent(waiting) +
               "time.sleep(0.2)\n" + textwrap.dedent(SLOW_END) + "slow = SlowToGo()\n"
               "print('ended')\n")
    assert run_child(program, fifo, timeout=60) == "ended\n"

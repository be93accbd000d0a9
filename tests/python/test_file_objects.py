"""File objects as Python sees them: kept for the iterator's life, read from where Python stands,
through a descriptor of their own or through their own read()."""
import bz2
import gc
import gzip
import io
import lzma
import socket
import threading

import pytest

import ravelind

RECORDS = b"".join(
    b"LOCUS       R%d\nVERSION     R%d.1\nORIGIN\n        1 acgtacgtac gt\n//\n" % (n, n)
    for n in range(3))
IDS = ["R0.1", "R1.1", "R2.1"]
OTHER = b"LOCUS       OTHER\nORIGIN\n        1 tttt\n//\n"


def ids(source):
    return [record.id for record in ravelind.records(source)]


@pytest.fixture
def path(tmp_path):
    written = tmp_path / "three.gb"
    written.write_bytes(RECORDS)
    return written


@pytest.mark.parametrize("opened", [
    lambda path: open(path, "rb"),
    lambda path: gzip.GzipFile(fileobj=io.BytesIO(gzip.compress(path.read_bytes()))),
    lambda path: io.BytesIO(path.read_bytes()),
], ids=["open", "gzip", "bytesio"])
def test_a_file_object_dropped_by_the_caller_is_kept_for_the_iterator(path, tmp_path, opened):
    other = tmp_path / "other.gb"
    other.write_bytes(OTHER)
    for _ in range(20):
        iterator = ravelind.records(opened(path))
        gc.collect()
        # The descriptor the dropped object had would be this file's now; the memory of an
        # object read through its read() would be another's.
        with open(other, "rb") as reused:
            kept = [io.BytesIO(OTHER * 50) for _ in range(100)]
            assert [record.id for record in iterator] == IDS
            assert reused.read() == OTHER and kept[-1].read(len(OTHER)) == OTHER


@pytest.mark.parametrize("move", [
    lambda handle: handle.readline(),
    lambda handle: handle.peek(1),
    lambda handle: handle.read(3),
    lambda handle: handle.seek(RECORDS.index(b"LOCUS       R1")),
], ids=["readline", "peek", "read", "seek"])
def test_a_file_object_is_read_from_where_python_stands(path, move):
    with open(path, "rb") as handle:
        move(handle)
        expected = ids(io.BytesIO(RECORDS[handle.tell():]))
        assert ids(handle) == expected
        # The object stands where the reading ended.
        assert handle.tell() == len(RECORDS)
        assert handle.read() == b""


def test_an_unbuffered_file_object_is_read_from_its_position(path):
    with open(path, "rb", buffering=0) as handle:
        handle.seek(RECORDS.index(b"LOCUS       R2"))
        assert ids(handle) == ["R2.1"]
        assert handle.tell() == len(RECORDS)


@pytest.mark.parametrize("wrap", [
    lambda data: gzip.GzipFile(fileobj=io.BytesIO(gzip.compress(data))),
    lambda data: bz2.BZ2File(io.BytesIO(bz2.compress(data))),
    lambda data: lzma.LZMAFile(io.BytesIO(lzma.compress(data))),
    io.BytesIO,
    lambda data: io.BufferedReader(io.BytesIO(data), buffer_size=7),
], ids=["gzip", "bz2", "lzma", "bytesio", "buffered"])
def test_python_level_streams_are_read_through_their_read(wrap):
    assert ids(wrap(RECORDS)) == IDS


def test_an_object_is_asked_for_blocks_of_64_kib_or_more():
    # Each call takes the interpreter's lock: one a line or a few KiB would cost the reading more
    # than the records.
    class Counting(io.RawIOBase):
        def __init__(self, data):
            self.data = io.BytesIO(data)
            self.asked = []

        def readable(self):
            return True

        def readinto(self, buffer):
            self.asked.append(len(buffer))
            return self.data.readinto(buffer)

    many = b"".join(RECORDS.replace(b" R", b" S%d_" % n) for n in range(3000))
    source = Counting(many)
    assert sum(1 for _ in ravelind.records(source)) == 9000
    assert len(source.asked) > 3 and min(source.asked) >= 64 * 1024, source.asked


def test_gzip_open_of_a_file_gives_its_records_not_its_compressed_bytes(tmp_path):
    compressed = tmp_path / "three.gb.gz"
    compressed.write_bytes(gzip.compress(RECORDS))
    with gzip.open(compressed, "rb") as handle:
        handle.read(RECORDS.index(b"LOCUS       R1"))
        assert ids(handle) == IDS[1:]
    with bz2.open(tmp_path / "three.gb.bz2", "wb") as handle:
        handle.write(RECORDS)
    with bz2.open(tmp_path / "three.gb.bz2", "rb") as handle:
        assert ids(handle) == IDS


def test_a_socket_file_is_read_as_its_peer_sends(tmp_path):
    ours, theirs = socket.socketpair()
    with ours, theirs:
        sender = threading.Thread(target=lambda: (theirs.sendall(RECORDS), theirs.shutdown(
            socket.SHUT_WR)))
        sender.start()
        with ours.makefile("rb") as handle:
            assert ids(handle) == IDS
        sender.join()


def test_an_error_of_the_objects_read_is_raised_as_it_is():
    class Failing(io.RawIOBase):
        def __init__(self):
            self.given = False

        def readable(self):
            return True

        def readinto(self, buffer):
            if self.given:
                raise ConnectionResetError("the peer went away")
            self.given = True
            buffer[:len(RECORDS) // 2] = RECORDS[:len(RECORDS) // 2]
            return len(RECORDS) // 2

    with pytest.raises(ConnectionResetError, match="the peer went away"):
        list(ravelind.records(Failing()))


def test_a_text_file_object_is_a_type_error_that_says_binary(path):
    with open(path) as handle:
        with pytest.raises(TypeError, match="binary mode"):
            ravelind.records(handle)
    with pytest.raises(TypeError, match="binary mode"):
        ravelind.records(io.StringIO(RECORDS.decode()))


def test_a_read_that_gives_text_is_a_type_error():
    class TextReader:
        def read(self, size):
            return RECORDS.decode()

    with pytest.raises(TypeError, match="binary mode"):
        list(ravelind.records(TextReader()))


def test_neither_a_path_nor_a_file_is_a_type_error():
    with pytest.raises(TypeError):
        ravelind.records(42)


# extract() reads a file object as records() does: the first record from where Python stands.
PASSED = b"LOCUS       A\nORIGIN\n        1 aaaaaaaaaa\n//\n"
STANDING = b"LOCUS       C\nORIGIN\n        1 cccccccccc gg\n//\n" + OTHER


def _standing(handle):
    handle.readline()
    handle.seek(len(PASSED))
    return handle


@pytest.mark.parametrize("source", [
    lambda path: io.BytesIO(STANDING),
    lambda path: gzip.GzipFile(fileobj=io.BytesIO(gzip.compress(STANDING))),
    lambda path: io.BufferedReader(io.BytesIO(STANDING), buffer_size=7),
    lambda path: _standing(open(path, "rb")),
    lambda path: _standing(open(path, "rb", buffering=0)),
], ids=["bytesio", "gzip", "buffered", "file", "unbuffered"])
def test_extract_reads_a_file_object_from_where_it_stands(tmp_path, source):
    path = tmp_path / "two.gb"
    path.write_bytes(PASSED + STANDING)
    target = tmp_path / "chain.ptn"
    with source(path) as handle:
        ravelind.extract(handle, target)
        if getattr(handle, "name", None) == str(path):
            # Left where the reading ended, as records() leaves it.
            assert handle.tell() == len(PASSED + STANDING)
    assert target.read_bytes() == b"ccccccccccgg"


def test_extract_refuses_a_text_file_object_and_raises_what_the_object_raises(tmp_path):
    path = tmp_path / "two.gb"
    path.write_bytes(PASSED + STANDING)
    target = tmp_path / "chain.ptn"
    with open(path) as handle:
        with pytest.raises(TypeError, match=r"extract\(\) reads bytes.*binary mode"):
            ravelind.extract(handle, target)

    class Failing(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            raise ConnectionResetError("the peer went away")

    with pytest.raises(ConnectionResetError, match="the peer went away"):
        ravelind.extract(Failing(), target)
    assert not target.exists()

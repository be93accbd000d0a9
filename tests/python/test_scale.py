"""A million records in constant memory, and reading threads that run side by side."""
import os
import subprocess
import sys
import threading
import time

import ravelind

SHORT_RECORD = "LOCUS       R{0}\nVERSION     R{0}.1\nORIGIN\n        1 acgtacgtac gt\n//\n"


def test_a_million_short_records_in_constant_memory(tmp_path):
    path = tmp_path / "million.gb"
    with open(path, "w") as handle:
        for number in range(1_000_000):
            handle.write(SHORT_RECORD.format(number))
    # In a process of its own, so that the peak is the reading's alone.
    program = (
        "import resource, sys, ravelind\n"
        "before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
        "count = letters = 0\n"
        "for record in ravelind.records(sys.argv[1], 'filter'):\n"
        "    count += 1\n"
        "    letters += len(record.chain)\n"
        "after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
        "print(count, letters, after - before)\n")
    done = subprocess.run([sys.executable, "-c", program, str(path)], capture_output=True,
                          text=True, check=True)
    count, letters, grown_kib = map(int, done.stdout.split())
    assert (count, letters) == (1_000_000, 12_000_000)
    assert grown_kib < 32 * 1024, f"the reading grew by {grown_kib} KiB"


def test_a_thread_waiting_on_its_source_lets_others_read(tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    path = tmp_path / "one.gb"
    path.write_text(SHORT_RECORD.format(1))
    results = {}

    def read_fifo():
        results["fifo"] = [r.id for r in ravelind.records(fifo, "filter")]

    waiting = threading.Thread(target=read_fifo)
    waiting.start()
    # The other thread blocks inside the core, on a FIFO nobody writes yet; with the
    # interpreter's lock held there, this thread could not read its own file.
    assert [r.id for r in ravelind.records(path, "filter")] == ["R1.1"]
    with open(fifo, "w") as writer:
        writer.write(SHORT_RECORD.format(2))
    waiting.join(timeout=60)
    assert not waiting.is_alive()
    assert results["fifo"] == ["R2.1"]


def threads_of_this_process():
    return len(os.listdir("/proc/self/task"))


def test_an_iterator_dropped_midway_lets_its_thread_go(tmp_path):
    path = tmp_path / "many.gb"
    path.write_text("".join(SHORT_RECORD.format(n) for n in range(20_000)))
    before = threads_of_this_process()
    for _ in range(50):
        iterator = ravelind.records(path, "filter")
        next(iterator)
        del iterator
    # Each reading thread stops at its next batch once its iterator is gone; none stays behind.
    for _ in range(600):
        if threads_of_this_process() == before:
            break
        time.sleep(0.05)
    assert threads_of_this_process() == before


def genbank_record(name, letters):
    lines = [f"LOCUS       {name}\nVERSION     {name}.1\nORIGIN\n".encode()]
    for at in range(0, len(letters), 60):
        line = letters[at:at + 60]
        groups = b" ".join(line[part:part + 10] for part in range(0, len(line), 10))
        lines.append(b"%9d " % (at + 1) + groups + b"\n")
    lines.append(b"//\n")
    return b"".join(lines)


def test_chains_beside_one_too_long_to_be_held_twice_come_whole(tmp_path):
    # A batch's chains move from memory to a file of their own once they are long; the records
    # before the long one in its batch, the long one and those after it keep their letters.
    letters = bytes.maketrans(bytes(range(256)), b"acgt" * 64)
    chains = [os.urandom(size).translate(letters) for size in (1000, 70, 20 * 2**20 + 13, 500)]
    chains += [os.urandom(size).translate(letters) for size in range(1, 300, 7)]
    path = tmp_path / "long.gb"
    path.write_bytes(b"".join(genbank_record(f"R{number}", chain)
                              for number, chain in enumerate(chains)))
    read = [(record.id, record.chain) for record in ravelind.records(path, keep_case=True)]
    assert [name for name, _ in read] == [f"R{number}.1" for number in range(len(chains))]
    for (name, chain), expected in zip(read, chains):
        assert chain == expected, f"the chain of {name} differs"

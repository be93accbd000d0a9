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

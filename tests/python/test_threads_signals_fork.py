"""Threads sharing an iterator, Ctrl-C while the reading waits, and fork(): each in a child
interpreter, so that a crash or a hang is the child's and shows as its end."""
import os
import subprocess
import sys
import textwrap

import pytest

SHORT_RECORD = "LOCUS       R{0}\nVERSION     R{0}.1\nORIGIN\n        1 acgtacgtac gt\n//\n"


def run_child(program, *arguments, timeout=120):
    """Runs `program` in a child interpreter; its standard output, after it ended with 0."""
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(program), *map(str, arguments)],
                          capture_output=True, text=True, timeout=timeout)
    assert done.returncode == 0, f"status {done.returncode}: {done.stderr}"
    return done.stdout


@pytest.fixture
def many(tmp_path):
    path = tmp_path / "many.gb"
    path.write_text("".join(SHORT_RECORD.format(n) for n in range(100_000)))
    return path


def test_threads_sharing_an_iterator_get_every_record_once(many):
    output = run_child("""
        import sys, threading, ravelind
        for round in range(10):
            iterator = ravelind.records(sys.argv[1])
            seen = [[], [], [], []]
            def take(into):
                for record in iterator:
                    into.append(record.id)
            threads = [threading.Thread(target=take, args=(into,)) for into in seen]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            every = sorted(id for into in seen for id in into)
            assert every == sorted(f"R{n}.1" for n in range(100_000)), round
        print("once")
    """, many)
    assert output == "once\n"


def interrupted(call, *arguments):
    """Runs `call` in a child interpreter that sends itself SIGINT once the call is under way;
    whether the call ended by KeyboardInterrupt."""
    program = (
        "import os, signal, sys, threading, time, ravelind\n"
        "def interrupt_soon():\n"
        "    time.sleep(0.5)\n"
        "    os.kill(os.getpid(), signal.SIGINT)\n"
        "threading.Thread(target=interrupt_soon, daemon=True).start()\n"
        "try:\n" + textwrap.indent(textwrap.dedent(call), "    ") +
        "except KeyboardInterrupt:\n"
        "    print('interrupted')\n")
    return run_child(program, *arguments, timeout=120) == "interrupted\n"


def test_ctrl_c_reaches_a_next_that_waits_on_a_silent_pipe():
    # The pipe's writing end stays open and says nothing.
    assert interrupted("""
        reading, writing = os.pipe()
        next(ravelind.records(os.fdopen(reading, "rb")))
    """)


def test_ctrl_c_reaches_a_next_that_waits_on_a_silent_named_pipe(tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    assert interrupted("""
        writing = os.open(sys.argv[1], os.O_RDWR)
        next(ravelind.records(sys.argv[1]))
    """, fifo)


def test_ctrl_c_reaches_a_next_that_waits_for_a_chain_still_coming():
    # The record's chain keeps coming, so the reading never waits and never ends.
    assert interrupted("""
        reading, writing = os.pipe()
        def send():
            with os.fdopen(writing, "wb") as pipe:
                pipe.write(b"LOCUS       LONG\\nORIGIN\\n")
                line = b"        1 " + b" ".join([b"acgtacgtac"] * 6) + b"\\n"
                while True:
                    pipe.write(line * 1000)
        threading.Thread(target=send, daemon=True).start()
        next(ravelind.records(os.fdopen(reading, "rb")))
    """)


# A named pipe fed with one record's section for ever, from a thread of the child.
ENDLESS_FIFO = """
    fifo = sys.argv[1]
    def send():
        with open(fifo, "wb") as pipe:
            pipe.write(b"LOCUS       LONG\\nORIGIN      \\n")
            line = b"        1 " + b" ".join([b"acgtacgtac"] * 6) + b"\\n"
            while True:
                pipe.write(line * 1000)
    threading.Thread(target=send, daemon=True).start()
"""


@pytest.mark.parametrize("call", [
    "ravelind.write_fasta([fifo], sys.argv[2])",
    "ravelind.extract(fifo, sys.argv[2], 'column')",
], ids=["write_fasta", "extract"])
def test_ctrl_c_stops_a_run_into_a_file_and_removes_its_target(tmp_path, call):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    target = tmp_path / "target"
    assert interrupted(textwrap.dedent(ENDLESS_FIFO) + call + "\n", fifo, target)
    assert not target.exists()


@pytest.mark.parametrize("call", [
    "ravelind.write_fasta([sys.argv[1]], sys.argv[2])",
    "ravelind.extract(sys.argv[1], sys.argv[2])",
    # Side by side, each source waits on a thread of the batch's own.
    "os.mkfifo(sys.argv[1] + '2')\n"
    "writing2 = os.open(sys.argv[1] + '2', os.O_RDWR)\n"
    "ravelind.write_fasta([sys.argv[1], sys.argv[1] + '2'], sys.argv[2], jobs=2)",
], ids=["write_fasta", "extract", "write_fasta_side_by_side"])
def test_ctrl_c_stops_a_run_waiting_on_a_silent_named_pipe(tmp_path, call):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    target = tmp_path / "target"
    # The child holds the pipe open for writing and never writes.
    assert interrupted("writing = os.open(sys.argv[1], os.O_RDWR)\n" + call + "\n", fifo, target)
    assert not target.exists()


def test_fork_leaves_the_childs_iterator_an_error_and_the_parents_whole(many):
    output = run_child("""
        import os, sys, ravelind
        iterator = ravelind.records(sys.argv[1])
        first = next(iterator).id
        child = os.fork()
        if child == 0:
            try:
                next(iterator)
            except ravelind.Error as error:
                os._exit(0 if "fork" in str(error) else 2)
            os._exit(1)
        rest = [record.id for record in iterator]
        _, status = os.waitpid(child, 0)
        print(os.waitstatus_to_exitcode(status), first, len(rest), rest[-1])
    """, many, timeout=60)
    assert output == "0 R0.1 99999 R99999.1\n"


def test_a_signal_handler_of_the_programs_own_runs_while_next_waits():
    output = run_child("""
        import os, signal, sys, threading, time, ravelind
        class Alarm(Exception):
            pass
        def raise_alarm(number, frame):
            raise Alarm()
        signal.signal(signal.SIGALRM, raise_alarm)
        signal.setitimer(signal.ITIMER_REAL, 0.3)
        reading, writing = os.pipe()
        try:
            next(ravelind.records(os.fdopen(reading, "rb")))
        except Alarm:
            print("alarm")
    """, timeout=60)
    assert output == "alarm\n"



# The interpreter's end, made slow, so that a thread that waits in the package wakes while the
# interpreter ends: an object of the program's whose __del__ waits, deleted as the interpreter
# clears the main module, after the objects named before it.
SLOW_END = """
import time
class SlowToGo:
    def __del__(self):
        time.sleep(0.3)
"""


@pytest.mark.parametrize("waiting", [
    # A daemon thread of the program's waits for a silent named pipe inside the package.
    """
    writing = os.open(sys.argv[1], os.O_RDWR)
    threading.Thread(target=lambda: ravelind.write_fasta(sys.argv[1], sys.argv[2]),
                     daemon=True).start()
    """,
    """
    writing = os.open(sys.argv[1], os.O_RDWR)
    threading.Thread(target=lambda: next(ravelind.records(sys.argv[1])), daemon=True).start()
    """,
    # The reading thread waits for a socket or a pipe whose other end goes as the interpreter
    # ends, the iterator closed or not.
    """
    peer, ours = socket.socketpair()
    iterator = ravelind.records(ours.makefile("rb"))
    """,
    """
    peer, ours = socket.socketpair()
    ravelind.records(ours.makefile("rb")).close()
    """,
    """
    reading, writing = os.pipe()
    writer = os.fdopen(writing, "wb")
    iterator = ravelind.records(os.fdopen(reading, "rb"))
    """,
    # The reading thread is inside a call of the object's that waits longer than the end waits
    # for it: a socket's read with its timeout, an object's own read().
    """
    peer, ours = socket.socketpair()
    ours.settimeout(60)
    iterator = ravelind.records(ours.makefile("rb"))
    """,
    """
    class Waiting:
        def read(self, size):
            while True:
                time.sleep(0.05)
    iterator = ravelind.records(Waiting())
    """,
], ids=["write_fasta in a daemon thread", "next in a daemon thread", "socket file",
        "socket file closed", "pipe file object", "socket file with a timeout",
        "object whose read waits"])
def test_the_interpreter_ends_whatever_the_package_waits_for(tmp_path, waiting):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    program = ("import os, socket, sys, threading, time, ravelind\n" + textwrap.dedent(waiting) +
               "time.sleep(0.2)\n" + textwrap.dedent(SLOW_END) + "slow = SlowToGo()\n"
               "print('ended')\n")
    assert run_child(program, fifo, tmp_path / "target", timeout=60) == "ended\n"


# Python's own file over a pipe or a socket that stays silent: extract() reads its descriptor,
# where a stop request ends the wait, not through Python, where it would wait on.
@pytest.mark.parametrize("source", [
    "reading, writing = os.pipe()\nsource = os.fdopen(reading, 'rb')\n",
    "import socket\nours, theirs = socket.socketpair()\nsource = ours.makefile('rb')\n",
], ids=["pipe", "socket"])
def test_ctrl_c_stops_extract_reading_a_silent_file_object(tmp_path, source):
    target = tmp_path / "target"
    assert interrupted(source + "ravelind.extract(source, sys.argv[1])\n", target)
    assert not target.exists()

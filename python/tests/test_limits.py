"""The module at its limits: Ctrl+C during long work, the caps ostrevy-fit
keeps, sizes refused before anything is copied, data files that are not
text still named in the message."""

import os
import re
import signal
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import ostrevy

# Each call runs far longer than any test should wait; Ctrl+C must end it.
LONG_CALLS = [
    "ostrevy.intervals(x, model='tsp', replicates=1000000)",
    "ostrevy.compare(x, bootstrap=100000)",
    "ostrevy.fit_many([y] * 600, model='tsp', bounds='estimate')",
]


@pytest.mark.parametrize("call", LONG_CALLS)
def test_ctrl_c_raises_keyboard_interrupt(call):
    program = textwrap.dedent(
        f"""
        import sys
        import numpy as np
        import ostrevy
        x = np.random.default_rng(1).triangular(0, 0.3, 1, size=500)
        y = np.random.default_rng(1).triangular(0, 0.3, 1, size=10000)
        print("started", flush=True)
        try:
            {call}
        except KeyboardInterrupt:
            print("interrupted", flush=True)
            sys.exit(0)
        print("finished", flush=True)
        """
    )
    child = subprocess.Popen(
        [sys.executable, "-c", program], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=os.environ
    )
    assert child.stdout.readline() == "started\n"
    # Once the call is under way (its C++ work has begun), Ctrl+C.
    try:
        child.wait(timeout=1.0)
    except subprocess.TimeoutExpired:
        pass
    child.send_signal(signal.SIGINT)
    try:
        out, err = child.communicate(timeout=120)  # a guard against a hang, not a measure of speed
    except subprocess.TimeoutExpired:
        child.kill()
        pytest.fail("Ctrl+C did not stop " + call)
    assert out == "interrupted\n", err
    assert child.returncode == 0


class Endless:
    """A sequence that says it is longer than any sample: refused by its length."""

    def __len__(self):
        return 10**12

    def __getitem__(self, i):
        return 0.5


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda x: ostrevy.compare(x, bootstrap=100001), r"from 0 \(none\) to 100000"),
        (lambda x: ostrevy.compare(x, bootstrap=-1), r"from 0 \(none\) to 100000"),
        (lambda x: ostrevy.intervals(x, replicates=1000001), "from 1 to 1000000"),
        (lambda x: ostrevy.intervals(x, replicates=0), "from 1 to 1000000"),
        (lambda x: ostrevy.fit(Endless()), r"more than 50000000 values \(1000000000000\)"),
        (lambda x: ostrevy.fit(np.broadcast_to(0.0, 10**9)), r"more than 50000000 values \(1000000000\)"),
        (lambda x: ostrevy.fit_many([np.broadcast_to(0.0, 10**8)] * 100),
         r"sample 0: a sample holds more than 50000000 values"),
    ],
)
def test_limits_are_refused_before_work(call, message):
    with pytest.raises(ValueError, match=message):
        call([0.2, 0.5, 0.9])


NOT_TEXT = "The data file is not text (line 1)"


@pytest.mark.parametrize(
    "content, expected",
    [
        ("1\n2\n3\n".encode("utf-16"), NOT_TEXT),  # with a byte-order mark
        ("1\n2\n3\n".encode("utf-16-le"), NOT_TEXT),  # without one
        ("1\n2\n3\n".encode("utf-16-be"), NOT_TEXT),
        (bytes(range(256)), NOT_TEXT),  # binary
        ("caf\xe9 1\n".encode("latin-1"), r'Invalid numeric input (line 1: "caf\xE9")'),
        # Control characters that a terminal obeys come escaped.
        (b"\xc2\x9b31m\x7f\n", r'Invalid numeric input (line 1: "\xC2\x9B31m\x7F")'),
    ],
)
def test_data_files_that_are_not_text_are_named(tmp_path, content, expected):
    path = tmp_path / "odd.txt"
    path.write_bytes(content)
    with pytest.raises(ostrevy.DataFileError) as caught:
        ostrevy.fit_file(str(path))
    message = str(caught.value)
    assert message == expected
    assert message.isprintable(), message


def test_files_that_cannot_be_read_say_why(tmp_path):
    loop = tmp_path / "loop.txt"
    os.symlink(loop, loop)
    for path, expected in [
        (tmp_path, f"Is a directory: {tmp_path}"),
        (loop, f"Too many levels of symbolic links: {loop}"),
        (tmp_path / "missing.txt", "File not found"),
    ]:
        with pytest.raises(ostrevy.DataFileError) as caught:
            ostrevy.fit_file(str(path))
        assert str(caught.value) == expected

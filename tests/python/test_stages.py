"""The stage summary of the build and test scripts (tools/stages.sh): a stage
reads failed whenever the script did not get through it, however it ended."""

import os
import signal
import subprocess
import time
from pathlib import Path

import pytest

STAGES = Path(__file__).resolve().parents[2] / "tools" / "stages.sh"

# Each script sources stages.sh; `child` runs as a second script that adds its
# stages to the first one's record, as tools/armhf.sh does under tools/test.sh.
SCRIPTS = {
    "all stages pass": (
        'stage one; true; stage two; true; stages_end', None, 0,
        [("one", "passed"), ("two", "passed")]),
    "a stage fails": (
        'stage one; true; stage two; false; stages_end', None, 1,
        [("one", "passed"), ("two", "FAILED (exit status 1)")]),
    "failure before the first stage": (
        'false; stage one; stages_end', None, 1,
        [("parent.sh", "FAILED (exit status 1) outside its stages")]),
    "child fails before its first stage": (
        'stage one; true; stage_done; bash "$CHILD"; stages_end', 'false; stage two; stages_end', 1,
        [("one", "passed"), ("child.sh", "FAILED (exit status 1) outside its stages")]),
    "child fails in a stage": (
        'stage one; stage_done; bash "$CHILD"; stages_end', 'stage two; false; stages_end', 1,
        [("one", "passed"), ("two", "FAILED (exit status 1)")]),
    "child passes": (
        'stage one; stage_done; bash "$CHILD"; stages_end', 'stage two; true; stages_end', 0,
        [("one", "passed"), ("two", "passed")]),
}


def write_script(directory, name, body):
    path = directory / name
    path.write_text(f'set -euo pipefail\nsource "{STAGES}"\n{body}\n')
    return path


def summary(stdout):
    """(stage, result) for each line of the summary, the total left out: the
    name fills 22 columns after two spaces, the result starts at column 46."""
    lines = stdout.split("==== parent.sh: summary\n", 1)[1].splitlines()[1:]
    rows = [(line[2:24].strip(), line[46:]) for line in lines]
    assert rows[-1][0] == "total"
    return rows[:-1]


def run(tmp_path, body, child, **kwargs):
    parent = write_script(tmp_path, "parent.sh", body)
    env = {k: v for k, v in os.environ.items() if k != "ULVO23_STAGE_RECORD"}
    env["TMPDIR"] = str(tmp_path)  # where the record is made
    if child is not None:
        env["CHILD"] = str(write_script(tmp_path, "child.sh", child))
    return subprocess.Popen(["bash", str(parent)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            env=env, **kwargs)


@pytest.mark.parametrize("body, child, status, rows", SCRIPTS.values(), ids=SCRIPTS.keys())
def test_summary_gives_each_stage_its_result(tmp_path, body, child, status, rows):
    process = run(tmp_path, body, child)
    stdout, _ = process.communicate(timeout=60)
    assert process.returncode == status
    assert summary(stdout) == rows


def running(pid):
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(") ", 1)[1][0]
    except FileNotFoundError:
        return False
    return state != "Z"


# SIGTERM to the first script alone, as `kill` or a CI runner's timeout sends
# it: the stage it runs (here the child script's) stops, down to the command
# the stage was waiting for, and reads failed; no record is left behind.
SIGNALLED = {
    "own stage": ('stage one; true; stage two; bash -c "$COMMAND"; stages_end', None),
    "child script's stage": ('stage one; true; stage_done; bash "$CHILD"; stages_end',
                             'stage two; bash -c "$COMMAND"; stages_end'),
}


@pytest.mark.parametrize("body, child", SIGNALLED.values(), ids=SIGNALLED.keys())
def test_signal_stops_the_running_stage_and_it_reads_failed(tmp_path, body, child):
    ready = tmp_path / "ready"
    os.environ["COMMAND"] = f'echo $$ >"{ready}.pid"; mv "{ready}.pid" "{ready}"; exec sleep 60'
    try:
        process = run(tmp_path, body, child, start_new_session=True)
    finally:
        del os.environ["COMMAND"]
    try:
        deadline = time.monotonic() + 30
        while not ready.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        command = int(ready.read_text())
        process.send_signal(signal.SIGTERM)
        stdout, _ = process.communicate(timeout=30)
        assert not running(command)
    finally:
        try:
            os.killpg(process.pid, signal.SIGKILL)  # what is still there
        except ProcessLookupError:
            pass
    assert process.returncode == -signal.SIGTERM
    assert summary(stdout) == [("one", "passed"), ("two", "FAILED (stopped by a signal)")]
    assert not list(tmp_path.glob("ulvo23-stages.*"))

"""tools/install.sh stopped anywhere and run again: the project's .venv ends
complete, made anew only when the script began it and did not finish it; an
environment the script did not leave unfinished is never removed.

The script runs on a copy of tools/ with stubs for apt-get, dpkg, sudo and
python3: the stub python3 makes a .venv whose bin/python is a stub too, that
answers the script's questions and logs each pip command."""

import os
import signal
import subprocess
import time
from pathlib import Path

import pytest

from folder_snapshot import files

TOOLS = Path(__file__).resolve().parents[2] / "tools"
COPIED_TOOLS = ("install.sh", "python.sh", "folders.sh", "requirements-dev.txt")

# What the stubs do at a stop point ($STOP_AT): say so, then wait to be stopped.
STOP = 'if [ "${STOP_AT:-}" = "$1" ]; then touch "$READY"; exec sleep 60; fi'

STUBS = {
    "apt-get": "exit 0",
    "dpkg": "exit 0",
    "sudo": 'exec "$@"',
    # python3 -m venv DIR: bin/python first, pip last, as venv and ensurepip do.
    "python3": f"""
stop() {{ {STOP}; }}
[ "$1 $2" = "-m venv" ] || exit 3
mkdir -p "$3/bin"
cp "$STUBS/venv-python" "$3/bin/python"
echo "home = /stub" >"$3/pyvenv.cfg"
stop venv
touch "$3/pip"
""",
    "venv-python": f"""
stop() {{ {STOP}; }}
venv=$(cd "$(dirname "$0")/.." && pwd)
case "$1 ${{2:-}}" in
    "-c ") exit 0 ;;
    -c*) printf '%s\\n%s\\n1\\n' "$venv/bin/python" "$venv/bin" ;;
    "-m ensurepip") echo ensurepip >>"$venv/pip.log"; touch "$venv/pip" ;;
    "-m pip")
        [ -e "$venv/pip" ] || {{ echo "$0: No module named pip" >&2; exit 1; }}
        [ "$3" = --version ] && exit 0
        shift 2
        echo "$*" >>"$venv/pip.log"
        stop "pip ${{@: -1}}" ;;
    *) exit 3 ;;
esac
""",
}

INSTALLS = [
    "--disable-pip-version-check install{root} -r tools/requirements-dev.txt",
    "--disable-pip-version-check install{root} .",
]


def installs():
    root = " --root-user-action=ignore" if os.getuid() == 0 else ""
    return [line.format(root=root) for line in INSTALLS]


@pytest.fixture
def project(tmp_path):
    """A copy of the install script's tools, and the stubs on a PATH."""
    project = tmp_path / "project"
    (project / "tools").mkdir(parents=True)
    for name in COPIED_TOOLS:
        (project / "tools" / name).write_bytes((TOOLS / name).read_bytes())
    stubs = tmp_path / "stubs"
    stubs.mkdir()
    for name, body in STUBS.items():
        (stubs / name).write_text(f"#!/bin/bash\nset -eu\n{body}")
        (stubs / name).chmod(0o755)
    return project


def install(project, stop_at=None, stopper=None):
    """Runs install.sh; with `stop_at`, stops it with the signal `stopper` sent
    to the script and all it runs once a stub reaches that point."""
    stubs = project.parent / "stubs"
    ready = project.parent / "ready"
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHON", "VIRTUAL_ENV", "STOP_AT")}
    env.update(PATH=f"{stubs}:/usr/bin:/bin", STUBS=str(stubs), READY=str(ready))
    if stop_at is not None:
        env["STOP_AT"] = stop_at
    process = subprocess.Popen(["bash", str(project / "tools" / "install.sh")], env=env, text=True,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    if stop_at is not None:
        deadline = time.monotonic() + 30
        while not ready.exists() and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        assert ready.exists(), process.communicate()
        ready.unlink()
        os.killpg(process.pid, stopper)
    stdout, stderr = process.communicate(timeout=60)
    return process.returncode, stdout, stderr


def pip_log(venv):
    return (venv / "pip.log").read_text().splitlines()


@pytest.mark.parametrize("stop_at, stopper", [
    ("venv", signal.SIGTERM),
    ("venv", signal.SIGKILL),
    ("pip tools/requirements-dev.txt", signal.SIGHUP),
    ("pip .", signal.SIGKILL),
], ids=["making the venv, SIGTERM", "making the venv, SIGKILL", "requirements, SIGHUP", "the module, SIGKILL"])
def test_stopped_install_completes_when_run_again(project, stop_at, stopper):
    venv = project / ".venv"
    status, _, _ = install(project, stop_at, stopper)
    assert status == -stopper
    assert (venv / ".ulvo23-made").read_text() == "unfinished virtual environment\n"

    status, stdout, stderr = install(project)

    assert status == 0, stderr
    assert "left unfinished by an earlier run: making it anew" in stdout
    assert (venv / "pip").exists() and not (venv / ".ulvo23-made").exists()
    # Made anew: only this run's installs are in the log.
    assert pip_log(venv) == installs()


def test_finished_venv_is_kept_by_the_next_run(project):
    venv = project / ".venv"
    assert install(project)[0] == 0
    (venv / "installed-by-the-user").write_text("mine")

    status, _, stderr = install(project)

    assert status == 0, stderr
    assert (venv / "installed-by-the-user").read_text() == "mine"
    assert pip_log(venv) == installs() * 2


def user_venv(venv, *, pip=True, runs=True):
    (venv / "bin").mkdir(parents=True)
    python = venv / "bin" / "python"
    python.write_bytes((venv.parents[1] / "stubs" / "venv-python").read_bytes())
    python.chmod(0o755 if runs else 0o644)
    if pip:
        (venv / "pip").touch()
    (venv / "installed-by-the-user").write_text("mine")


@pytest.mark.parametrize("pip, log", [(True, []), (False, ["ensurepip"])], ids=["with pip", "without pip"])
def test_venv_not_made_by_the_script_is_kept_and_given_pip(project, pip, log):
    venv = project / ".venv"
    user_venv(venv, pip=pip)

    status, _, stderr = install(project)

    assert status == 0, stderr
    assert (venv / "installed-by-the-user").read_text() == "mine"
    assert pip_log(venv) == log + installs()


def test_venv_whose_python_does_not_run_is_refused_unchanged(project):
    venv = project / ".venv"
    user_venv(venv, runs=False)
    before = files(venv)

    status, _, stderr = install(project)

    assert status == 1
    assert stderr.count("\n") == 1 and f"{venv} is not a working virtual environment" in stderr
    assert files(venv) == before

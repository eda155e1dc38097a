"""Folders the scripts make where a user can name the place
(tools/folders.sh): a script removes or replaces only a folder that carries
its mark, and refuses any other folder that is not empty, before anything is
made or removed."""

import os
import subprocess
from pathlib import Path

import pytest

from folder_snapshot import files

PROJECT = Path(__file__).resolve().parents[2]
MARK = ".ulvo23-made"


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("ULVO23_")}
    env.update(extra)
    return env


# script, variable, what the named folder holds (None: nothing marked)
NAMED_FOLDERS = {
    "fresh root": ("tools/fresh-debian.sh", "ULVO23_FRESH_ROOT", None),
    "fresh root marked as an armhf root": ("tools/fresh-debian.sh", "ULVO23_FRESH_ROOT", "armhf root"),
    "armhf root": ("tools/armhf.sh", "ULVO23_ARMHF_ROOT", None),
    "armhf root marked as a fresh root": ("tools/armhf.sh", "ULVO23_ARMHF_ROOT", "Debian root"),
    "armhf build directory": ("tools/armhf.sh", "ULVO23_BUILD_DIR", None),
}


@pytest.mark.parametrize("script, variable, mark", NAMED_FOLDERS.values(), ids=NAMED_FOLDERS.keys())
def test_folder_the_script_did_not_make_is_refused_unchanged(tmp_path, script, variable, mark):
    folder = tmp_path / "mine"
    (folder / "sub").mkdir(parents=True)
    (folder / "sub" / "data").write_text("keep me")
    if mark is not None:
        (folder / MARK).write_text(f"{mark}\n")
    before = files(folder)

    result = subprocess.run(["bash", str(PROJECT / script)], env=clean_env(**{variable: str(folder)}),
                            capture_output=True, text=True, timeout=60)

    assert result.returncode == 1
    assert result.stderr.count("\n") == 1, result.stderr
    assert f"refusing {variable}={folder}: the folder is not empty" in result.stderr
    assert files(folder) == before


def folders(tmp_path, commands):
    """Runs `commands` with tools/folders.sh sourced, in tmp_path."""
    return subprocess.run(["bash", "-c", f'set -eu; source "{PROJECT}/tools/folders.sh"; {commands}'],
                          cwd=tmp_path, capture_output=True, text=True, timeout=60)


# What is there before `claim_folder`: a file to write into dir, with its text
CLAIMS = {
    "missing": ({}, 0),
    "empty": ({"": None}, 0),
    "marked": ({".ulvo23-made": "kind\n", "left": "from before"}, 0),
    "marked as another kind": ({".ulvo23-made": "other\n", "left": "from before"}, 1),
    "not marked": ({"left": "from before"}, 1),
}


@pytest.mark.parametrize("contents, status", CLAIMS.values(), ids=CLAIMS.keys())
def test_claim_marks_a_new_empty_or_own_folder_and_refuses_others(tmp_path, contents, status):
    folder = tmp_path / "dir"
    for name, text in contents.items():
        folder.mkdir(exist_ok=True)
        if text is not None:
            (folder / name).write_text(text)
    before = files(folder) if folder.exists() else None

    result = folders(tmp_path, "claim_folder dir VARIABLE kind")

    assert result.returncode == status, result.stderr
    if status == 0:
        assert (folder / MARK).read_text() == "kind\n"
        assert files(folder) == {**(before or {}), MARK: b"kind\n"}
    else:
        assert result.stderr.startswith("bash: refusing VARIABLE=dir: ")
        assert files(folder) == before


def test_clear_keeps_only_the_mark_and_remove_takes_the_folder(tmp_path):
    folder = tmp_path / "dir"
    (folder / "a" / "b").mkdir(parents=True)
    (folder / "a" / "b" / "c").write_text("c")
    (folder / ".hidden").write_text("h")
    (folder / MARK).write_text("kind\n")
    (tmp_path / "outside").write_text("o")
    (folder / "link").symlink_to(tmp_path / "outside")

    assert folders(tmp_path, "clear_folder dir kind").returncode == 0
    assert files(folder) == {MARK: b"kind\n"}
    assert (tmp_path / "outside").read_text() == "o"

    assert folders(tmp_path, "clear_folder dir other || echo refused").stdout == "refused\n"
    assert folders(tmp_path, "remove_folder dir kind").returncode == 0
    assert not folder.exists()

"""Locates the ulvo23_xtensor module under test.

With ULVO23_XTENSOR_BUILD_DIR set to a CMake build directory (tools/test.sh
does this), the module built there is imported; otherwise the installed one.
"""

import os
import shutil
import sys
from pathlib import Path

import pytest


def _built_module(build_dir: Path) -> Path:
    candidates = sorted(build_dir.glob("python/ulvo23_xtensor*.so")) or sorted(
        build_dir.rglob("ulvo23_xtensor*.so")
    )
    if not candidates:
        raise pytest.UsageError(f"ULVO23_XTENSOR_BUILD_DIR={build_dir}: no ulvo23_xtensor module built there")
    return candidates[0]


_build_dir = os.environ.get("ULVO23_XTENSOR_BUILD_DIR")
if _build_dir:
    sys.path.insert(0, str(_built_module(Path(_build_dir).resolve()).parent))

import ulvo23_xtensor  # noqa: E402


@pytest.fixture(scope="session")
def module_file() -> Path:
    """The extension module file being tested."""
    return Path(ulvo23_xtensor.__file__).resolve()


@pytest.fixture(scope="session")
def module_dir(tmp_path_factory, module_file) -> Path:
    """A directory holding only a copy of the module, for other interpreters'
    sys.path (the module's own directory may hold another NumPy)."""
    directory = tmp_path_factory.mktemp("module")
    shutil.copy2(module_file, directory / module_file.name)
    return directory

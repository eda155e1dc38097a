"""The catalogue as the tests read it: through the generator's own loader
(generator/ulvo_gen/catalogue.py), for the project's catalogue or an edited
copy of it."""

import shutil
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CATALOGUE = ROOT / "catalogue" / "messages.toml"
GENERATOR = ROOT / "generator"

if str(GENERATOR) not in sys.path:
    sys.path.insert(0, str(GENERATOR))

from ulvo_gen import catalogue as catalogue_module  # noqa: E402


def load_catalogue(path=CATALOGUE):
    """A fresh model of the catalogue at `path` (the project's by default)."""
    return catalogue_module.load(path)


def copy_catalogue(directory: Path) -> Path:
    """A copy of the project's catalogue in `directory`, for tests that edit
    it; returns the path of its messages.toml."""
    shutil.copy(CATALOGUE, directory / CATALOGUE.name)
    shutil.copytree(CATALOGUE.parent / "records", directory / "records")
    return directory / CATALOGUE.name

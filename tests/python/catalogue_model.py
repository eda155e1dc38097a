"""The generator's model of the message catalogue (generator/ulvo_gen/catalogue.py),
for tests that work through every record the catalogue lists."""

import importlib.util
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def load_catalogue():
    path = ROOT / "generator" / "ulvo_gen" / "catalogue.py"
    spec = importlib.util.spec_from_file_location("ulvo_gen_catalogue_for_tests", path)
    module = importlib.util.module_from_spec(spec)
    # dataclasses look their module up in sys.modules while the classes are made.
    sys.modules[spec.name] = module
    spec.loader.exec_module(module)
    return module.load(ROOT / "catalogue" / "messages.toml")

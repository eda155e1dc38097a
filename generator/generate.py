#!/usr/bin/env python3
"""Writes the records, wrapper classes and registration code from the catalogue.

    generate.py list <catalogue>            print the generated files as CMake lists
    generate.py write <catalogue> <outdir>  write them (unchanged files are left alone)
"""

from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from ulvo_gen import catalogue as catalogue_module  # noqa: E402
from ulvo_gen import emit_bindings, emit_data, emit_dispatch, emit_objects  # noqa: E402

EMITTERS = (emit_data, emit_objects, emit_bindings, emit_dispatch)


def generated_files(catalogue) -> dict[str, str]:
    files: dict[str, str] = {}
    for emitter in EMITTERS:
        files.update(emitter.emit(catalogue))
    return files


def cmake_lists(paths: list[str]) -> str:
    groups = {
        "ULVO23_GEN_DATA_HEADERS": lambda p: p.startswith("include/ulvo23/"),
        "ULVO23_GEN_DATA_SOURCES": lambda p: p.startswith("data/"),
        "ULVO23_GEN_OBJECT_HEADERS": lambda p: p.startswith("include/ulvo23_xtensor/"),
        "ULVO23_GEN_OBJECT_SOURCES": lambda p: p.startswith("objects/"),
        "ULVO23_GEN_BINDING_SOURCES": lambda p: p.startswith("bindings/"),
        "ULVO23_GEN_TEST_HEADERS": lambda p: p.startswith("tests/"),
    }
    lines = []
    for variable, belongs in groups.items():
        members = "\n".join(f"    {p}" for p in sorted(paths) if belongs(p))
        lines.append(f"set({variable}\n{members}\n)")
    return "\n".join(lines) + "\n"


def write(files: dict[str, str], outdir: Path) -> None:
    for relative, text in files.items():
        path = outdir / relative
        if path.exists() and path.read_text() == text:
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def main(argv: list[str]) -> int:
    if len(argv) < 2 or argv[0] not in ("list", "write") or (argv[0] == "write") != (len(argv) == 3):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        catalogue = catalogue_module.load(argv[1])
    except catalogue_module.CatalogueError as error:
        # One line naming the catalogue file, the record, the field and the key.
        print(error, file=sys.stderr)
        return 1
    files = generated_files(catalogue)
    if argv[0] == "list":
        sys.stdout.write(cmake_lists(list(files)))
    else:
        write(files, Path(argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""Writes the complete programs of README.md, its C and C++ code blocks that
define main, as readme_example.c and readme_example.cpp in a directory, so
that the build compiles them and CTest runs them.

Usage: readme_examples.py README.md OUTPUT_DIRECTORY
A file is rewritten only when its text changes.
"""

import pathlib
import re
import sys

BLOCK = re.compile(r"^```(c|cpp)\n(.*?)^```$", re.MULTILINE | re.DOTALL)
SUFFIX = {"c": ".c", "cpp": ".cpp"}


def main(readme, output):
    programs = {}
    for language, code in BLOCK.findall(pathlib.Path(readme).read_text(encoding="utf-8")):
        if re.search(r"^int main\(", code, re.MULTILINE):
            if language in programs:
                sys.exit(f"{readme}: more than one complete {language} program")
            programs[language] = code
    output = pathlib.Path(output)
    output.mkdir(parents=True, exist_ok=True)
    for language, suffix in SUFFIX.items():
        if language not in programs:
            sys.exit(f"{readme}: no complete {language} program")
        target = output / f"readme_example{suffix}"
        name = pathlib.Path(readme).name
        text = f"// From {name}.\n" if language == "cpp" else f"/* From {name}. */\n"
        text += programs[language]
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])

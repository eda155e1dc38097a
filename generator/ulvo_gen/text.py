"""Small helpers for writing generated source text."""

from __future__ import annotations

BANNER = "Generated from the message catalogue (catalogue/) by generator/generate.py. Do not edit."


def c_banner() -> str:
    return f"/* {BANNER} */\n"


def cpp_banner() -> str:
    return f"// {BANNER}\n"


# Parameter and argument lists longer than this go one per line.
SHORT_LIST = 72


def parameter_list(parameters: list[str], indent: str = "    ") -> str:
    """A C parameter or argument list: on one line when short, else one per line."""
    if not parameters:
        return "(void)"
    return cpp_parameter_list(parameters, indent)


def cpp_parameter_list(parameters: list[str], indent: str = "    ") -> str:
    one_line = "(" + ", ".join(parameters) + ")"
    if len(one_line) <= SHORT_LIST:
        return one_line
    return "(\n" + ",\n".join(indent + p for p in parameters) + ")"


def guard(path: str) -> str:
    """Include guard of a generated header, from its path below include/."""
    path = path.removeprefix("include/")
    return "".join(c if c.isalnum() else "_" for c in path).upper()

"""Small helpers for writing generated source text."""

from __future__ import annotations

BANNER = "Generated from catalogue/messages.toml by generator/generate.py. Do not edit."


def c_banner() -> str:
    return f"/* {BANNER} */\n"


def cpp_banner() -> str:
    return f"// {BANNER}\n"


def parameter_list(parameters: list[str], indent: str = "    ") -> str:
    """Parameters one per line, as a call or declaration spanning several lines."""
    if not parameters:
        return "(void)"
    return "(\n" + ",\n".join(indent + p for p in parameters) + ")"


def cpp_parameter_list(parameters: list[str], indent: str = "    ") -> str:
    if not parameters:
        return "()"
    return "(\n" + ",\n".join(indent + p for p in parameters) + ")"


def guard(path: str) -> str:
    """Include guard of a generated header, from its path below include/."""
    path = path.removeprefix("include/")
    return "".join(c if c.isalnum() else "_" for c in path).upper()

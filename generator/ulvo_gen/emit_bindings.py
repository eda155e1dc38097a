"""Writes the Python registration: one function per class, and the function
that registers the whole catalogue in module order."""

from __future__ import annotations

from .catalogue import Catalogue, Enumeration, Field, Record
from .emit_objects import value_type
from .text import cpp_banner

PRELUDE = "namespace py = pybind11;\n\nnamespace ulvo23_xtensor::bindings {\n\n"
POSTLUDE = "\n}  // namespace ulvo23_xtensor::bindings\n"


def emit(catalogue: Catalogue) -> dict[str, str]:
    files = {
        f"bindings/register_{record.name}.cpp": _class_file(catalogue, record) for record in catalogue.records
    }
    files["bindings/register_UlvoMessageType.cpp"] = (
        cpp_banner()
        + '#include "registration.hpp"\n\n#include <pybind11/native_enum.h>\n\n'
        + '#include "ulvo23/message_type.h"\n\n'
        + PRELUDE
        + "void register_message_type_enum(py::module_& m)\n{\n"
        + _enum(catalogue.message_type)
        + "}\n"
        + POSTLUDE
    )
    calls = []
    declarations = ["void register_message_type_enum(pybind11::module_& m);"]
    for item in catalogue.registration_order():
        kind, name = item.split(":")
        if kind == "enum":
            calls.append("    register_message_type_enum(m);")
        elif kind == "enums":
            calls.append(f"    register_{name}_enumerations(m);")
            declarations.append(f"void register_{name}_enumerations(pybind11::module_& m);")
        else:
            calls.append(f"    register_{name}(m);")
            declarations.append(f"void register_{name}(pybind11::module_& m);")
    files["bindings/registration.hpp"] = (
        cpp_banner()
        + "#ifndef ULVO23_XTENSOR_BINDINGS_REGISTRATION_HPP\n#define ULVO23_XTENSOR_BINDINGS_REGISTRATION_HPP\n\n"
        + "#include <pybind11/pybind11.h>\n\n"
        + '#include "argument_casters.hpp"\n#include "class_guards.hpp"\n#include "enum_caster.hpp"\n#include "wrapper_caster.hpp"\n\n'
        + "namespace ulvo23_xtensor::bindings {\n\n"
        + "// Registers every enumeration and class of the catalogue, in module order.\n"
        + "void register_catalogue(pybind11::module_& m);\n\n"
        + "\n".join(declarations)
        + "\n\n}  // namespace ulvo23_xtensor::bindings\n\n#endif  // ULVO23_XTENSOR_BINDINGS_REGISTRATION_HPP\n"
    )
    files["bindings/registration.cpp"] = (
        cpp_banner()
        + '#include "registration.hpp"\n\n'
        + PRELUDE
        + "// Building blocks in alphabetical order, then the messages in the order of\n"
        + "// their numbers; every class right after the enumerations of its fields.\n"
        + f"// {catalogue.message_type.python_name} stands just before {catalogue.message_type_before}.\n"
        + "void register_catalogue(py::module_& m)\n{\n"
        + "\n".join(calls)
        + "\n}\n"
        + POSTLUDE
    )
    return files


def _enum(enum: Enumeration) -> str:
    lines = [f'    py::native_enum<{enum.c_name}>(m, "{enum.python_name}", "enum.Enum")']
    for member in enum.members_by_value:
        lines.append(f'        .value("{member.python_name}", {member.name})')
    lines.append("        .finalize();")
    return "\n".join(lines) + "\n"


INTEGER_SCALARS = ("i8", "u8", "i16", "u16", "i32", "u32", "i64", "u64")


def _checked(f: Field) -> bool:
    """Whether the field is bound with an argument type of its own (integers,
    bools, strings and lists)."""
    return f.kind in ("string", "list") or (
        f.kind == "scalar" and (f.scalar in INTEGER_SCALARS or f.scalar == "bool")
    )


def _argument_type(f: Field, in_constructor: bool) -> str:
    """The type a constructor or setter parameter is bound as: integers, bools,
    strings and lists take the argument types of argument_casters.hpp and
    wrapper_caster.hpp; wrapper objects are read where they stand."""
    if f.kind == "string":
        return "TextOrNone" if f.python_cstring and in_constructor else "Text"
    if f.kind == "scalar" and f.scalar == "bool":
        return "Truth"
    if f.kind == "list":
        return f"const WrapperList<{f.record}>&"
    if _checked(f):
        return f"Integer<{f.cpp_scalar}>"
    if f.kind in ("record", "optional"):
        return f"const {f.record}&"
    return value_type(f)


def _init(record: Record) -> list[str]:
    parameters = record.parameters
    if not any(f.python_cstring or f.kind == "optional" for f in parameters):
        types = ", ".join(_argument_type(f, True) for f in parameters)
        return [f"    cls.def(py::init<{types}>());"]
    signature = ", ".join(f"{_argument_type(f, True)} {f.name}" for f in parameters)
    arguments = ", ".join(
        f"std::move({f.name})" if f.kind in ("fixed", "array", "matrix") else f.name for f in parameters
    )
    lines = [f"    cls.def(py::init([]({signature}) {{"]
    for f in parameters:
        if f.python_cstring:
            # None passes the conversion, and is refused here before the
            # object is built.
            lines += [
                f"        if ({f.name}.is_none) {{",
                f'            throw std::runtime_error("{record.name}: {f.name} must be a string, not None");',
                "        }",
            ]
        elif f.kind == "optional":
            # From Python an object that holds no record is refused whatever
            # the flag says.
            lines += [
                f"        // Read only while {f.flag} is set, but refused here",
                "        // whenever it holds no record.",
                f"        {f.name}.nullptr_check();",
            ]
    lines += [f"        return {record.name}({arguments});", "    }));"]
    return lines


def _setter(record: Record, f: Field) -> str:
    if _checked(f):
        return (
            f'    cls.def("set_{f.name}", []({record.name}& self, {_argument_type(f, False)} value) {{\n'
            f"        self.set_{f.name}(value);\n"
            "    });\n"
        )
    return f'    cls.def("set_{f.name}", &{record.name}::set_{f.name});\n'


def _class_file(catalogue: Catalogue, record: Record) -> str:
    name = record.name
    groups = []
    library = []
    if record.enumerations:
        library.append("#include <pybind11/native_enum.h>")
    if any(f.kind == "list" for f in record.fields):
        library.append("#include <pybind11/stl.h>")
    if any(f.python_cstring for f in record.fields):
        groups.append(["#include <stdexcept>", "#include <utility>"])
    if library:
        groups.append(library)
    project = [f'#include "ulvo23_xtensor/{name}.hpp"']
    project += [f'#include "ulvo23_xtensor/{f.record}.hpp"' for f in record.fields if f.kind == "list"]
    if record.extra_bindings:
        project.append('#include "time_bindings.hpp"')
    groups.append(project)
    includes = ['#include "registration.hpp"'] + ["\n".join(group) for group in groups]

    base = ", TypeHeader" if record.is_message else ""
    enumerations = ""
    if record.enumerations:
        enumerations = (
            f"void register_{name}_enumerations(py::module_& m)\n{{\n"
            + "\n".join(_enum(enum) for enum in record.enumerations)
            + "}\n\n"
        )
    body = f'    py::class_<{name}{base}, py::smart_holder> cls(m, "{name}");\n'
    body += "\n".join(_init(record)) + "\n"
    body += "    guard_instances(cls);\n"
    for f in record.parameters:
        body += f'    cls.def("get_{f.name}", &{name}::get_{f.name});\n'
        body += _setter(record, f)
    if record.extra_bindings:
        body += f"    {record.extra_bindings}(cls);\n"
    return (
        cpp_banner()
        + "\n\n".join(includes)
        + "\n\n"
        + PRELUDE
        + enumerations
        + f"void register_{name}(py::module_& m)\n{{\n"
        + body
        + "}\n"
        + POSTLUDE
    )

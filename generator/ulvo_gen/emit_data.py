"""Writes the data library: one C header and one C source per record."""

from __future__ import annotations

from .catalogue import Catalogue, Enumeration, Field, Record, dependency_order
from .text import c_banner, guard, parameter_list


def emit(catalogue: Catalogue) -> dict[str, str]:
    files = {"include/ulvo23/message_type.h": _message_type_header(catalogue)}
    for record in catalogue.records:
        files[f"include/ulvo23/{record.name}.h"] = _header(catalogue, record)
        files[f"data/{record.name}.c"] = _source(catalogue, record)
    includes = "".join(f'#include "ulvo23/{r.name}.h"\n' for r in dependency_order(catalogue))
    files["include/ulvo23/records.h"] = (
        c_banner()
        + "/* Every record of the message set. */\n"
        + "#ifndef ULVO23_RECORDS_H\n#define ULVO23_RECORDS_H\n\n"
        + '#include "ulvo23/message_type.h"\n'
        + includes
        + "\n#endif /* ULVO23_RECORDS_H */\n"
    )
    return files


def _enum_definition(enum: Enumeration) -> str:
    lines = [f"typedef enum {enum.c_name} ULVO23_ENUM_BASE {{"]
    members = enum.members_by_value
    for i, member in enumerate(members):
        comma = "," if i + 1 < len(members) else ""
        lines.append(f"    {member.name} = {member.value}{comma}")
    lines.append(f"}} {enum.c_name};")
    return "\n".join(lines) + "\n"


def _message_type_header(catalogue: Catalogue) -> str:
    path = "include/ulvo23/message_type.h"
    return (
        c_banner()
        + "/* The message-type number stored at the start of every message. */\n"
        + f"#ifndef {guard(path)}\n#define {guard(path)}\n\n"
        + '#include "ulvo23/utils.h"\n\n'
        + _enum_definition(catalogue.message_type)
        + f"\n#endif /* {guard(path)} */\n"
    )


# --- record layout --------------------------------------------------------


def member_declaration(record: Record, f: Field) -> str:
    if f.kind in ("scalar", "count"):
        return f"{f.c_scalar} {f.name};"
    if f.kind == "enum":
        return f"{f.enum.c_name} {f.name};"
    if f.kind in ("record", "optional"):
        return f"Ulvo23{f.record} {f.name};"
    if f.kind == "fixed":
        extents = "".join(f"[{extent}]" for extent in f.shape)
        return f"{f.c_scalar} {f.name}{extents};"
    if f.kind in ("array", "matrix"):
        return f"{f.c_scalar}* {f.name};"
    if f.kind == "list":
        return f"Ulvo23{f.record}* {f.name};"
    if f.kind == "string":
        return f"char* {f.name};"
    raise AssertionError(f.kind)


def member_comment(record: Record, f: Field) -> str:
    if f.kind == "count" and f.is_shared_count:
        return f"  /* count shared by {', '.join(f.counts)} */"
    if f.kind == "count":
        return f"  /* element count of {', '.join(f.counts)} */"
    if f.kind == "optional":
        return f"  /* valid while {f.flag} is set */"
    if f.kind == "array":
        return f"  /* {f.counted_by} elements, owned */"
    if f.kind == "matrix":
        return f"  /* {f.counted_by} by {f.counted_by} elements, row-major, owned */"
    if f.kind == "list":
        return f"  /* {f.counted_by} records, owned */"
    if f.kind == "string":
        return "  /* owned, NUL-terminated */"
    if f.kind == "fixed" and len(f.shape) == 2:
        return "  /* row-major */"
    return ""


def parameter(f: Field) -> str:
    if f.kind in ("scalar", "count"):
        return f"{f.c_scalar} {f.name}"
    if f.kind == "enum":
        return f"{f.enum.c_name} {f.name}"
    if f.kind in ("record", "optional", "list"):
        return f"const Ulvo23{f.record}* {f.name}"
    if f.kind in ("fixed", "array", "matrix"):
        return f"const {f.c_scalar}* {f.name}"
    if f.kind == "string":
        return f"const char* {f.name}"
    raise AssertionError(f.kind)


def _prototypes(record: Record) -> str:
    t = record.c_type
    new = record.function("new")
    params = parameter_list([parameter(f) for f in record.fields])
    return (
        f"/* A new record holding deep copies of the arguments, or a null pointer\n"
        f" * when it cannot be allocated. */\n"
        f"ULVO23_API {t}* {new}{params};\n"
        f"/* A new, independent deep copy of `source`, or a null pointer. */\n"
        f"ULVO23_API {t}* {record.function('copy')}(const {t}* source);\n"
        f"/* Releases what the record owns, not the record itself. Null does nothing. */\n"
        f"ULVO23_API void {record.function('free_members')}({t}* record);\n"
        f"/* Releases what the record owns and the record. Null does nothing. */\n"
        f"ULVO23_API void {record.function('free')}({t}* record);\n"
    )


def _header(catalogue: Catalogue, record: Record) -> str:
    path = f"include/ulvo23/{record.name}.h"
    includes = ['#include "ulvo23/utils.h"']
    if any(f.kind == "enum" and not f.owns_enum for f in record.fields):
        includes.append('#include "ulvo23/message_type.h"')
    includes += [f'#include "ulvo23/{nested}.h"' for nested in record.nested_records]
    enums = "".join(_enum_definition(e) + "\n" for e in record.enumerations)
    members = "\n".join(
        f"    {member_declaration(record, f)}{member_comment(record, f)}" for f in record.fields
    )
    number = (
        f" (message type {record.message_number})" if record.message_number is not None else ""
    )
    return (
        c_banner()
        + f"#ifndef {guard(path)}\n#define {guard(path)}\n\n"
        + "\n".join(includes)
        + '\n\n#ifdef __cplusplus\nextern "C" {\n#endif\n\n'
        + enums
        + f"/* {record.name}{number}. */\n"
        + f"typedef struct {record.c_type} {{\n{members}\n}} {record.c_type};\n\n"
        + _prototypes(record)
        + '\n#ifdef __cplusplus\n}\n#endif\n\n'
        + f"#endif /* {guard(path)} */\n"
    )


# --- lifecycle functions --------------------------------------------------


def _flat(expression: str, f: Field) -> str:
    """Address of the first element of a fixed array member."""
    return expression if len(f.shape) == 1 else f"&{expression}[0][0]"


def _deep_copy_into(
    catalogue: Catalogue, target: str, source: str, nested: str, indent: str, block: bool = True
) -> list[str]:
    """Statements that make `target` a deep copy of the record `*source`; in a
    block of their own unless `block` is false (the caller's block holds them)."""
    nested_record = catalogue.record(nested)
    if not nested_record.owns_storage:
        return [f"{indent}{target} = *{source};"]
    inner = indent + "    " if block else indent
    lines = [
        f"{inner}Ulvo23{nested}* copy = {nested_record.function('copy')}({source});",
        f"{inner}if (copy == NULL) {{",
        f"{inner}    goto fail;",
        f"{inner}}}",
        f"{inner}{target} = *copy;",
        f"{inner}free(copy);",
    ]
    return [f"{indent}{{", *lines, f"{indent}}}"] if block else lines


def _new_body(catalogue: Catalogue, record: Record) -> tuple[list[str], bool]:
    """Statements filling each field in order; also whether any can fail."""
    lines: list[str] = []
    can_fail = False
    for f in record.fields:
        target = f"record->{f.name}"
        if f.kind in ("scalar", "count", "enum"):
            lines.append(f"    {target} = {f.name};")
        elif f.kind == "record":
            lines += _deep_copy_into(catalogue, target, f.name, f.record, "    ")
            can_fail |= catalogue.record(f.record).owns_storage
        elif f.kind == "optional":
            lines.append(f"    if ({f.flag}) {{")
            lines += _deep_copy_into(catalogue, target, f.name, f.record, "        ", block=False)
            lines.append("    }")
            can_fail |= catalogue.record(f.record).owns_storage
        elif f.kind == "fixed":
            lines.append(
                f"    ulvo23_fixed_array_{f.scalar}({_flat(target, f)}, {f.name}, {f.fixed_size});"
            )
        elif f.kind in ("array", "matrix"):
            count = f.counted_by if f.kind == "array" else f"(uint64_t){f.counted_by} * {f.counted_by}"
            lines += [
                f"    if ({f.name} != NULL && {f.counted_by} != 0) {{",
                f"        {target} = ({f.c_scalar}*)ulvo23_duplicate({f.name}, {count}, sizeof *{f.name});",
                f"        if ({target} == NULL) {{",
                "            goto fail;",
                "        }",
                "    }",
            ]
            can_fail = True
        elif f.kind == "list":
            element = catalogue.record(f.record)
            lines.append(f"    if ({f.name} != NULL && {f.counted_by} != 0) {{")
            if element.owns_storage:
                lines += [
                    f"        {target} = (Ulvo23{f.record}*)ulvo23_allocate_zeroed({f.counted_by}, sizeof *{target});",
                    f"        if ({target} == NULL) {{",
                    "            goto fail;",
                    "        }",
                    f"        for (size_t i = 0; i < {f.counted_by}; ++i) {{",
                ]
                lines += _deep_copy_into(
                    catalogue, f"{target}[i]", f"&{f.name}[i]", f.record, "            ", block=False
                )
                lines.append("        }")
            else:
                lines += [
                    f"        {target} = (Ulvo23{f.record}*)ulvo23_duplicate({f.name}, {f.counted_by}, sizeof *{f.name});",
                    f"        if ({target} == NULL) {{",
                    "            goto fail;",
                    "        }",
                ]
            lines.append("    }")
            can_fail = True
        elif f.kind == "string":
            lines += [
                f"    {target} = ulvo23_duplicate_string({f.name});",
                f"    if ({target} == NULL) {{",
                "        goto fail;",
                "    }",
            ]
            can_fail = True
    return lines, can_fail


def _free_members_body(catalogue: Catalogue, record: Record) -> list[str]:
    lines: list[str] = []
    for f in record.fields:
        member = f"record->{f.name}"
        if f.kind == "record" and catalogue.record(f.record).owns_storage:
            lines.append(f"    {catalogue.record(f.record).function('free_members')}(&{member});")
        elif f.kind == "optional" and catalogue.record(f.record).owns_storage:
            lines += [
                f"    if (record->{f.flag}) {{",
                f"        {catalogue.record(f.record).function('free_members')}(&{member});",
                "    }",
            ]
        elif f.kind == "array":
            lines += [f"    if ({member} != NULL && record->{f.counted_by} != 0) {{", f"        free({member});", "    }"]
        elif f.kind in ("matrix", "string"):
            lines.append(f"    free({member});")
        elif f.kind == "list":
            element = catalogue.record(f.record)
            lines.append(f"    if ({member} != NULL && record->{f.counted_by} != 0) {{")
            if element.owns_storage:
                lines += [
                    f"        for (size_t i = 0; i < record->{f.counted_by}; ++i) {{",
                    f"            {element.function('free_members')}(&{member}[i]);",
                    "        }",
                ]
            lines += [f"        free({member});", "    }"]
    return lines


def _copy_argument(f: Field) -> str:
    if f.kind == "record":
        return f"&source->{f.name}"
    if f.kind == "optional":
        return f"source->{f.flag} ? &source->{f.name} : NULL"
    if f.kind == "fixed":
        return _flat(f"source->{f.name}", f)
    return f"source->{f.name}"


def _source(catalogue: Catalogue, record: Record) -> str:
    t = record.c_type
    params = parameter_list([parameter(f) for f in record.fields])
    body, can_fail = _new_body(catalogue, record)
    strings = [f for f in record.fields if f.kind == "string"]
    out = [c_banner(), f'#include "ulvo23/{record.name}.h"\n', "#include <stdlib.h>\n\n"]

    # _new: all or nothing. The record starts zeroed, so releasing it half
    # filled releases exactly what was made so far, and an optional nested
    # record whose flag is clear stays all zero.
    out.append(f"{t}* {record.function('new')}{params}\n{{\n")
    for f in strings:
        out.append(f"    if ({f.name} == NULL) {{\n        return NULL;\n    }}\n")
    out.append(f"    {t}* record = ({t}*)calloc(1, sizeof *record);\n")
    out.append("    if (record == NULL) {\n        return NULL;\n    }\n")
    out.append("\n".join(body) + "\n")
    out.append("    return record;\n")
    if can_fail:
        out.append(f"\nfail:\n    {record.function('free')}(record);\n    return NULL;\n")
    out.append("}\n\n")

    # _copy: rebuilt through _new, which deep-copies everything it is given.
    arguments = parameter_list([_copy_argument(f) for f in record.fields], indent="        ")
    out.append(f"{t}* {record.function('copy')}(const {t}* source)\n{{\n")
    out.append("    if (source == NULL) {\n        return NULL;\n    }\n")
    out.append(f"    return {record.function('new')}{arguments};\n}}\n\n")

    # _free_members and _free
    release = _free_members_body(catalogue, record)
    out.append(f"void {record.function('free_members')}({t}* record)\n{{\n")
    if release:
        out.append("    if (record == NULL) {\n        return;\n    }\n")
        out.append("\n".join(release) + "\n")
    else:
        out.append("    /* The record owns nothing. */\n    (void)record;\n")
    out.append("}\n\n")
    out.append(
        f"void {record.function('free')}({t}* record)\n{{\n"
        f"    {record.function('free_members')}(record);\n"
        f"    free(record);\n}}\n"
    )
    return "".join(out)

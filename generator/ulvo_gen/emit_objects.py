"""Writes the object library: one wrapper class (header and source) per record."""

from __future__ import annotations

from .catalogue import Catalogue, Field, Record, keeps_unflagged
from .text import cpp_banner, cpp_parameter_list, guard

ELEMENT_TYPES = {
    "f64": "double",
    "f32": "float",
    "i8": "signed char",
    "u8": "unsigned char",
    "i32": "int",
    "i64": "long long",
}

HEADER_OPERATIONS = [
    # (getter, setter, member of the header record, C++ value type)
    ("get_message_type", "set_message_type", "message_type", "Ulvo23MessageType"),
    ("get_vendor_id", "set_vendor_id", "vendor_id", "unsigned int"),
    ("get_device_id", "set_device_id", "device_id", "unsigned long long"),
    ("get_context_id", "set_context_id", "context_id", "unsigned int"),
    ("get_sequence_id", "set_sequence_id", "sequence_id", "unsigned short"),
]


def emit(catalogue: Catalogue) -> dict[str, str]:
    files: dict[str, str] = {}
    for record in catalogue.records:
        if record.handwritten_class:
            continue
        files[f"include/ulvo23_xtensor/{record.name}.hpp"] = _header(catalogue, record)
        files[f"objects/{record.name}.cpp"] = _source(catalogue, record)
    includes = "".join(f'#include "ulvo23_xtensor/{r.name}.hpp"\n' for r in catalogue.records)
    files["include/ulvo23_xtensor/classes.hpp"] = (
        cpp_banner()
        + "// Every wrapper class of the message set.\n"
        + "#ifndef ULVO23_XTENSOR_CLASSES_HPP\n#define ULVO23_XTENSOR_CLASSES_HPP\n\n"
        + includes
        + "\n#endif  // ULVO23_XTENSOR_CLASSES_HPP\n"
    )
    return files


# --- types ----------------------------------------------------------------


def value_type(f: Field) -> str:
    """The C++ type a getter returns."""
    if f.kind in ("scalar", "count"):
        return f.cpp_scalar
    if f.kind == "enum":
        return f.enum.c_name
    if f.kind in ("record", "optional"):
        return f.record
    if f.kind in ("fixed", "array", "matrix"):
        return f"xt::pyarray<{ELEMENT_TYPES[f.scalar]}>"
    if f.kind == "list":
        return f"std::vector<{f.record}>"
    if f.kind == "string":
        return "std::string"
    raise AssertionError(f.kind)


def parameter_type(f: Field) -> str:
    """The C++ type a setter and the field constructor take: wrapper objects
    and lists of them by const reference (read where they stand, copied into
    the record), arrays as `xt::pyarray` by value."""
    if f.kind in ("string", "record", "optional", "list"):
        return f"const {value_type(f)}&"
    return value_type(f)


def _count_type(record: Record, f: Field) -> str:
    return record.field(f.counted_by).cpp_scalar


def _shape(f: Field) -> str:
    return "{" + ", ".join(str(extent) for extent in f.shape) + "}"


def _flat(expression: str, f: Field) -> str:
    return expression if len(f.shape) == 1 else f"&{expression}[0][0]"


# --- declarations -----------------------------------------------------------


def _header(catalogue: Catalogue, record: Record) -> str:
    name = record.name
    path = f"include/ulvo23_xtensor/{name}.hpp"
    includes = [f'#include "ulvo23/{name}.h"']
    nested = list(record.nested_records)
    if record.is_message and "TypeHeader" not in nested:
        nested.insert(0, "TypeHeader")
    includes += [f'#include "ulvo23_xtensor/{n}.hpp"' for n in nested]
    std_includes = []
    if any(f.kind == "string" for f in record.fields):
        std_includes.append("#include <string>")
    if any(f.kind == "list" for f in record.fields):
        std_includes.append("#include <vector>")
    if any(f.kind in ("fixed", "array", "matrix") for f in record.fields):
        includes.insert(0, '#include "xtensor-python/pyarray.hpp"')

    parameters = [f"{parameter_type(f)} {f.name}" for f in record.parameters]
    explicit = "explicit " if len(parameters) == 1 else ""
    base = " : public TypeHeader" if record.is_message else ""
    override = " override" if record.is_message else ""
    lines = [
        f"class {name}{base} {{",
        "public:",
        f"    {explicit}{name}{cpp_parameter_list(parameters, ' ' * 8)};",
        f"    {name}({record.c_type}* ulvo_c, bool owner);",
        f"    {name}(const {name}& other);",
        f"    {name}({name}&& other) noexcept;",
        f"    {name}& operator=(const {name}& other);",
        f"    {name}& operator=({name}&& other) noexcept;",
        f"    ~{name}(){override};",
        "",
        f"    {record.c_type}* get_ulvo_c() const;",
        f"    void reset_ulvo_c({record.c_type}* ulvo_c, bool owner);",
        "    void nullptr_check() const;",
    ]
    if record.is_message:
        lines.append("")
        lines.append("    // The header inside this object's record.")
        for getter, setter, member, cpp in HEADER_OPERATIONS:
            lines.append(f"    {cpp} {getter}() const override;")
            lines.append(f"    void {setter}({cpp} {member}) override;")
    lines.append("")
    for f in record.fields:
        lines.append(f"    {value_type(f)} get_{f.name}() const;")
        if f.is_parameter:
            lines.append(f"    void set_{f.name}({parameter_type(f)} {f.name});")
    lines += [
        "",
        "private:",
        f"    {record.c_type}* ulvo_c_ = nullptr;",
        "    bool owner_ = false;",
        "};",
    ]
    declarations = _release_declarations(catalogue, record)
    if declarations:
        lines += [""] + declarations
    return (
        cpp_banner()
        + f"#ifndef {guard(path)}\n#define {guard(path)}\n\n"
        + ("\n".join(std_includes) + "\n\n" if std_includes else "")
        + "\n".join(includes)
        + "\n\nnamespace ulvo23_xtensor {\n\n"
        + "\n".join(lines)
        + "\n\n}  // namespace ulvo23_xtensor\n\n"
        + f"#endif  // {guard(path)}\n"
    )


# --- definitions --------------------------------------------------------------


def _shared_follower_check(record: Record, f: Field) -> str:
    """Field constructor: checking a member of a shared count that does not lead it."""
    where = f'"{record.name}", "{f.name}", "{f.counted_by}"'
    if f.kind == "list":
        return f"    const auto {f.name}_records = detail::shared_list_records({f.name}, {f.counted_by}, {where});"
    size = "array_prefix_size" if f.takes_prefix else f"{f.kind}_size"
    return f"    const std::size_t {f.name}_size = detail::shared_{size}({f.name}, {f.counted_by}, {where});"


def _leader_size(leader: Field) -> str:
    """The count a leading member's checked argument gives."""
    if leader.kind == "list":
        return f"{leader.name}_records.size()"
    if leader.kind == "matrix":
        return f"{leader.name}_order"
    return f"{leader.name}_size"


def _element_count(record: Record, f: Field) -> str:
    """The number of elements a counted array or square matrix argument gives
    the record (a follower of a shared count measured them already)."""
    count = record.shared_count(f)
    if f.kind == "matrix" and (count is None or count.leader == f.name):
        return f"{f.name}_order * {f.name}_order"
    return f"{f.name}_size"


def _argument_checks(record: Record) -> list[str]:
    """Everything the field constructor checks before the record and its
    storage are made.

    A shared count is taken from its leader, checked where the count field
    stands; the other members are then measured against it."""
    lines = []
    for f in record.fields:
        if f.is_shared_count:
            leader = record.field(f.leader)
            lines += _check(record, leader)
            lines.append(f"    const std::size_t {f.name} = {_leader_size(leader)};")
        elif f.is_parameter and record.shared_count(f) is not None:
            if record.shared_count(f).leader != f.name:
                lines.append(_shared_follower_check(record, f))
        elif f.is_parameter:
            lines += _check(record, f)
    return lines


def _check(record: Record, f: Field) -> list[str]:
    """Checks one field constructor argument on its own; a list's records are
    gathered for `_new` on the way."""
    lines = []
    where = f'"{record.name}", "{f.name}"'
    if f.kind == "record":
        lines.append(f"    detail::check_record({f.name});")
    elif f.kind == "optional":
        # Read, and required to hold a record, only while the flag is set.
        lines.append(f"    const auto* {f.name}_record = detail::optional_record_argument({f.flag}, {f.name});")
    elif f.kind == "fixed":
        lines.append(f"    detail::check_fixed_shape({f.name}, {_shape(f)}, {where});")
    elif f.kind == "array":
        lines.append(
            f"    const std::size_t {f.name}_size = detail::counted_array_size<{_count_type(record, f)}>"
            f"({f.name}, {where});"
        )
    elif f.kind == "matrix":
        lines.append(
            f"    const std::size_t {f.name}_order = detail::square_matrix_order<{_count_type(record, f)}>"
            f"({f.name}, {where});"
        )
    elif f.kind == "list":
        lines.append(
            f"    const auto {f.name}_records = detail::list_records<{_count_type(record, f)}>({f.name}, {where});"
        )
    return lines


def _new_arguments(record: Record) -> list[str]:
    arguments = []
    for f in record.fields:
        if f.kind in ("scalar", "enum"):
            arguments.append(f.name)
        elif f.kind == "count":
            size = f.name if f.is_shared_count else _leader_size(record.field(f.leader))
            arguments.append(f"static_cast<{f.cpp_scalar}>({size})")
        elif f.kind == "record":
            arguments.append(f"{f.name}.get_ulvo_c()")
        elif f.kind == "optional":
            arguments.append(f"{f.name}_record")
        elif f.kind in ("fixed", "array", "matrix"):
            # Filled afterwards, straight from the argument.
            arguments.append("nullptr")
        elif f.kind == "list" and record.shared_count(f) is not None:
            # An absent list goes to _new as null, whatever the count says.
            arguments.append(f"detail::data_or_null({f.name}_records)")
        elif f.kind == "list":
            arguments.append(f"{f.name}_records.data()")
        elif f.kind == "string":
            arguments.append(f"{f.name}.c_str()")
    return arguments


def _members_release(catalogue: Catalogue, nested: Record) -> str:
    """The function that releases what a nested record or list element owns
    when a setter replaces it."""
    if keeps_unflagged(catalogue, nested):
        return "&detail::release_members"
    return f"&{nested.function('free_members')}"


def _unflagged_places(catalogue: Catalogue, record: Record) -> list[Field]:
    places = []
    for f in record.fields:
        if f.kind not in ("optional", "record", "list"):
            continue
        nested = catalogue.record(f.record)
        # The catalogue refuses an optional record that holds such records itself.
        assert not (f.kind == "optional" and keeps_unflagged(catalogue, nested)), f"{record.name}.{f.name}"
        if (f.kind == "optional" and nested.owns_storage) or keeps_unflagged(catalogue, nested):
            places.append(f)
    return places


def _place_text(places: list[Field]) -> str:
    texts = [f"the elements of {f.name}" if f.kind == "list" else f.name for f in places]
    return texts[0] if len(texts) == 1 else ", ".join(texts[:-1]) + " and " + texts[-1]


def _release_declarations(catalogue: Catalogue, record: Record) -> list[str]:
    if not keeps_unflagged(catalogue, record):
        return []
    where = _place_text(_unflagged_places(catalogue, record))
    return [
        "namespace detail {",
        "",
        f"// {record.function('free_members')} leaves alone",
        f"// a nested record stored while its flag was clear (in {where}).",
        "// Objects release the records they hold with these: release_unflagged_nested",
        "// releases such nested records alone (leaving them all zero), release_members",
        "// them and everything else the record owns.",
        f"void release_unflagged_nested({record.c_type}* record);",
        f"void release_members({record.c_type}* record);",
        "",
        "}  // namespace detail",
    ]


def _release_call(catalogue: Catalogue, record: Record, pointer: str) -> str:
    """How an object releases a record it owns."""
    if keeps_unflagged(catalogue, record):
        return f"release_{record.snake}({pointer});"
    return f"{record.function('free')}({pointer});"


def _release_function(catalogue: Catalogue, record: Record) -> list[str]:
    if not keeps_unflagged(catalogue, record):
        return []
    body = []
    for f in _unflagged_places(catalogue, record):
        nested = catalogue.record(f.record)
        if f.kind == "optional":
            body.append(
                f"    release_unflagged(record->{f.flag}, record->{f.name},\n"
                f"                      &{nested.function('free_members')});"
            )
        elif f.kind == "record":
            body.append(f"    release_unflagged_nested(&record->{f.name});")
        else:
            body += [
                f"    if (record->{f.name} != nullptr) {{",
                f"        for (std::size_t i = 0; i < record->{f.counted_by}; ++i) {{",
                f"            release_unflagged_nested(&record->{f.name}[i]);",
                "        }",
                "    }",
            ]
    c_type = record.c_type
    return [
        f"void detail::release_unflagged_nested({c_type}* record)\n{{\n" + "\n".join(body) + "\n}",
        f"void detail::release_members({c_type}* record)\n{{\n"
        f"    release_unflagged_nested(record);\n    {record.function('free_members')}(record);\n}}",
        "\n".join([
            "namespace {",
            "",
            "// Releases a record that an object owns, with the nested records stored",
            "// while their flag was clear.",
            f"void release_{record.snake}({c_type}* record)",
            "{",
            "    detail::release_unflagged_nested(record);",
            f"    {record.function('free')}(record);",
            "}",
            "",
            "}  // namespace",
        ]),
    ]


def _copied_value(record: Record, f: Field) -> str:
    """What the copy constructor passes for a field: its getter's result. The
    leader of a shared count was read once, into a variable of its name; a
    member whose length disagrees with the count it gives goes to the copy as
    absent."""
    count = record.shared_count(f)
    if count is None:
        return f"other.get_{f.name}()"
    if count.leader == f.name:
        return f.name if f.kind == "list" else f"std::move({f.name})"
    return f"detail::shared_{f.kind}_or_empty(other.get_{f.name}(), {count.name})"


def _copy_constructor(record: Record) -> str:
    """A new record from the values the source's getters return."""
    name = record.name
    getters = [_copied_value(record, f) for f in record.parameters]
    shared = [f for f in record.fields if f.is_shared_count]
    if not shared:
        return f"{name}::{name}(const {name}& other)\n    : {name}{cpp_parameter_list(getters, ' ' * 8)}\n{{\n}}"
    # The leader of a shared count is read once: the count it gives sizes the
    # other members. The object is built in the body and takes the new record over.
    base_init = "\n    : TypeHeader(nullptr, false)" if record.is_message else ""
    body = []
    for count in shared:
        leader = record.field(count.leader)
        body.append(f"    {value_type(leader)} {leader.name} = other.get_{leader.name}();")
        body.append(
            f"    const std::size_t {count.name} = detail::shared_count_of_{leader.kind}({leader.name});"
        )
    body.append(f"    *this = {name}{cpp_parameter_list(getters, ' ' * 8)};")
    return f"{name}::{name}(const {name}& other){base_init}\n{{\n" + "\n".join(body) + "\n}"


def _repoint(record: Record) -> str:
    return f"TypeHeader::reset_ulvo_c(ulvo_c_ != nullptr ? &ulvo_c_->{record.header_path} : nullptr, false);"


def _lifecycle(catalogue: Catalogue, record: Record) -> list[str]:
    name, c_type = record.name, record.c_type
    release = _release_call(catalogue, record, "ulvo_c_")
    parameters = [f"{parameter_type(f)} {f.name}" for f in record.parameters]
    base_init = "\n    : TypeHeader(nullptr, false)" if record.is_message else ""
    out = []

    # Field constructor: check every argument, copy the counted arrays into
    # storage of their own, then build the record, which takes that storage
    # over, and fill its fixed arrays.
    body = _argument_checks(record)
    counted = [f for f in record.parameters if f.kind in ("array", "matrix")]
    fixed = [f for f in record.parameters if f.kind == "fixed"]
    if counted or fixed:
        body.append("    // Array elements are copied once, straight from the arguments; `_new` gets none.")
    for f in counted:
        copy = "copy_first_elements" if f.takes_prefix else "copy_elements"
        body.append(f"    auto {f.name}_storage = detail::{copy}({f.name}, {_element_count(record, f)});")
    arguments = cpp_parameter_list(_new_arguments(record), " " * 8)
    body.append(f"    ulvo_c_ = {record.function('new')}{arguments};")
    body.append("    if (ulvo_c_ == nullptr) {\n        throw std::bad_alloc();\n    }")
    for f in counted:
        body.append(f"    ulvo_c_->{f.name} = {f.name}_storage.release();")
    for f in fixed:
        body.append(f"    {f.name}.copy_to({_flat('ulvo_c_->' + f.name, f)});")
    body.append("    owner_ = true;")
    if record.is_message:
        body.append(f"    TypeHeader::reset_ulvo_c(&ulvo_c_->{record.header_path}, false);")
    out.append(f"{name}::{name}{cpp_parameter_list(parameters)}{base_init}\n{{\n" + "\n".join(body) + "\n}")

    # Record constructor
    if record.is_message:
        out.append(
            f"{name}::{name}({c_type}* ulvo_c, bool owner)\n"
            f"    : TypeHeader(ulvo_c != nullptr ? &ulvo_c->{record.header_path} : nullptr, false),\n"
            f"      ulvo_c_(ulvo_c),\n      owner_(owner)\n{{\n}}"
        )
    else:
        out.append(f"{name}::{name}({c_type}* ulvo_c, bool owner) : ulvo_c_(ulvo_c), owner_(owner) {{}}")

    out.append(_copy_constructor(record))

    # Move constructor
    move_init = f"    : {'TypeHeader(nullptr, false),' + chr(10) + '      ' if record.is_message else ''}"
    move_init += f"ulvo_c_(std::exchange(other.ulvo_c_, nullptr)),\n      owner_(other.owner_)"
    move_body = ""
    if record.is_message:
        move_body = f"    other.TypeHeader::reset_ulvo_c(nullptr, false);\n    {_repoint(record)}\n"
    out.append(f"{name}::{name}({name}&& other) noexcept\n{move_init}\n{{\n{move_body}}}")

    out.append(
        f"{name}& {name}::operator=(const {name}& other)\n{{\n"
        f"    if (this != &other) {{\n        *this = {name}(other);\n    }}\n    return *this;\n}}"
    )
    move_source = "        other.TypeHeader::reset_ulvo_c(nullptr, false);\n" if record.is_message else ""
    out.append(
        f"{name}& {name}::operator=({name}&& other) noexcept\n{{\n"
        f"    if (this != &other) {{\n"
        f"        reset_ulvo_c(std::exchange(other.ulvo_c_, nullptr), other.owner_);\n"
        f"{move_source}"
        f"    }}\n    return *this;\n}}"
    )
    out.append(
        f"{name}::~{name}()\n{{\n"
        f"    if (ulvo_c_ != nullptr && owner_) {{\n        {release}\n    }}\n}}"
    )
    out.append(f"{c_type}* {name}::get_ulvo_c() const\n{{\n    return ulvo_c_;\n}}")
    repoint = f"    {_repoint(record)}\n" if record.is_message else ""
    out.append(
        f"void {name}::reset_ulvo_c({c_type}* ulvo_c, bool owner)\n{{\n"
        f"    // Re-adopting the record already held must not release it first.\n"
        f"    if (ulvo_c_ != nullptr && owner_ && ulvo_c_ != ulvo_c) {{\n"
        f"        {release}\n    }}\n"
        f"    ulvo_c_ = ulvo_c;\n    owner_ = owner;\n{repoint}}}"
    )
    out.append(
        f"void {name}::nullptr_check() const\n{{\n"
        f'    if (ulvo_c_ == nullptr) {{\n        detail::throw_null_record("{name}");\n    }}\n}}'
    )
    return out


def _header_operations(record: Record) -> list[str]:
    out = []
    for getter, setter, member, cpp in HEADER_OPERATIONS:
        target = f"ulvo_c_->{record.header_path}.{member}"
        out.append(
            f"{cpp} {record.name}::{getter}() const\n{{\n    nullptr_check();\n    return {target};\n}}"
        )
        out.append(
            f"void {record.name}::{setter}({cpp} {member})\n{{\n    nullptr_check();\n    {target} = {member};\n}}"
        )
    return out


def _getter_body(catalogue: Catalogue, record: Record, f: Field) -> str:
    member = f"ulvo_c_->{f.name}"
    if f.kind in ("scalar", "count", "enum"):
        return f"return {member};"
    if f.kind == "record":
        copy = catalogue.record(f.record).function("copy")
        return f"return detail::owning<{f.record}>({copy}(&{member}));"
    if f.kind == "optional":
        copy = catalogue.record(f.record).function("copy")
        return f"return detail::optional_record<{f.record}>(ulvo_c_->{f.flag}, {member}, &{copy});"
    if f.kind == "fixed":
        return f"return detail::new_array({_flat(member, f)}, {_shape(f)});"
    if f.kind == "array":
        return f"return detail::counted_array({member}, ulvo_c_->{f.counted_by});"
    if f.kind == "matrix":
        return f"return detail::square_matrix({member}, ulvo_c_->{f.counted_by});"
    if f.kind == "list":
        copy = catalogue.record(f.record).function("copy")
        return f"return detail::list_copies<{f.record}>({member}, ulvo_c_->{f.counted_by}, &{copy});"
    if f.kind == "string":
        return f'return detail::string_value({member}, "{record.name}", "{f.name}");'
    raise AssertionError(f.kind)


def _setter_body(catalogue: Catalogue, record: Record, f: Field) -> list[str]:
    member = f"ulvo_c_->{f.name}"
    where = f'"{record.name}", "{f.name}"'
    if f.kind in ("scalar", "enum"):
        return [f"{member} = {f.name};"]
    if f.kind in ("record", "optional"):
        # An optional nested record is stored whatever its flag says, and the
        # flag is left as it is.
        nested = catalogue.record(f.record)
        if not nested.owns_storage:
            return [f"detail::check_record({f.name});", f"{member} = *{f.name}.get_ulvo_c();"]
        return [
            f"detail::check_record({f.name});",
            f"detail::replace_record({member}, *{f.name}.get_ulvo_c(), &{nested.function('copy')}, "
            f"{_members_release(catalogue, nested)});",
        ]
    if f.kind == "fixed":
        return [
            f"detail::check_fixed_shape({f.name}, {_shape(f)}, {where});",
            f"{f.name}.copy_to({_flat(member, f)});",
        ]
    if f.kind == "string":
        return [f"detail::replace_string({member}, {f.name});"]
    if record.shared_count(f) is not None:
        return _shared_setter_body(catalogue, record, f)
    count = f"ulvo_c_->{f.counted_by}"
    count_type = _count_type(record, f)
    if f.kind == "array":
        return [
            f"const std::size_t size = detail::counted_array_size<{count_type}>({f.name}, {where});",
            f"detail::replace_storage({member}, {count}, {f.name}, size, size);",
        ]
    if f.kind == "matrix":
        return [
            f"const std::size_t order = detail::square_matrix_order<{count_type}>({f.name}, {where});",
            f"detail::replace_storage({member}, {count}, {f.name}, order * order, order);",
        ]
    if f.kind == "list":
        nested = catalogue.record(f.record)
        return [
            f"detail::replace_list({member}, {count}, detail::list_records<{count_type}>({f.name}, {where}),",
            f"                     &{nested.function('copy')}, {_members_release(catalogue, nested)});",
        ]
    raise AssertionError(f.kind)


def _shared_member(catalogue: Catalogue, f: Field) -> str:
    """A member of a shared count as the setters' support sees it."""
    if f.kind == "list":
        nested = catalogue.record(f.record)
        return (
            f"detail::shared_list(ulvo_c_->{f.name}, &{nested.function('copy')}, "
            f"&{nested.function('free_members')})"
        )
    return f"detail::shared_array(ulvo_c_->{f.name})"


def _shared_setter_body(catalogue: Catalogue, record: Record, f: Field) -> list[str]:
    """Setter of a member of a shared count: it sets the count and releases the
    other members when its length changes the count, or, for a member that
    keeps the count, takes exactly the count or nothing."""
    count_field = record.shared_count(f)
    count = f"ulvo_c_->{count_field.name}"
    count_type = count_field.cpp_scalar
    where = f'"{record.name}", "{f.name}"'
    if f.kind == "array":
        lines = [f"const std::size_t size = detail::counted_array_size<{count_type}>({f.name}, {where});"]
        new_count, values = "size", f"detail::copy_elements({f.name}, size)"
    elif f.kind == "matrix":
        lines = [f"const std::size_t order = detail::square_matrix_order<{count_type}>({f.name}, {where});"]
        new_count, values = "order", f"detail::copy_elements({f.name}, order * order)"
    else:
        lines = [f"const auto records = detail::list_records<{count_type}>({f.name}, {where});"]
        new_count, values = "records.size()", "records"
    if f.keeps_count:
        unit = {"array": "elements", "matrix": "rows", "list": "entries"}[f.kind]
        indent = " " * len("detail::replace_keeping_count(")
        return lines + [
            f"detail::replace_keeping_count({count}, {new_count},",
            f"{indent}{_shared_member(catalogue, f)}, {values},",
            f'{indent}{where}, "{count_field.name}", "{unit}");',
        ]
    # The member itself and its new values, then the members it releases
    # when the count changes.
    others = [_shared_member(catalogue, record.field(name)) for name in count_field.counts if name != f.name]
    indent = " " * len("detail::replace_shared(")
    lines.append(f"detail::replace_shared({count}, {new_count},")
    lines.append(f"{indent}{_shared_member(catalogue, f)}, {values},")
    lines += [f"{indent}{other}," for other in others]
    lines[-1] = lines[-1][:-1] + ");"
    return lines


def _source(catalogue: Catalogue, record: Record) -> str:
    name = record.name
    parts = _release_function(catalogue, record) + _lifecycle(catalogue, record)
    if record.is_message:
        parts += _header_operations(record)
    for f in record.fields:
        parts.append(
            f"{value_type(f)} {name}::get_{f.name}() const\n{{\n    nullptr_check();\n"
            f"    {_getter_body(catalogue, record, f)}\n}}"
        )
        if f.is_parameter:
            body = "\n".join("    " + line for line in _setter_body(catalogue, record, f))
            parts.append(
                f"void {name}::set_{f.name}({parameter_type(f)} {f.name})\n{{\n    nullptr_check();\n{body}\n}}"
            )
    return (
        cpp_banner()
        + f'#include "ulvo23_xtensor/{name}.hpp"\n\n'
        + "#include <new>\n#include <utility>\n\n"
        + '#include "ulvo23_xtensor/support.hpp"\n\n'
        + "namespace ulvo23_xtensor {\n\n"
        + "\n\n".join(parts)
        + "\n\n}  // namespace ulvo23_xtensor\n"
    )

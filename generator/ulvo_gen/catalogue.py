"""Loads the message catalogue into a small model: records, fields and enumerations.

Everything the emitters need to know about a record is computed here once: the
names that follow from the class name, the kind of every field, which count
field sizes which arrays, and whether a record owns storage.

Every table of the catalogue is checked against the schema of its kind before
anything is read from it. A mistake, or a record the emitters cannot build,
raises CatalogueError with one line naming the file, the record, the field and
the key, e.g. `records/core.toml: TypeHeader.vendor_id: unknown key 'typ'`.
"""

from __future__ import annotations

import re
import tomllib
from collections.abc import Iterable, Iterator
from contextlib import contextmanager
from dataclasses import dataclass, field as dataclass_field
from pathlib import Path
from typing import Any

# Scalar type codes: C type in the record, C++ type of the accessors.
SCALARS = {
    "bool": ("bool", "bool"),
    "i8": ("int8_t", "signed char"),
    "u8": ("uint8_t", "unsigned char"),
    "i16": ("int16_t", "short"),
    "u16": ("uint16_t", "unsigned short"),
    "i32": ("int32_t", "int"),
    "u32": ("uint32_t", "unsigned int"),
    "i64": ("int64_t", "long long"),
    "u64": ("uint64_t", "unsigned long long"),
    "f32": ("float", "float"),
    "f64": ("double", "double"),
}
COUNT_TYPES = ("u8", "u16", "u64")
ARRAY_ELEMENTS = ("f64", "f32", "i8", "u8", "i32", "i64")
FIXED_ELEMENTS = ("f64", "f32")


class CatalogueError(Exception):
    pass


def snake(class_name: str) -> str:
    """Class name in snake form: a word starts at every upper-case letter and
    at every digit, except that an upper-case letter directly after a digit
    stays in the digit's word (MeasurementTdoa1Tx2Rx -> measurement_tdoa_1tx_2rx)."""
    words: list[str] = []
    previous = ""
    for char in class_name:
        starts_word = (char.isupper() and not previous.isdigit()) or (
            char.isdigit() and not previous.isdigit()
        )
        if starts_word or not words:
            words.append(char)
        else:
            words[-1] += char
        previous = char
    return "_".join(word.lower() for word in words)


def camel(field_name: str) -> str:
    return "".join(part[:1].upper() + part[1:] for part in field_name.split("_"))


@dataclass
class Member:
    name: str  # the C enumerator
    value: int
    python_name: str


@dataclass
class Enumeration:
    c_name: str
    python_name: str
    members: list[Member]

    @property
    def members_by_value(self) -> list[Member]:
        return sorted(self.members, key=lambda member: member.value)


@dataclass
class Field:
    name: str
    kind: str  # scalar, string, enum, count, record, optional, fixed, array, matrix, list
    scalar: str | None = None  # scalar/count type code, or element type code of arrays
    enum: Enumeration | None = None
    owns_enum: bool = False
    record: str | None = None  # nested or element record
    flag: str | None = None  # optional nested: name of its bool flag field
    shape: tuple[int, ...] = ()
    counted_by: str | None = None
    counts: list[str] = dataclass_field(default_factory=list)  # count fields: what they size
    leader: str | None = None  # count fields: the sized field whose argument sets the count
    keeps_count: bool = False  # member of a shared count whose setter never changes it
    takes_prefix: bool = False  # array following a shared count: the constructor stores the first n of a longer one
    python_cstring: bool = False

    @property
    def c_scalar(self) -> str:
        return SCALARS[self.scalar][0]

    @property
    def cpp_scalar(self) -> str:
        return SCALARS[self.scalar][1]

    @property
    def fixed_size(self) -> int:
        size = 1
        for extent in self.shape:
            size *= extent
        return size

    @property
    def is_parameter(self) -> bool:
        """Whether the field is a parameter of the wrapper's field constructor."""
        return self.kind != "count"

    @property
    def is_shared_count(self) -> bool:
        """Whether this count field sizes several arrays or lists."""
        return self.kind == "count" and len(self.counts) > 1


@dataclass
class Record:
    name: str
    fields: list[Field]
    message_number: int | None = None
    handwritten_class: bool = False
    extra_bindings: str | None = None
    owns_storage: bool = False  # filled in once all records are known
    source: str = ""  # the catalogue file listing the record, relative to the catalogue's directory

    @property
    def snake(self) -> str:
        return snake(self.name)

    @property
    def c_type(self) -> str:
        return "Ulvo23" + self.name

    def function(self, ending: str) -> str:
        return f"ulvo23_{self.snake}_{ending}"

    @property
    def group(self) -> str:
        for prefix in ("Type", "Metadata", "Measurement"):
            if self.name.startswith(prefix):
                return prefix.lower()
        raise CatalogueError(f"{self.name}: class names begin with Type, Metadata or Measurement")

    @property
    def is_message(self) -> bool:
        return self.group != "type"

    @property
    def header_path(self) -> str:
        """Where the message header sits inside a message record."""
        return "info.header" if self.group == "metadata" else "header"

    @property
    def parameters(self) -> list[Field]:
        return [f for f in self.fields if f.is_parameter]

    def field(self, name: str) -> Field:
        for f in self.fields:
            if f.name == name:
                return f
        raise CatalogueError(f"{self.name}: no field {name}")

    def shared_count(self, f: Field) -> Field | None:
        """The count field of `f` when that count is shared by several fields."""
        if f.counted_by is None:
            return None
        count = self.field(f.counted_by)
        return count if count.is_shared_count else None

    @property
    def enumerations(self) -> list[Enumeration]:
        return [f.enum for f in self.fields if f.kind == "enum" and f.owns_enum]

    @property
    def nested_records(self) -> list[str]:
        seen: list[str] = []
        for f in self.fields:
            if f.record and f.record not in seen:
                seen.append(f.record)
        return seen


@dataclass
class Catalogue:
    records: list[Record]
    message_type: Enumeration
    message_names: list[str]
    message_type_before: str

    def record(self, name: str) -> Record:
        for r in self.records:
            if r.name == name:
                return r
        raise CatalogueError(f"unknown record {name}")

    def registration_order(self) -> list[str]:
        """Items in module order: 'enums:<Name>' (the enumerations of a
        record's fields), 'record:<Name>' (its class) or 'enum:message_type'.

        Building blocks come first in alphabetical order, then the messages in
        the order of their numbers, each class right after its enumerations.
        The message-type enumeration is created between the enumerations and
        the class named by `register_before`, or where that class would stand
        when it is not in the catalogue."""
        present = {r.name: r for r in self.records}
        order: list[str] = []

        def add(name: str) -> None:
            if present[name].enumerations:
                order.append(f"enums:{name}")
            order.append(f"record:{name}")

        for name in sorted(name for name, r in present.items() if not r.is_message):
            add(name)
        placed = False
        for name in self.message_names:
            if name == self.message_type_before:
                if name in present and present[name].enumerations:
                    order.append(f"enums:{name}")
                order.append("enum:message_type")
                placed = True
                if name in present:
                    order.append(f"record:{name}")
            elif name in present:
                add(name)
        if not placed:
            order.append("enum:message_type")
        return order


# --- the form of the catalogue's tables --------------------------------------
#
# A schema names the keys a table may hold, which of them it must hold and the
# form of each value. Forms describe themselves for the messages and tell what
# is wrong with a value ("not a string", "not 'u32'"), or None when it fits.


def _value_kind(value: Any) -> str:
    kinds = {bool: "a boolean", int: "an integer", float: "a float", str: "a string", list: "a list", dict: "a table"}
    return kinds.get(type(value), "a date or time")


@dataclass(frozen=True)
class Text:
    description: str = "a string"
    choices: tuple[str, ...] = ()
    pattern: str | None = None
    python_type = str

    def problem(self, value: Any) -> str | None:
        if type(value) is not str:
            return f"not {_value_kind(value)}"
        if (self.choices and value not in self.choices) or (
            self.pattern is not None and not re.fullmatch(self.pattern, value)
        ):
            return f"not {value!r}"
        return None


def _choice(*values: str) -> Text:
    quoted = [repr(value) for value in values]
    if len(quoted) == 1:
        return Text(quoted[0], values)
    return Text("one of " + ", ".join(quoted[:-1]) + " or " + quoted[-1], values)


@dataclass(frozen=True)
class Flag:
    description: str = "true or false"
    python_type = bool

    def problem(self, value: Any) -> str | None:
        return None if type(value) is bool else f"not {_value_kind(value)}"


@dataclass(frozen=True)
class Integer:
    description: str
    minimum: int
    maximum: int
    python_type = int

    def problem(self, value: Any) -> str | None:
        if type(value) is not int:
            return f"not {_value_kind(value)}"
        return None if self.minimum <= value <= self.maximum else f"not {value}"


@dataclass(frozen=True)
class ListOf:
    """A list of one item or more (of one of `lengths` when given)."""

    description: str
    item: Any
    lengths: tuple[int, ...] = ()
    python_type = list

    def problem(self, value: Any) -> str | None:
        if type(value) is not list:
            return f"not {_value_kind(value)}"
        if not value:
            return "not an empty list"
        if self.lengths and len(value) not in self.lengths:
            return f"not a list of {len(value)}"
        for position, item in enumerate(value, start=1):
            problem = self.item.problem(item)
            if problem is not None:
                return f"{problem} for item {position}"
        return None


@dataclass(frozen=True)
class TableOf:
    """A table: of any content when `value` is None (the table has a schema of
    its own), else of one entry or more named after `key_pattern`."""

    description: str
    value: Any = None
    key_pattern: str = ""
    python_type = dict

    def problem(self, value: Any) -> str | None:
        if type(value) is not dict:
            return f"not {_value_kind(value)}"
        if self.value is None:
            return None
        if not value:
            return "not an empty table"
        for key, item in value.items():
            if not re.fullmatch(self.key_pattern, key):
                return f"not {key!r} as a name"
            problem = self.value.problem(item)
            if problem is not None:
                return f"{problem} for {key!r}"
        return None


@dataclass(frozen=True)
class OneOf:
    """A value of one of several forms, told apart by their Python type."""

    description: str
    forms: tuple[Any, ...]

    def problem(self, value: Any) -> str | None:
        for form in self.forms:
            if type(value) is form.python_type:
                return form.problem(value)
        return f"not {_value_kind(value)}"


@dataclass(frozen=True)
class Key:
    form: Any
    required: bool = True


def _optional(form: Any) -> Key:
    return Key(form, required=False)


@dataclass
class Schema:
    description: str  # what a table of this schema is, for the messages
    keys: dict[str, Key]


SNAKE_NAME = Text("a name of lower-case letters, digits and underscores", pattern=r"[a-z][a-z0-9_]*")
CLASS_NAME = Text(
    "a class name beginning with Type, Metadata or Measurement",
    pattern=r"(Type|Metadata|Measurement)[A-Z0-9][A-Za-z0-9]*",
)
MESSAGE_NAME = Text(
    "a class name beginning with Metadata or Measurement", pattern=r"(Metadata|Measurement)[A-Z0-9][A-Za-z0-9]*"
)
MEMBER_PATTERN = r"[A-Z][A-Z0-9_]*"
MEMBER_NAME = Text("a name of upper-case letters, digits and underscores", pattern=MEMBER_PATTERN)
IDENTIFIER = r"[A-Za-z_][A-Za-z0-9_]*"
ENUM_VALUE = Integer("a 32-bit integer", -(2**31), 2**31 - 1)
MEMBER_VALUES = TableOf("a table of 32-bit integers", ENUM_VALUE, MEMBER_PATTERN)
TABLES = ListOf("a list of tables", TableOf("a table"))

CATALOGUE_FILE = Schema("the catalogue file", {
    "message_type": Key(TableOf("a table")),
    "record": _optional(TABLES),
})
RECORDS_FILE = Schema("a records file", {"record": _optional(TABLES)})
MESSAGE_TYPE = Schema("the message-type table", {
    "name": Key(Text("a C type name", pattern=IDENTIFIER)),
    "python_name": Key(Text("a Python class name", pattern=IDENTIFIER)),
    "undefined": Key(MEMBER_NAME),
    "extended": Key(MEMBER_VALUES),
    "register_before": Key(MESSAGE_NAME),
    "messages": Key(ListOf("a list of message class names", MESSAGE_NAME)),
})
RECORD = Schema("a record", {
    "name": Key(CLASS_NAME),
    "fields": Key(TABLES),
    "handwritten_class": _optional(Flag()),
    "extra_bindings": _optional(Text("a C++ function name", pattern=IDENTIFIER)),
})

# Fields: one schema per kind. The key that gives a field its kind is looked
# for in this order; `type` gives a string or a scalar, `record` with `flag` an
# optional record.
KIND_KEYS = ("type", "enum", "count", "record", "fixed", "array", "matrix", "list", "block")
_NAME = Key(SNAKE_NAME)
_COUNTED = {"counted_by": Key(SNAKE_NAME), "keeps_count": _optional(Flag())}
_ELEMENT = _choice(*ARRAY_ELEMENTS)
FIELD_KINDS = {
    "scalar": Schema("a scalar field", {"name": _NAME, "type": Key(_choice(*SCALARS, "string"))}),
    "string": Schema("a string field", {
        "name": _NAME, "type": Key(_choice("string")), "python_cstring": _optional(Flag()),
    }),
    "enum": Schema("an enumeration field", {
        "name": _NAME,
        "enum": Key(OneOf(
            "the name of a shared enumeration, a list of member names or a table of member values",
            (Text(), ListOf("a list of member names", MEMBER_NAME), MEMBER_VALUES),
        )),
        "python_names": _optional(TableOf("a table of strings", Text(), MEMBER_PATTERN)),
    }),
    "count": Schema("a count field", {
        "name": _NAME, "count": Key(_choice(*COUNT_TYPES)), "leader": _optional(SNAKE_NAME),
    }),
    "record": Schema("an embedded record", {"name": _NAME, "record": Key(CLASS_NAME)}),
    "optional": Schema("an optional record", {"name": _NAME, "record": Key(CLASS_NAME), "flag": Key(SNAKE_NAME)}),
    "fixed": Schema("a fixed array", {
        "name": _NAME,
        "fixed": Key(_choice(*FIXED_ELEMENTS)),
        "shape": Key(ListOf(
            "a list of one or two positive integers", Integer("a positive integer", 1, 2**31 - 1), lengths=(1, 2)
        )),
    }),
    # Only a counted array takes a prefix of a longer argument: the first n
    # times n elements of a larger matrix, row by row, are no n by n block of it.
    "array": Schema("a counted array", {
        "name": _NAME, "array": Key(_ELEMENT), **_COUNTED, "takes_prefix": _optional(Flag()),
    }),
    "matrix": Schema("a square matrix", {"name": _NAME, "matrix": Key(_ELEMENT), **_COUNTED}),
    "list": Schema("a record list", {"name": _NAME, "list": Key(CLASS_NAME), **_COUNTED}),
}
BLOCKS = {
    "message_header": Schema("the message_header block", {"block": Key(_choice("message_header"))}),
    "metadata_header": Schema("the metadata_header block", {"block": Key(_choice("metadata_header"))}),
    "error_model": Schema("the error_model block", {
        "block": Key(_choice("error_model")),
        "members": _optional(ListOf("a list of member names", MEMBER_NAME)),
    }),
    "integrity": Schema("the integrity block", {"block": Key(_choice("integrity"))}),
}
ANY_BLOCK = Schema("a block", {"block": Key(_choice(*BLOCKS))})
FIELD_KEYS = frozenset(key for schema in (*FIELD_KINDS.values(), *BLOCKS.values()) for key in schema.keys)


def _at(where: str, text: str) -> str:
    return f"{where}: {text}" if where else text


def _check(table: dict, schema: Schema, where: str, neighbours: Iterable[str] = ()) -> None:
    """Checks `table` against `schema`. Keys of `neighbours` (those of the
    other kinds of table that may stand here) are named as not belonging here
    rather than as unknown."""
    for key in table:
        if key not in schema.keys:
            if key in neighbours:
                raise CatalogueError(_at(where, f"key {key!r} does not belong to {schema.description}"))
            raise CatalogueError(_at(where, f"unknown key {key!r}"))
    for key, rule in schema.keys.items():
        if key not in table:
            if rule.required:
                raise CatalogueError(_at(where, f"missing key {key!r}"))
            continue
        problem = rule.form.problem(table[key])
        if problem is not None:
            raise CatalogueError(_at(where, f"key {key!r} must be {rule.form.description}, {problem}"))


def _field_place(record_name: str, index: int, entry: dict) -> str:
    """How messages name a field entry: by its name, by its block, or by its
    place in the record's `fields`."""
    name, block = entry.get("name"), entry.get("block")
    if type(name) is str:
        return f"{record_name}.{name}"
    if type(block) is str and block in BLOCKS:
        return f"{record_name}.{block} block"
    return f"{record_name}.fields[{index}]"


def _field_schema(entry: dict, where: str) -> Schema:
    for key in entry:
        if key not in FIELD_KEYS:
            raise CatalogueError(f"{where}: unknown key {key!r}")
    kinds = [key for key in KIND_KEYS if key in entry]
    if not kinds:
        listed = ", ".join(repr(key) for key in KIND_KEYS[:-1]) + f" or {KIND_KEYS[-1]!r}"
        raise CatalogueError(f"{where}: a field has one of the keys {listed}")
    if len(kinds) > 1:
        raise CatalogueError(f"{where}: keys {kinds[0]!r} and {kinds[1]!r} give the field two kinds")
    kind, value = kinds[0], entry[kinds[0]]
    if kind == "block":
        return BLOCKS[value] if type(value) is str and value in BLOCKS else ANY_BLOCK
    if kind == "type":
        return FIELD_KINDS["string" if value == "string" else "scalar"]
    if kind == "record":
        return FIELD_KINDS["optional" if "flag" in entry else "record"]
    return FIELD_KINDS[kind]


def _repeated(names: Iterable[str]) -> str | None:
    seen: set[str] = set()
    for name in names:
        if name in seen:
            return name
        seen.add(name)
    return None


@contextmanager
def _in(source: str) -> Iterator[None]:
    """Names the catalogue file `source` in the errors raised inside."""
    try:
        yield
    except CatalogueError as error:
        raise CatalogueError(f"{source}: {error}") from None


# --- the model ------------------------------------------------------------------


def _enumeration(class_name: str, field_name: str, entry: list | dict, python_names: dict) -> Enumeration:
    c_name = "Ulvo23" + class_name + camel(field_name)
    prefix = f"ULVO_{snake(class_name).upper()}_{field_name.upper()}_"
    pairs = list(enumerate(entry)) if isinstance(entry, list) else [(value, name) for name, value in entry.items()]
    members = [
        Member(prefix + name, value, python_names.get(name, prefix + name)) for value, name in pairs
    ]
    return Enumeration(c_name, "Ulvo" + c_name[len("Ulvo23"):], members)


def _expand_block(where: str, entry: dict) -> list[dict]:
    block = entry["block"]
    if block == "message_header":
        return [
            {"name": "header", "record": "TypeHeader"},
            {"name": "time_of_validity", "record": "TypeTimestamp"},
        ]
    if block == "metadata_header":
        return [
            {"name": "info", "record": "TypeMetadataheader"},
            {"name": "time_of_validity", "record": "TypeTimestamp"},
        ]
    if block == "error_model":
        members = entry.get("members", ["NONE"])
        repeated = _repeated(members)
        if repeated is not None:
            raise CatalogueError(f"{where}: key 'members' lists {repeated!r} twice")
        return [
            {"name": "error_model", "enum": members},
            {"name": "num_error_model_params", "count": "u16"},
            {"name": "error_model_params", "array": "f64", "counted_by": "num_error_model_params"},
        ]
    assert block == "integrity", block
    return [
        {"name": "num_integrity", "count": "u8"},
        {"name": "integrity", "list": "TypeIntegrity", "counted_by": "num_integrity"},
    ]


def _enum_field(where: str, class_name: str, entry: dict, shared: dict[str, Enumeration]) -> Field:
    name, enum = entry["name"], entry["enum"]
    if isinstance(enum, str):
        if enum not in shared:
            raise CatalogueError(f"{where}: key 'enum' names no shared enumeration {enum!r}")
        if "python_names" in entry:
            raise CatalogueError(f"{where}: key 'python_names' is for an enumeration of the record's own")
        return Field(name, "enum", enum=shared[enum])
    repeated = _repeated(enum)
    if repeated is not None:
        raise CatalogueError(f"{where}: key 'enum' lists {repeated!r} twice")
    python_names = entry.get("python_names", {})
    for member in python_names:
        if member not in enum:
            raise CatalogueError(f"{where}: key 'python_names' names no member {member!r}")
    return Field(name, "enum", enum=_enumeration(class_name, name, enum, python_names), owns_enum=True)


def _field(class_name: str, entry: dict, shared: dict[str, Enumeration]) -> Field:
    """The field of a checked entry."""
    name = entry["name"]
    if entry.get("type") == "string":
        return Field(name, "string", python_cstring=entry.get("python_cstring", False))
    if "type" in entry:
        return Field(name, "scalar", scalar=entry["type"])
    if "enum" in entry:
        return _enum_field(f"{class_name}.{name}", class_name, entry, shared)
    if "count" in entry:
        return Field(name, "count", scalar=entry["count"], leader=entry.get("leader"))
    if "flag" in entry:
        return Field(name, "optional", record=entry["record"], flag=entry["flag"])
    if "record" in entry:
        return Field(name, "record", record=entry["record"])
    if "fixed" in entry:
        return Field(name, "fixed", scalar=entry["fixed"], shape=tuple(entry["shape"]))
    kind = next(kind for kind in ("array", "matrix", "list") if kind in entry)
    element = {"record": entry[kind]} if kind == "list" else {"scalar": entry[kind]}
    return Field(
        name,
        kind,
        counted_by=entry["counted_by"],
        keeps_count=entry.get("keeps_count", False),
        takes_prefix=entry.get("takes_prefix", False),
        **element,
    )


def _record(entry: dict, index: int, source: str, message_names: list[str], shared: dict[str, Enumeration]) -> Record:
    name = entry.get("name")
    _check(entry, RECORD, name if type(name) is str else f"record[{index}]")
    fields: list[Field] = []
    for position, field_entry in enumerate(entry["fields"]):
        where = _field_place(name, position, field_entry)
        _check(field_entry, _field_schema(field_entry, where), where, FIELD_KEYS)
        entries = _expand_block(where, field_entry) if "block" in field_entry else [field_entry]
        fields += [_field(name, e, shared) for e in entries]
    record = Record(
        name,
        fields,
        message_number=message_names.index(name) + 1 if name in message_names else None,
        handwritten_class=entry.get("handwritten_class", False),
        extra_bindings=entry.get("extra_bindings"),
        source=source,
    )
    _link_counts(record)
    return record


def record_files(path: str | Path) -> list[Path]:
    """The record files that go with the catalogue file `path`: every
    records/*.toml beside it, in name order."""
    return sorted(Path(path).parent.glob("records/*.toml"))


def _read(path: Path, name: str) -> dict:
    try:
        with open(path, "rb") as stream:
            return tomllib.load(stream)
    except OSError as error:
        raise CatalogueError(f"{path}: {error.strerror}") from None
    except UnicodeDecodeError as error:
        raise CatalogueError(f"{name}: not valid UTF-8 (byte {error.start} of the file)") from None
    except tomllib.TOMLDecodeError as error:
        raise CatalogueError(f"{name}: {error}") from None


def load(path: str | Path) -> Catalogue:
    path = Path(path)
    top = path.name
    data = _read(path, top)
    with _in(top):
        _check(data, CATALOGUE_FILE, "")
        entry = data["message_type"]
        _check(entry, MESSAGE_TYPE, "message_type")
        repeated = _repeated(entry["messages"])
        if repeated is not None:
            raise CatalogueError(f"message_type: key 'messages' lists {repeated!r} twice")
    sources = [(top, data.get("record", []))]
    for record_file in record_files(path):
        name = record_file.relative_to(path.parent).as_posix()
        content = _read(record_file, name)
        with _in(name):
            _check(content, RECORDS_FILE, "")
        sources.append((name, content.get("record", [])))

    message_names = entry["messages"]
    members = [Member(entry["undefined"], 0, entry["undefined"])]
    members += [
        Member(f"ULVO_{snake(name).upper()}", number, f"ULVO_{snake(name).upper()}")
        for number, name in enumerate(message_names, start=1)
    ]
    members += [Member(name, value, name) for name, value in entry["extended"].items()]
    message_type = Enumeration(entry["name"], entry["python_name"], members)
    shared = {message_type.c_name: message_type}

    records: list[Record] = []
    for source, record_entries in sources:
        with _in(source):
            for index, record_entry in enumerate(record_entries):
                record = _record(record_entry, index, source, message_names, shared)
                if any(r.name == record.name for r in records):
                    raise CatalogueError(f"{record.name}: the record is listed twice")
                records.append(record)

    catalogue = Catalogue(records, message_type, message_names, entry["register_before"])
    _check_references(catalogue)
    with _in(top):
        known = {r.name for r in records}
        missing = [name for name in message_names if name not in known]
        if missing:
            raise CatalogueError(f"message_type: messages without a record: {', '.join(missing)}")
    _mark_owners(catalogue)
    _check_emittable(catalogue)
    return catalogue


def _named_field(record: Record, f: Field, key: str, name: str) -> Field:
    for other in record.fields:
        if other.name == name:
            return other
    raise CatalogueError(f"{record.name}.{f.name}: key {key!r} names no field {name!r}")


def _link_counts(record: Record) -> None:
    names = [f.name for f in record.fields]
    repeated = _repeated(names)
    if repeated is not None:
        raise CatalogueError(f"{record.name}.{repeated}: the field name is used twice")
    for f in record.fields:
        where = f"{record.name}.{f.name}"
        if f.counted_by:
            count = _named_field(record, f, "counted_by", f.counted_by)
            if count.kind != "count":
                raise CatalogueError(f"{where}: key 'counted_by': {f.counted_by} is not a count field")
            if names.index(count.name) > names.index(f.name):
                raise CatalogueError(f"{where}: key 'counted_by': its count field comes after it")
            count.counts.append(f.name)
        if f.kind == "optional":
            flag = _named_field(record, f, "flag", f.flag)
            if flag.kind != "scalar" or flag.scalar != "bool":
                raise CatalogueError(f"{where}: key 'flag': {f.flag} is not a bool")
            if names.index(flag.name) > names.index(f.name):
                raise CatalogueError(f"{where}: key 'flag': its flag comes after it")
    for f in record.fields:
        where = f"{record.name}.{f.name}"
        if f.kind == "count" and not f.counts:
            raise CatalogueError(f"{where}: count field sizes nothing (no field names it in 'counted_by')")
        if f.kind == "count":
            # A count sizing one field follows that field; a shared count names
            # the field whose constructor argument sets it.
            if f.leader is None and f.is_shared_count:
                raise CatalogueError(f"{where}: a shared count names its leader in key 'leader'")
            if f.leader is not None and f.leader not in f.counts:
                raise CatalogueError(f"{where}: leader {f.leader} is not counted by it")
            f.leader = f.leader or f.counts[0]
    for f in record.fields:
        if f.keeps_count:
            count = record.shared_count(f)
            if count is None or count.leader == f.name:
                raise CatalogueError(
                    f"{record.name}.{f.name}: keeps_count is for the followers of a shared count"
                )
        if f.takes_prefix:
            count = record.shared_count(f)
            if count is None or count.leader == f.name:
                raise CatalogueError(
                    f"{record.name}.{f.name}: takes_prefix is for the counted arrays that follow a shared count"
                )
    if record.is_message:
        # The fields of the header block, as the dispatch by message type reads them.
        header = "metadata_header" if record.group == "metadata" else "message_header"
        block = _expand_block(record.name, {"block": header})
        expected = [(e["name"], "record", e["record"]) for e in block]
        if [(f.name, f.kind, f.record) for f in record.fields[:2]] != expected or record.message_number is None:
            raise CatalogueError(f"{record.name}: a message begins with its header block and has a number")


def _check_references(catalogue: Catalogue) -> None:
    """Every nested record and list element is a record of the catalogue, and
    no record holds itself, directly or through others."""
    known = {r.name for r in catalogue.records}
    for record in catalogue.records:
        with _in(record.source):
            for f in record.fields:
                if f.record is not None and f.record not in known:
                    key = "list" if f.kind == "list" else "record"
                    raise CatalogueError(f"{record.name}.{f.name}: key {key!r} names no record {f.record!r}")
    for record in catalogue.records:
        with _in(record.source):
            _check_no_cycle(catalogue, record)


def _check_no_cycle(catalogue: Catalogue, record: Record) -> None:
    def visit(name: str, path: tuple[str, ...]) -> None:
        for nested in catalogue.record(name).nested_records:
            if nested == record.name:
                raise CatalogueError(f"{record.name}: records nest in a cycle: {' -> '.join(path + (nested,))}")
            if nested not in path:
                visit(nested, path + (nested,))

    visit(record.name, (record.name,))


def keeps_unflagged(catalogue: Catalogue, record: Record) -> bool:
    """Whether a record can hold an optional nested record that owns storage
    while its flag is clear (stored by the setter then), itself or in an
    embedded record or list element: its `_free_members` leaves such a record
    alone, so objects release it through the record's `detail::` functions."""
    for f in record.fields:
        if f.kind == "optional" and catalogue.record(f.record).owns_storage:
            return True
        if f.kind in ("record", "list") and keeps_unflagged(catalogue, catalogue.record(f.record)):
            return True
    return False


def _check_emittable(catalogue: Catalogue) -> None:
    """Refuses what the emitters cannot build: an optional record of a class
    that can itself hold an optional record owning storage while that one's
    flag is clear (objects release such records one flag deep only)."""
    for record in catalogue.records:
        with _in(record.source):
            for f in record.fields:
                if f.kind == "optional" and keeps_unflagged(catalogue, catalogue.record(f.record)):
                    raise CatalogueError(
                        f"{record.name}.{f.name}: key 'flag': an optional record cannot hold an optional "
                        f"record that owns storage, and {f.record} does"
                    )


def _mark_owners(catalogue: Catalogue) -> None:
    """A record owns storage when it has a counted array, square matrix, list
    or string, or embeds a record that owns storage."""
    changed = True
    while changed:
        changed = False
        for record in catalogue.records:
            if record.owns_storage:
                continue
            for f in record.fields:
                if f.kind in ("array", "matrix", "list", "string") or (
                    f.kind in ("record", "optional") and catalogue.record(f.record).owns_storage
                ):
                    record.owns_storage = True
                    changed = True
                    break


def dependency_order(catalogue: Catalogue) -> list[Record]:
    """Records ordered so that every nested record comes before its users."""
    done: list[str] = []

    def visit(record: Record, path: tuple[str, ...]) -> None:
        if record.name in done:
            return
        if record.name in path:
            raise CatalogueError(f"records nest in a cycle: {' -> '.join(path)}")
        for nested in record.nested_records:
            visit(catalogue.record(nested), path + (record.name,))
        done.append(record.name)

    for record in catalogue.records:
        visit(record, ())
    return [catalogue.record(name) for name in done]

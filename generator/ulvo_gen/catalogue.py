"""Loads the message catalogue into a small model: records, fields and enumerations.

Everything the emitters need to know about a record is computed here once: the
names that follow from the class name, the kind of every field, which count
field sizes which arrays, and whether a record owns storage.
"""

from __future__ import annotations

import re
import tomllib
from dataclasses import dataclass, field as dataclass_field
from pathlib import Path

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


def _enumeration(class_name: str, field_name: str, entry: list | dict, python_names: dict) -> Enumeration:
    c_name = "Ulvo23" + class_name + camel(field_name)
    prefix = f"ULVO_{snake(class_name).upper()}_{field_name.upper()}_"
    if isinstance(entry, list):
        pairs = list(enumerate(entry))
    elif isinstance(entry, dict):
        pairs = [(value, name) for name, value in entry.items()]
    else:
        raise CatalogueError(f"{class_name}.{field_name}: enum is a list or a table")
    members = [
        Member(prefix + name, value, python_names.get(name, prefix + name)) for value, name in pairs
    ]
    return Enumeration(c_name, "Ulvo" + c_name[len("Ulvo23"):], members)


def _expand_block(entry: dict) -> list[dict]:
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
        return [
            {"name": "error_model", "enum": entry.get("members", ["NONE"])},
            {"name": "num_error_model_params", "count": "u16"},
            {"name": "error_model_params", "array": "f64", "counted_by": "num_error_model_params"},
        ]
    if block == "integrity":
        return [
            {"name": "num_integrity", "count": "u8"},
            {"name": "integrity", "list": "TypeIntegrity", "counted_by": "num_integrity"},
        ]
    raise CatalogueError(f"unknown block {block}")


def _field(class_name: str, entry: dict, shared: dict[str, Enumeration]) -> Field:
    name = entry["name"]
    where = f"{class_name}.{name}"
    if "type" in entry:
        if entry["type"] == "string":
            return Field(name, "string", python_cstring=entry.get("python_cstring", False))
        if entry["type"] not in SCALARS:
            raise CatalogueError(f"{where}: unknown scalar type {entry['type']}")
        return Field(name, "scalar", scalar=entry["type"])
    if "enum" in entry:
        if isinstance(entry["enum"], str):
            return Field(name, "enum", enum=shared[entry["enum"]])
        enum = _enumeration(class_name, name, entry["enum"], entry.get("python_names", {}))
        return Field(name, "enum", enum=enum, owns_enum=True)
    if "count" in entry:
        if entry["count"] not in COUNT_TYPES:
            raise CatalogueError(f"{where}: count fields are u8, u16 or u64")
        return Field(name, "count", scalar=entry["count"], leader=entry.get("leader"))
    if "record" in entry:
        if "flag" in entry:
            return Field(name, "optional", record=entry["record"], flag=entry["flag"])
        return Field(name, "record", record=entry["record"])
    if "fixed" in entry:
        if entry["fixed"] not in FIXED_ELEMENTS or len(entry["shape"]) not in (1, 2):
            raise CatalogueError(f"{where}: fixed arrays are f64 or f32 of shape [N] or [N, N]")
        return Field(name, "fixed", scalar=entry["fixed"], shape=tuple(entry["shape"]))
    for kind in ("array", "matrix"):
        if kind in entry:
            if entry[kind] not in ARRAY_ELEMENTS:
                raise CatalogueError(f"{where}: unknown element type {entry[kind]}")
            return Field(name, kind, scalar=entry[kind], counted_by=entry["counted_by"],
                         keeps_count=entry.get("keeps_count", False),
                         takes_prefix=entry.get("takes_prefix", False))
    if "list" in entry:
        return Field(name, "list", record=entry["list"], counted_by=entry["counted_by"],
                     keeps_count=entry.get("keeps_count", False), takes_prefix=entry.get("takes_prefix", False))
    raise CatalogueError(f"{where}: unknown field kind")


def record_files(path: str | Path) -> list[Path]:
    """The record files that go with the catalogue file `path`: every
    records/*.toml beside it, in name order."""
    return sorted(Path(path).parent.glob("records/*.toml"))


def load(path: str | Path) -> Catalogue:
    with open(path, "rb") as stream:
        data = tomllib.load(stream)
    record_entries = list(data.get("record", []))
    for record_file in record_files(path):
        with open(record_file, "rb") as stream:
            try:
                record_entries += tomllib.load(stream).get("record", [])
            except tomllib.TOMLDecodeError as error:
                raise CatalogueError(f"{record_file.name}: {error}") from error

    entry = data["message_type"]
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
    for record_entry in record_entries:
        name = record_entry["name"]
        fields: list[Field] = []
        for field_entry in record_entry["fields"]:
            entries = _expand_block(field_entry) if "block" in field_entry else [field_entry]
            fields += [_field(name, s, shared) for s in entries]
        record = Record(
            name,
            fields,
            message_number=message_names.index(name) + 1 if name in message_names else None,
            handwritten_class=record_entry.get("handwritten_class", False),
            extra_bindings=record_entry.get("extra_bindings"),
        )
        _link_counts(record)
        if any(r.name == name for r in records):
            raise CatalogueError(f"{name}: the record is listed twice")
        records.append(record)

    catalogue = Catalogue(records, message_type, message_names, entry["register_before"])
    _check_references(catalogue)
    _mark_owners(catalogue)
    return catalogue


def _link_counts(record: Record) -> None:
    names = [f.name for f in record.fields]
    if len(set(names)) != len(names):
        raise CatalogueError(f"{record.name}: duplicate field names")
    for f in record.fields:
        if f.counted_by:
            count = record.field(f.counted_by)
            if count.kind != "count":
                raise CatalogueError(f"{record.name}.{f.name}: {f.counted_by} is not a count field")
            if names.index(count.name) > names.index(f.name):
                raise CatalogueError(f"{record.name}.{f.name}: its count field comes after it")
            count.counts.append(f.name)
        if f.kind == "optional":
            flag = record.field(f.flag)
            if flag.kind != "scalar" or flag.scalar != "bool":
                raise CatalogueError(f"{record.name}.{f.name}: flag {f.flag} is not a bool")
            if names.index(flag.name) > names.index(f.name):
                raise CatalogueError(f"{record.name}.{f.name}: its flag comes after it")
    for f in record.fields:
        if f.kind == "count" and not f.counts:
            raise CatalogueError(f"{record.name}.{f.name}: count field sizes nothing")
        if f.kind == "count":
            # A count sizing one field follows that field; a shared count names
            # the field whose constructor argument sets it.
            if f.leader is None and f.is_shared_count:
                raise CatalogueError(f"{record.name}.{f.name}: a shared count names its leader")
            if f.leader is not None and f.leader not in f.counts:
                raise CatalogueError(f"{record.name}.{f.name}: leader {f.leader} is not counted by it")
            f.leader = f.leader or f.counts[0]
    for f in record.fields:
        if f.keeps_count:
            count = record.shared_count(f)
            if count is None or count.leader == f.name:
                raise CatalogueError(f"{record.name}.{f.name}: keeps_count is for the followers of a shared count")
        if f.takes_prefix:
            # Only an array's first n elements are a sound part of a longer
            # argument: the first n times n elements of a larger matrix, row
            # by row, are no n by n block of it.
            count = record.shared_count(f)
            if f.kind != "array" or count is None or count.leader == f.name:
                raise CatalogueError(
                    f"{record.name}.{f.name}: takes_prefix is for the counted arrays that follow a shared count")
    if record.is_message:
        first = record.fields[0]
        expected = "TypeMetadataheader" if record.group == "metadata" else "TypeHeader"
        if first.kind != "record" or first.record != expected or record.message_number is None:
            raise CatalogueError(f"{record.name}: a message begins with its header block and has a number")


def _check_references(catalogue: Catalogue) -> None:
    known = {r.name for r in catalogue.records}
    for record in catalogue.records:
        for nested in record.nested_records:
            if nested not in known:
                raise CatalogueError(f"{record.name}: unknown record {nested}")
    if not re.fullmatch(r"[A-Z]\w*", catalogue.message_type_before):
        raise CatalogueError("register_before names a class")
    missing = [name for name in catalogue.message_names if name not in known]
    if missing:
        raise CatalogueError(f"messages without a record: {', '.join(missing)}")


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

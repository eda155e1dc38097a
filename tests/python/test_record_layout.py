"""In-memory layout of every record of the data library.

Native callers share the records' layout, which is the platform's standard C
layout of the catalogue's fields in order. For each record of the catalogue,
ctypes lays out that structure on its own; the record's `_new` function
(exported by the module's file) is called with a distinct value for every
field, and every field is read back through the ctypes structure. A field of
another width, order or alignment than the catalogue says moves what follows
it, on 32-bit ARM as on x86_64.
"""

import ctypes
import itertools

import pytest

from catalogue_model import load_catalogue

SCALARS = {
    "bool": ctypes.c_bool,
    "i8": ctypes.c_int8,
    "u8": ctypes.c_uint8,
    "i16": ctypes.c_int16,
    "u16": ctypes.c_uint16,
    "i32": ctypes.c_int32,
    "u32": ctypes.c_uint32,
    "i64": ctypes.c_int64,
    "u64": ctypes.c_uint64,
    "f32": ctypes.c_float,
    "f64": ctypes.c_double,
}
ENUM = ctypes.c_int32  # every enumeration is 32 bits wide
COUNT = 2  # elements of every counted array and list (n of a square matrix)


CATALOGUE = load_catalogue()


class Records:
    """ctypes structures of the catalogue's records, and records made through
    their `_new` functions with distinct field values."""

    def __init__(self, library):
        self.library = library
        self.structures = {}
        self.values = itertools.count(1)

    def structure(self, name):
        if name not in self.structures:
            members = [(f.name, self.member_type(f)) for f in CATALOGUE.record(name).fields]
            self.structures[name] = type("Ulvo23" + name, (ctypes.Structure,), {"_fields_": members})
        return self.structures[name]

    def member_type(self, f):
        if f.kind in ("scalar", "count"):
            return SCALARS[f.scalar]
        if f.kind == "enum":
            return ENUM
        if f.kind in ("record", "optional"):
            return self.structure(f.record)
        if f.kind == "fixed":
            return SCALARS[f.scalar] * f.fixed_size
        if f.kind in ("array", "matrix"):
            return ctypes.POINTER(SCALARS[f.scalar])
        if f.kind == "list":
            return ctypes.POINTER(self.structure(f.record))
        if f.kind == "string":
            return ctypes.c_char_p
        raise AssertionError(f"no layout known for the field kind {f.kind}")

    def value(self, scalar):
        n = next(self.values) % 100 + 1
        if scalar == "bool":
            return True
        if scalar in ("f32", "f64"):
            return n + 0.5
        return n

    def new(self, name, made):
        """A record made by `_new` and the values given for its fields. The
        records made for its arguments are appended to `made` as (name,
        pointer), to be released once `_new` has copied them."""
        record = CATALOGUE.record(name)
        arguments, types, expected, buffers = [], [], {}, []
        for f in record.fields:
            if f.kind in ("scalar", "count", "enum"):
                ctype = ENUM if f.kind == "enum" else SCALARS[f.scalar]
                value = COUNT if f.kind == "count" else self.value("i32" if f.kind == "enum" else f.scalar)
                arguments.append(value)
                types.append(ctype)
            elif f.kind in ("record", "optional"):
                pointer, value = self.new(f.record, made)
                made.append((f.record, pointer))
                arguments.append(pointer)
                types.append(ctypes.c_void_p)
            elif f.kind in ("fixed", "array", "matrix"):
                size = f.fixed_size if f.kind == "fixed" else COUNT * COUNT if f.kind == "matrix" else COUNT
                value = [self.value(f.scalar) for _ in range(size)]
                buffers.append((SCALARS[f.scalar] * size)(*value))
                arguments.append(ctypes.cast(buffers[-1], ctypes.c_void_p))
                types.append(ctypes.c_void_p)
            elif f.kind == "list":
                elements = [self.new(f.record, made) for _ in range(COUNT)]
                made.extend((f.record, pointer) for pointer, _ in elements)
                element = self.structure(f.record)
                # The elements side by side, as the record's storage holds them.
                buffers.append((element * COUNT)(*[self.view(f.record, pointer) for pointer, _ in elements]))
                arguments.append(ctypes.cast(buffers[-1], ctypes.c_void_p))
                types.append(ctypes.c_void_p)
                value = [values for _, values in elements]
            elif f.kind == "string":
                value = b"text %d" % self.value("i32")
                arguments.append(value)
                types.append(ctypes.c_char_p)
            else:
                raise AssertionError(f"no layout known for the field kind {f.kind}")
            expected[f.name] = value
        new = getattr(self.library, record.function("new"))
        new.argtypes = types
        new.restype = ctypes.c_void_p
        pointer = new(*arguments)
        assert pointer, f"{record.function('new')} returned a null pointer"
        return pointer, expected

    def view(self, name, pointer):
        return ctypes.cast(pointer, ctypes.POINTER(self.structure(name))).contents

    def free(self, name, pointer):
        free = getattr(self.library, CATALOGUE.record(name).function("free"))
        free.argtypes = [ctypes.c_void_p]
        free(pointer)

    def read(self, name, instance, follow):
        """The field values of a record, as `new` describes them; with
        `follow` false, storage pointers only as whether they are set."""
        values = {}
        for f in CATALOGUE.record(name).fields:
            member = getattr(instance, f.name)
            if f.kind in ("record", "optional"):
                values[f.name] = self.read(f.record, member, follow)
            elif f.kind == "fixed":
                values[f.name] = list(member)
            elif f.kind in ("array", "matrix", "list") and not follow:
                values[f.name] = bool(member)
            elif f.kind in ("array", "matrix"):
                values[f.name] = [member[i] for i in range(COUNT * COUNT if f.kind == "matrix" else COUNT)]
            elif f.kind == "list":
                values[f.name] = [self.read(f.record, member[i], follow) for i in range(COUNT)]
            else:
                values[f.name] = member
        return values

    def shallow(self, name, values):
        """`values` of a record with storage pointers as whether they are set."""
        result = dict(values)
        for f in CATALOGUE.record(name).fields:
            if f.kind in ("record", "optional"):
                result[f.name] = self.shallow(f.record, values[f.name])
            elif f.kind in ("array", "matrix", "list"):
                result[f.name] = True
        return result


@pytest.fixture(scope="module")
def records(module_file):
    return Records(ctypes.CDLL(str(module_file)))


@pytest.mark.parametrize("name", [r.name for r in CATALOGUE.records])
def test_fields_sit_where_the_platform_lays_them_out(records, name):
    made = []
    try:
        pointer, expected = records.new(name, made)
        made.append((name, pointer))
        record = records.view(name, pointer)
        # Every value in place before any storage pointer is followed.
        assert records.read(name, record, follow=False) == records.shallow(name, expected)
        assert records.read(name, record, follow=True) == expected
    finally:
        for record, nested in made:
            records.free(record, nested)

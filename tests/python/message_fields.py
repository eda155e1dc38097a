"""Field tables of the message tests.

A message test lists, per class, the fields after header and time_of_validity
as rows (field, kind, value the object is built with, value the setter is
given). The helpers here build such rows and turn values and getter results
into comparable forms by the kind of the field:

    enum       an enumeration member
    f64        a float
    int, u32   an int
    bool       a bool
    fixed      a fixed array of float64 (its shape is the value's)
    matrix     a square matrix of float64: a 2-D value keeps its shape, any
               other reads back as shape (0, 0)
    counted    a counted array of float64, read back flat
    bytes      a counted array of uint8, read back flat
    counted_i8, counted_i32, counted_i64
               a counted array of int8, int32 or int64, read back flat
    list       a list of TypeIntegrity entries
    record     a wrapper object (a remote point, ...), compared through all its getters
    records    a list of wrapper objects (directions, ...), likewise

A MessageTable holds such rows for a group of classes and the checks every
class of the group shares.
"""

import enum

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from message_set import header_values

MT = ulvo.UlvoMessageType
INT64_MIN, INT64_MAX = -(2**63), 2**63 - 1
RESERVED = ulvo.UlvoTypeIntegrityIntegrityMethod["ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED "]


def make_header(message_type=MT.ULVO_MEASUREMENT_IMU, vendor=11, device=22, context=33, sequence=44):
    return ulvo.TypeHeader(message_type, vendor, device, context, sequence)


def integrity(*values):
    return [ulvo.TypeIntegrity(RESERVED, value) for value in values]


def enum_members(enumeration_name):
    """First and last member of an enumeration (the same for one-member ones)."""
    members = list(getattr(ulvo, enumeration_name))
    return members[0], members[-1]


def enum_field(class_name, field, camel):
    """The row of an enumeration field: built with its last member, set to its first."""
    first, last = enum_members("Ulvo" + class_name + camel)
    return (field, "enum", last, first)


def error_model_fields(class_name):
    return [
        enum_field(class_name, "error_model", "ErrorModel"),
        ("error_model_params", "counted", np.array([[1.5, -2.0, 3.0], [4.0, np.nan, 6.0]]),
         np.array([7.0, 8.0])),
    ]


def record_form(obj):
    """The class of a wrapper object and the form of every field it holds, read
    through its getters in field order (nested objects likewise); None for an
    object that holds no record."""
    cls = type(obj)
    getters = [name for name in vars(cls) if name.startswith("get_")]
    try:
        return (cls.__name__, [(name, value_form(getattr(obj, name)())) for name in getters])
    except RuntimeError as error:
        assert str(error) == f"{cls.__name__} is holding a null pointer to ULVO-C data!"
        return None


def value_form(value):
    if isinstance(value, np.ndarray):
        return ("array", value.dtype.type, value.shape, repr(value.ravel().tolist()))
    if isinstance(value, list):
        return [value_form(entry) for entry in value]
    if isinstance(value, (enum.Enum, bool, int)):
        return (type(value), value)
    if isinstance(value, float):
        return ("float", repr(value))
    return record_form(value)


# The element type of each kind of counted array.
COUNTED = {"counted": np.float64, "bytes": np.uint8, "counted_i8": np.int8, "counted_i32": np.int32,
           "counted_i64": np.int64}


def integrity_form(entries):
    """The entries of an integrity list, as text (a value may be NaN)."""
    return ("list", repr([(e.get_integrity_method(), e.get_integrity_value()) for e in entries]))


def expected_form(kind, value):
    """What the getter of a field of this kind returns for the value it was given."""
    if kind == "fixed":
        return ("array", np.float64, value.shape, value.ravel().tolist())
    if kind == "matrix":
        value = np.asarray(value, dtype=np.float64)
        if value.ndim != 2:
            return ("array", np.float64, (0, 0), [])
        return ("array", np.float64, value.shape, value.ravel().tolist())
    if kind in COUNTED:
        value = np.asarray(value, dtype=COUNTED[kind])
        return ("array", COUNTED[kind], (value.size,), value.ravel().tolist())
    if kind == "list":
        return integrity_form(value)
    if kind == "record":
        return ("record", record_form(value))
    if kind == "records":
        return ("records", [record_form(e) for e in value])
    if kind == "f64":
        return ("float", repr(float(value)))
    return (kind, value)


def actual_form(kind, result):
    if kind in ("fixed", "matrix", *COUNTED):
        assert isinstance(result, np.ndarray)
        return ("array", result.dtype.type, result.shape, result.ravel().tolist())
    if kind == "list":
        assert isinstance(result, list) and all(type(e) is ulvo.TypeIntegrity for e in result)
        return integrity_form(result)
    if kind == "record":
        return ("record", record_form(result))
    if kind == "records":
        assert isinstance(result, list)
        return ("records", [record_form(e) for e in result])
    if kind == "f64":
        assert type(result) is float
        return ("float", repr(result))
    if kind == "enum":
        return (kind, result)
    assert type(result) is {"int": int, "u32": int, "bool": bool}[kind]
    return (kind, result)


def nan_safe(form):
    """NaN compares unequal to itself: compare the textual form of array values."""
    if form[0] == "array":
        return form[:3] + (repr(form[3]),)
    return form


class MessageTable:
    """A group of message classes under test: per class its message type and its
    rows of fields. Builds objects with the rows' first values, reads an object's
    whole state in comparable forms, and holds the checks the classes share.

    The constructor's first argument, the lead, is the header here. A group led
    by something else (the metadata's info) overrides the lead methods; one with
    kinds of its own overrides actual and expected.
    """

    lead = "header"
    ELAPSED = INT64_MAX  # the time of validity of built objects
    OTHER_ELAPSED = INT64_MIN  # the time of validity the round trip sets

    def __init__(self, message_types, fields, make_fields=None, change=None):
        """make_fields gives the rows with fresh argument objects on every call
        (by default the rows themselves). change, given with make_fields,
        changes an argument object in place: the round trip then checks that
        the object built holds copies of its arguments."""
        self.message_types = message_types
        self.fields = fields
        self.make_fields = make_fields if make_fields is not None else lambda: fields
        self.change = change

    # --- the lead

    def make_lead(self, name):
        return make_header(self.message_types[name])

    def built_lead(self, name):
        """What make_lead's lead holds, as expected_lead_forms takes it."""
        return (self.message_types[name], 11, 22, 33, 44)

    def other_lead(self):
        """A lead unlike any make_lead makes, and what it holds."""
        held = (MT.ULVO_UNDEFINED, 0, 2**64 - 1, 2**32 - 1, 2**16 - 1)
        return make_header(*held), held

    def change_lead(self, obj):
        """Changes the lead an object holds."""
        obj.set_vendor_id(9)

    def lead_forms(self, obj):
        """The header as get_header returns it, and as the message base reads it."""
        return [("header", header_values(obj.get_header())), ("base", header_values(obj))]

    def expected_lead_forms(self, held):
        return [("header", held), ("base", held)]

    # --- the fields

    def actual(self, kind, result):
        return nan_safe(actual_form(kind, result))

    def expected(self, kind, value):
        return nan_safe(expected_form(kind, value))

    def field_names(self, name):
        """Every field the constructor takes, in order."""
        return [self.lead, "time_of_validity"] + [field for field, _, _, _ in self.fields[name]]

    def build(self, name, lead=None, **overrides):
        lead = lead if lead is not None else self.make_lead(name)
        args = [lead, ulvo.TypeTimestamp(self.ELAPSED)]
        args += [overrides.get(field, first) for field, _, first, _ in self.make_fields()[name]]
        return getattr(ulvo, name)(*args)

    def state(self, obj, name):
        forms = self.lead_forms(obj) + [("time", obj.get_time_of_validity().get_elapsed_nsec())]
        forms += [self.actual(kind, getattr(obj, "get_" + field)()) for field, kind, _, _ in self.fields[name]]
        return forms

    def built_state(self, name, lead, elapsed, values):
        """The state of an object whose lead holds lead (as expected_lead_forms
        takes it) and whose fields were given values."""
        forms = self.expected_lead_forms(lead) + [("time", elapsed)]
        forms += [self.expected(kind, value) for (_, kind, _, _), value in zip(self.fields[name], values)]
        return forms

    # --- shared checks

    def check_round_trip(self, name):
        """Every field reads back what the object was built with, held as a
        copy (where the table can change arguments); each setter replaces its
        own field and no other; an object built from what the getters return
        holds the same, on its own."""
        rows = self.make_fields()[name]
        obj = self.build(name, **{field: first for field, _, first, _ in rows})
        assert isinstance(obj, ulvo.TypeHeader)
        values = [first for _, _, first, _ in rows]
        assert self.state(obj, name) == self.built_state(name, self.built_lead(name), self.ELAPSED, values)

        # The arguments were copied: changing them afterwards changes nothing.
        if self.change is not None:
            for first in values:
                self.change(first)
            values = [first for _, _, first, _ in self.make_fields()[name]]
            assert self.state(obj, name) == self.built_state(name, self.built_lead(name), self.ELAPSED, values)

        # Each setter replaces its own field and no other.
        lead, held = self.other_lead()
        assert getattr(obj, "set_" + self.lead)(lead) is None
        assert obj.set_time_of_validity(ulvo.TypeTimestamp(self.OTHER_ELAPSED)) is None
        assert self.state(obj, name) == self.built_state(name, held, self.OTHER_ELAPSED, values)
        for index, (field, _, _, second) in enumerate(rows):
            assert getattr(obj, "set_" + field)(second) is None
            values[index] = second
            assert self.state(obj, name) == self.built_state(name, held, self.OTHER_ELAPSED, values), field

        # An object built from what the getters return holds the same, on its own.
        rebuilt = getattr(ulvo, name)(*[getattr(obj, "get_" + field)() for field in self.field_names(name)])
        assert self.state(rebuilt, name) == self.state(obj, name)
        for field, _, first, _ in self.make_fields()[name]:
            getattr(obj, "set_" + field)(first)
        self.change_lead(obj)
        assert self.state(rebuilt, name) == self.built_state(name, held, self.OTHER_ELAPSED, values)

    def check_accessors_in_field_order(self, name):
        """The class binds a getter and a setter per field, in field order, and
        no other; no count (num_...) has an accessor unless it is a field."""
        cls = getattr(ulvo, name)
        fields = self.field_names(name)
        accessors = [a for a in vars(cls) if a.startswith(("get_", "set_"))]
        assert accessors == [f"{kind}_{field}" for field in fields for kind in ("get", "set")]
        counts = [a for a in dir(cls) if a.startswith(("get_num_", "set_num_"))]
        assert all(a[len("get_"):] in fields for a in counts), counts

    def check_refused(self, name, field, value, error, match=None, build=True):
        """Setting the field to the value raises error and changes nothing;
        building with it raises error too (unless build is false). Returns the
        object the setter was called on."""
        obj = self.build(name)
        before = self.state(obj, name)
        with pytest.raises(error, match=match):
            getattr(obj, "set_" + field)(value)
        assert self.state(obj, name) == before
        if build:
            with pytest.raises(error, match=match):
                self.build(name, **{field: value})
        return obj

"""Field tables of the message tests.

A message test lists, per class, the fields after header and time_of_validity
as rows (field, kind, value the object is built with, value the setter is
given). The helpers here build such rows and turn values and getter results
into comparable forms by the kind of the field:

    enum       an enumeration member
    f64        a float
    u32, bool  an int, a bool
    fixed      a fixed array of float64 (its shape is the value's)
    matrix     a square matrix of float64: a 2-D value keeps its shape, any
               other reads back as shape (0, 0)
    counted    a counted array of float64, read back flat
    bytes      a counted array of uint8, read back flat
    list       a list of TypeIntegrity entries
    record     a wrapper object (a remote point, ...), compared through all its getters
    records    a list of wrapper objects (directions, ...), likewise
"""

import enum

import numpy as np

import ulvo23_xtensor as ulvo

MT = ulvo.UlvoMessageType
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


def expected_form(kind, value):
    """What the getter of a field of this kind returns for the value it was given."""
    if kind == "fixed":
        return ("array", np.float64, value.shape, value.ravel().tolist())
    if kind == "matrix":
        value = np.asarray(value, dtype=np.float64)
        if value.ndim != 2:
            return ("array", np.float64, (0, 0), [])
        return ("array", np.float64, value.shape, value.ravel().tolist())
    if kind == "counted":
        value = np.asarray(value, dtype=np.float64)
        return ("array", np.float64, (value.size,), value.ravel().tolist())
    if kind == "bytes":
        value = np.asarray(value, dtype=np.uint8)
        return ("array", np.uint8, (value.size,), value.ravel().tolist())
    if kind == "list":
        return ("list", [(e.get_integrity_method(), e.get_integrity_value()) for e in value])
    if kind == "record":
        return ("record", record_form(value))
    if kind == "records":
        return ("records", [record_form(e) for e in value])
    if kind == "f64":
        return ("float", repr(float(value)))
    return (kind, value)


def actual_form(kind, result):
    if kind in ("fixed", "matrix", "counted", "bytes"):
        assert isinstance(result, np.ndarray)
        return ("array", result.dtype.type, result.shape, result.ravel().tolist())
    if kind == "list":
        assert isinstance(result, list) and all(type(e) is ulvo.TypeIntegrity for e in result)
        return ("list", [(e.get_integrity_method(), e.get_integrity_value()) for e in result])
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
    assert type(result) is {"u32": int, "bool": bool}[kind]
    return (kind, result)


def nan_safe(form):
    """NaN compares unequal to itself: compare the textual form of array values."""
    if form[0] == "array":
        return form[:3] + (repr(form[3]),)
    return form

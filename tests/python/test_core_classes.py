"""Constructors, accessors and argument conversion of the five core classes:
TypeHeader, TypeTimestamp, TypeSatnavTime, TypeIntegrity and TypeMetadataheader."""

import math

import pytest

import ulvo23_xtensor as ulvo

from isolation import assert_raises_in_child
from message_set import header_values

MT = ulvo.UlvoMessageType
REF = ulvo.UlvoTypeSatnavTimeTimeReference
RESERVED = ulvo.UlvoTypeIntegrityIntegrityMethod["ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED "]

U16, U32, U64 = 2**16 - 1, 2**32 - 1, 2**64 - 1
I64_MIN, I64_MAX = -(2**63), 2**63 - 1


def plain(value):
    """A comparable form of a getter's result: headers by their five values,
    floats with NaN equal to itself."""
    if isinstance(value, ulvo.TypeHeader):
        return ("header",) + header_values(value)
    if isinstance(value, float) and math.isnan(value):
        return "nan"
    return value


def make_header(message_type=MT.ULVO_MEASUREMENT_IMU, vendor=1, device=2, context=3, sequence=4):
    return ulvo.TypeHeader(message_type, vendor, device, context, sequence)


# Per class: its fields in order, each with the value the object is built with
# and a second value each setter is then given. Extremes of every integer width
# are part of the values.
FIELDS = {
    "TypeHeader": [
        ("message_type", MT.ULVO_MEASUREMENT_IMU, MT.ULVO_EXTENDED_END),
        ("vendor_id", U32, 0),
        ("device_id", U64, 7),
        ("context_id", 0, U32),
        ("sequence_id", U16, 1),
    ],
    "TypeTimestamp": [
        ("elapsed_nsec", I64_MIN, I64_MAX),
    ],
    "TypeSatnavTime": [
        ("week_number", U16, 0),
        # stored unchanged: no week-rollover correction by the accessors
        ("seconds_of_week", 1.0e9, -0.25),
        ("time_reference", REF.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GLONASS,
         REF.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS),
    ],
    "TypeIntegrity": [
        ("integrity_method", RESERVED, RESERVED),
        ("integrity_value", 0.5, math.nan),
    ],
    "TypeMetadataheader": [
        ("header", make_header(MT.ULVO_METADATA_IMU, U32, U64, U32, U16),
         make_header(MT.ULVO_UNDEFINED, 0, 0, 0, 0)),
        ("sensor_description", "IMU \u00e9\u4e2d", ""),
        ("delta_t_nom", 0.01, -math.inf),
        ("timestamp_clock_id", 255, 0),
        ("digits_of_precision", 0, 255),
    ],
}


def build(name):
    return getattr(ulvo, name)(*[first for _, first, _ in FIELDS[name]])


def state(obj, name):
    return [plain(getattr(obj, "get_" + field)()) for field, _, _ in FIELDS[name]]


@pytest.mark.parametrize("name", FIELDS)
def test_constructor_getters_and_setters(name):
    obj = build(name)
    expected = [plain(first) for _, first, _ in FIELDS[name]]
    assert state(obj, name) == expected
    # Each setter changes its own field and no other.
    for index, (field, _, second) in enumerate(FIELDS[name]):
        assert getattr(obj, "set_" + field)(second) is None
        expected[index] = plain(second)
        assert state(obj, name) == expected, field


@pytest.mark.parametrize("name", FIELDS)
def test_objects_from_the_same_arguments_are_independent(name):
    first, second = build(name), build(name)
    for field, _, value in FIELDS[name]:
        getattr(first, "set_" + field)(value)
    assert state(second, name) == [plain(v) for _, v, _ in FIELDS[name]]


def test_metadataheader_header_crosses_by_copy():
    header = make_header(MT.ULVO_METADATA_GENERIC, 10, 20, 30, 40)
    info = ulvo.TypeMetadataheader(header, "abc", 1.0, 2, 3)
    # The argument changed afterwards does not reach the object.
    header.set_vendor_id(99)
    assert info.get_header().get_vendor_id() == 10
    # A getter's result changed does not reach the object...
    result = info.get_header()
    result.set_device_id(77)
    assert info.get_header().get_device_id() == 20
    # ...and the object changed does not reach an earlier result.
    info.set_header(make_header(MT.ULVO_METADATA_IMU, 1, 2, 3, 4))
    assert header_values(result) == (MT.ULVO_METADATA_GENERIC, 10, 77, 30, 40)
    # Same for the setter's argument.
    replacement = make_header(MT.ULVO_METADATA_IMU, 5, 6, 7, 8)
    info.set_header(replacement)
    replacement.set_context_id(0)
    assert info.get_header().get_context_id() == 7


def test_metadataheader_header_keeps_the_message_type_it_is_given():
    info = ulvo.TypeMetadataheader(make_header(MT.ULVO_UNDEFINED), "", 0.0, 0, 0)
    assert info.get_header().get_message_type() is MT.ULVO_UNDEFINED


@pytest.mark.parametrize(
    "description, expected",
    [
        (b"bytes", "bytes"),
        (bytearray(b"array"), "array"),
        ("caf\u00e9", "caf\u00e9"),
        ("caf\u00e9".encode(), "caf\u00e9"),
        ("", ""),
    ],
)
def test_sensor_description_conversion(description, expected):
    built = ulvo.TypeMetadataheader(make_header(), description, 0.0, 0, 0)
    assert built.get_sensor_description() == expected
    changed = ulvo.TypeMetadataheader(make_header(), "before", 0.0, 0, 0)
    changed.set_sensor_description(description)
    assert changed.get_sensor_description() == expected


# Text that could not be read back whole: refused, not cut at the NUL or stored
# as bytes that no getter can decode.
@pytest.mark.parametrize(
    "description",
    ["ab\0cd", "\0tail", b"a\0", bytearray(b"\0"), b"\xff", bytearray(b"caf\xe9"), b"\xc3", "\ud800"],
)
def test_sensor_description_refuses_nul_and_invalid_utf8(description):
    with pytest.raises(ValueError):
        ulvo.TypeMetadataheader(make_header(), description, 0.0, 0, 0)
    info = ulvo.TypeMetadataheader(make_header(), "kept", 0.0, 0, 0)
    with pytest.raises(ValueError):
        info.set_sensor_description(description)
    assert info.get_sensor_description() == "kept"


def test_none_sensor_description_in_constructor_is_runtime_error():
    with pytest.raises(RuntimeError):
        ulvo.TypeMetadataheader(make_header(), None, 0.0, 0, 0)


def test_none_sensor_description_in_setter_is_type_error():
    info = ulvo.TypeMetadataheader(make_header(), "kept", 0.0, 0, 0)
    with pytest.raises(TypeError):
        info.set_sensor_description(None)
    assert info.get_sensor_description() == "kept"


# --- arguments that do not convert -------------------------------------------------------------

# Each case: a call that must fail with TypeError, and a check that the object it
# targets (if any) is unchanged afterwards.
HEADER = make_header()
STAMP = ulvo.TypeTimestamp(5)
SATNAV = ulvo.TypeSatnavTime(10, 1.5, REF.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS)
INTEGRITY = ulvo.TypeIntegrity(RESERVED, 0.5)
INFO = ulvo.TypeMetadataheader(make_header(), "info", 1.0, 2, 3)

TYPE_ERRORS = {
    # an int where an enumeration member is expected
    "int message type in __init__": lambda: ulvo.TypeHeader(13, 1, 2, 3, 4),
    "int message type in setter": lambda: HEADER.set_message_type(13),
    "int time reference": lambda: ulvo.TypeSatnavTime(1, 0.0, 0),
    "int integrity method": lambda: ulvo.TypeIntegrity(17, 0.5),
    "member of another enumeration": lambda: HEADER.set_message_type(
        REF.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS),
    # integers out of their range, and floats for integers
    "vendor_id -1": lambda: ulvo.TypeHeader(MT.ULVO_UNDEFINED, -1, 0, 0, 0),
    "vendor_id 2**32": lambda: HEADER.set_vendor_id(2**32),
    "device_id 2**64": lambda: HEADER.set_device_id(2**64),
    "device_id -1": lambda: ulvo.TypeHeader(MT.ULVO_UNDEFINED, 0, -1, 0, 0),
    "context_id 2**32": lambda: HEADER.set_context_id(2**32),
    "sequence_id 2**16": lambda: HEADER.set_sequence_id(2**16),
    "sequence_id -1": lambda: ulvo.TypeHeader(MT.ULVO_UNDEFINED, 0, 0, 0, -1),
    "vendor_id float": lambda: HEADER.set_vendor_id(1.0),
    "elapsed_nsec 2**63": lambda: ulvo.TypeTimestamp(2**63),
    "elapsed_nsec below int64": lambda: STAMP.set_elapsed_nsec(-(2**63) - 1),
    "week_number 2**16": lambda: SATNAV.set_week_number(2**16),
    "week_number -1": lambda: ulvo.TypeSatnavTime(-1, 0.0, REF.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS),
    "timestamp_clock_id 256": lambda: INFO.set_timestamp_clock_id(256),
    "digits_of_precision -1": lambda: ulvo.TypeMetadataheader(make_header(), "x", 0.0, 0, -1),
    # None and wrong objects where a class is expected
    "None header in __init__": lambda: ulvo.TypeMetadataheader(None, "x", 0.0, 0, 0),
    "None header in setter": lambda: INFO.set_header(None),
    "timestamp for header": lambda: INFO.set_header(STAMP),
    # None and strings where numbers are expected
    "None for a double": lambda: INTEGRITY.set_integrity_value(None),
    "str for a double": lambda: SATNAV.set_seconds_of_week("1.5"),
    "None for an integer": lambda: STAMP.set_elapsed_nsec(None),
}


def snapshot():
    return (
        header_values(HEADER),
        STAMP.get_elapsed_nsec(),
        (SATNAV.get_week_number(), SATNAV.get_seconds_of_week(), SATNAV.get_time_reference()),
        (INTEGRITY.get_integrity_method(), INTEGRITY.get_integrity_value()),
        (header_values(INFO.get_header()), INFO.get_sensor_description(), INFO.get_delta_t_nom(),
         INFO.get_timestamp_clock_id(), INFO.get_digits_of_precision()),
    )


@pytest.mark.parametrize("call", TYPE_ERRORS.values(), ids=TYPE_ERRORS.keys())
def test_unconvertible_arguments_are_type_errors(call):
    before = snapshot()
    with pytest.raises(TypeError):
        call()
    assert snapshot() == before


def test_int_accepted_for_double():
    integrity = ulvo.TypeIntegrity(RESERVED, 2)
    assert integrity.get_integrity_value() == 2.0 and isinstance(integrity.get_integrity_value(), float)
    integrity.set_integrity_value(-3)
    assert integrity.get_integrity_value() == -3.0


# Each class with its constructor arguments: keywords are refused everywhere,
# under the field's name or the binding library's default name.
@pytest.mark.parametrize("name", FIELDS)
def test_keyword_arguments_are_refused(name):
    cls = getattr(ulvo, name)
    fields = FIELDS[name]
    args = [first for _, first, _ in fields]
    last_field = fields[-1][0]
    for keyword in (last_field, f"arg{len(args) - 1}"):
        with pytest.raises(TypeError):
            cls(*args[:-1], **{keyword: args[-1]})
    obj = cls(*args)
    for field, first, second in fields:
        for keyword in (field, "arg0", "value"):
            with pytest.raises(TypeError):
                getattr(obj, "set_" + field)(**{keyword: second})
        with pytest.raises(TypeError):
            getattr(obj, "get_" + field)(arg0=None)
    assert state(obj, name) == [plain(first) for _, first, _ in fields]


# --- stored values that name no member ---------------------------------------------------------


def fake_member(enumeration, value):
    """A member-typed object carrying a value that names no member: the only
    way Python can hand such a value to a setter."""
    fake = object.__new__(enumeration)
    fake._value_ = value
    return fake


@pytest.mark.parametrize(
    "name, field, enumeration, value",
    [
        ("TypeHeader", "message_type", MT, 50),
        ("TypeHeader", "message_type", MT, -1),
        ("TypeSatnavTime", "time_reference", REF, 7),
        ("TypeIntegrity", "integrity_method", ulvo.UlvoTypeIntegrityIntegrityMethod, 0),
    ],
)
def test_stored_value_without_member_raises_value_error_on_get(name, field, enumeration, value):
    fake = fake_member(enumeration, value)
    # The setter stores it unchecked...
    obj = build(name)
    getattr(obj, "set_" + field)(fake)
    with pytest.raises(ValueError, match=str(value)):
        getattr(obj, "get_" + field)()
    # ...and so does the constructor.
    args = [fake if f == field else first for f, first, _ in FIELDS[name]]
    built = getattr(ulvo, name)(*args)
    with pytest.raises(ValueError):
        getattr(built, "get_" + field)()
    # The other fields are readable and a real member can be stored again.
    for other, first, _ in FIELDS[name]:
        if other != field:
            assert plain(getattr(built, "get_" + other)()) == plain(first)
    member = next(iter(enumeration))
    getattr(built, "set_" + field)(member)
    assert getattr(built, "get_" + field)() is member


def test_message_type_without_member_inside_metadataheader():
    header = make_header()
    header.set_message_type(fake_member(MT, 4096))
    info = ulvo.TypeMetadataheader(header, "x", 0.0, 0, 0)
    copy = info.get_header()
    with pytest.raises(ValueError):
        copy.get_message_type()
    assert copy.get_vendor_id() == 1


def test_every_member_crosses_as_itself():
    header = make_header()
    for member in MT:
        header.set_message_type(member)
        assert header.get_message_type() is member
        assert ulvo.TypeHeader(member, 0, 0, 0, 0).get_message_type() is member
    # A member-typed object that is no member but carries a member's value
    # reads back as that member.
    header.set_message_type(fake_member(MT, 13))
    assert header.get_message_type() is MT.ULVO_MEASUREMENT_IMU


# --- instances that hold no native object ------------------------------------------------------

# `Cls.__new__(Cls)` makes a Python object of a bound class without running
# __init__: it holds no native object at all. Using it must raise, not crash;
# each case runs in its own interpreter so that a crash fails only that case.
UNINITIALISED = {
    "method call": "ulvo.TypeHeader.__new__(ulvo.TypeHeader).get_vendor_id()",
    "setter call": "ulvo.TypeTimestamp.__new__(ulvo.TypeTimestamp).set_elapsed_nsec(1)",
    "header argument of __init__": (
        "ulvo.TypeMetadataheader(ulvo.TypeHeader.__new__(ulvo.TypeHeader), 'x', 0.0, 0, 0)"
    ),
    "header argument of a setter": (
        "info = ulvo.TypeMetadataheader("
        "ulvo.TypeHeader(ulvo.UlvoMessageType.ULVO_UNDEFINED, 0, 0, 0, 0), 'x', 0.0, 0, 0)\n"
        "info.set_header(ulvo.TypeHeader.__new__(ulvo.TypeHeader))"
    ),
}


@pytest.mark.parametrize("statement", UNINITIALISED.values(), ids=UNINITIALISED.keys())
def test_uninitialised_instance_raises(statement, module_dir):
    assert_raises_in_child(module_dir, statement)

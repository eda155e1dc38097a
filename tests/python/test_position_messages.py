"""The position, velocity and magnetic-field measurements: MeasurementDeltaPosition,
MeasurementMagneticField, MeasurementPosition, MeasurementPositionVelocityAttitude
and MeasurementVelocity. Each carries a covariance whose order follows the
array it is given."""

import math

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from message_fields import MT, MessageTable, enum_field, error_model_fields, integrity, make_header
from message_set import header_values

MESSAGE_TYPES = {
    "MeasurementDeltaPosition": MT.ULVO_MEASUREMENT_DELTA_POSITION,
    "MeasurementMagneticField": MT.ULVO_MEASUREMENT_MAGNETIC_FIELD,
    "MeasurementPosition": MT.ULVO_MEASUREMENT_POSITION,
    "MeasurementPositionVelocityAttitude": MT.ULVO_MEASUREMENT_POSITION_VELOCITY_ATTITUDE,
    "MeasurementVelocity": MT.ULVO_MEASUREMENT_VELOCITY,
}


def square(n, offset=0.0):
    """An n by n matrix whose element (i, j) is 10 i + j + offset."""
    return np.fromfunction(lambda i, j: 10 * i + j + offset, (n, n))


COVARIANCE_3X3 = square(3)
COVARIANCE_2X2 = square(2, 0.5)

# Per class, the fields after header and time_of_validity, in order:
# (field, kind, value the object is built with, value the setter is given).
FIELDS = {
    "MeasurementDeltaPosition": [
        enum_field("MeasurementDeltaPosition", "reference_frame", "ReferenceFrame"),
        ("delta_t", "f64", 0.01, math.nan),
        ("term1", "f64", 1.5, -0.0),
        ("term2", "f64", -1e300, math.inf),
        ("term3", "f64", 5e-324, 3.0),
        ("covariance", "matrix", COVARIANCE_3X3, COVARIANCE_2X2),
        *error_model_fields("MeasurementDeltaPosition"),
        ("integrity", "list", integrity(0.5), integrity(1.0, 2.0)),
    ],
    "MeasurementMagneticField": [
        ("x_field_strength", "f64", 2.5e-5, -1.0),
        ("y_field_strength", "f64", math.nan, 0.0),
        ("z_field_strength", "f64", -4.5e-5, -math.inf),
        ("covariance", "matrix", COVARIANCE_3X3, np.zeros((0, 0))),
        *error_model_fields("MeasurementMagneticField"),
        ("integrity", "list", [], integrity(3.0)),
    ],
    "MeasurementPosition": [
        enum_field("MeasurementPosition", "reference_frame", "ReferenceFrame"),
        ("term1", "f64", 0.7, 0.1),
        ("term2", "f64", -1.2, 0.2),
        ("term3", "f64", 120.5, math.nan),
        ("covariance", "matrix", COVARIANCE_3X3, square(6, -1.0)),
        *error_model_fields("MeasurementPosition"),
        ("integrity", "list", integrity(1.0, 2.0), []),
    ],
    "MeasurementPositionVelocityAttitude": [
        enum_field("MeasurementPositionVelocityAttitude", "reference_frame", "ReferenceFrame"),
        ("p1", "f64", 1.0, -1.0),
        ("p2", "f64", 2.0, -2.0),
        ("p3", "f64", 3.0, -3.0),
        ("v1", "f64", 4.0, -4.0),
        ("v2", "f64", 5.0, math.nan),
        ("v3", "f64", 6.0, -6.0),
        ("quaternion", "fixed", np.array([1.0, 0.0, 0.0, 0.0]), np.array([0.0, 1.0, np.nan, -0.5])),
        ("covariance", "matrix", square(9), COVARIANCE_3X3),
        *error_model_fields("MeasurementPositionVelocityAttitude"),
        ("integrity", "list", integrity(7.0), integrity(8.0, 9.0, 10.0)),
    ],
    "MeasurementVelocity": [
        enum_field("MeasurementVelocity", "reference_frame", "ReferenceFrame"),
        ("x", "f64", 0.5, 1.5),
        ("y", "f64", -0.5, -1.5),
        ("z", "f64", 0.0, 2.5),
        ("covariance", "matrix", COVARIANCE_3X3, np.array([[np.nan]])),
        *error_model_fields("MeasurementVelocity"),
        ("integrity", "list", integrity(0.25), integrity(0.75)),
    ],
}

CLASSES = list(FIELDS)


MESSAGES = MessageTable(MESSAGE_TYPES, FIELDS)
build = MESSAGES.build


# --- every field ------------------------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_every_field_round_trips(name):
    MESSAGES.check_round_trip(name)


ENUMERATIONS = {
    "UlvoMeasurementDeltaPositionReferenceFrame": ["NED", "SENSOR_START", "SENSOR_END"],
    "UlvoMeasurementPositionReferenceFrame": ["ECI", "GEODETIC"],
    "UlvoMeasurementPositionVelocityAttitudeReferenceFrame": ["ECI", "GEODETIC"],
    "UlvoMeasurementVelocityReferenceFrame": ["ECI", "ECEF", "NED", "SENSOR"],
    **{f"Ulvo{name}ErrorModel": ["NONE"] for name in CLASSES},
}


@pytest.mark.parametrize("enumeration, members", ENUMERATIONS.items())
def test_enumerations(enumeration, members):
    # ULVO_, the class in upper-case snake form, the field, the member:
    # ULVO_MEASUREMENT_VELOCITY_REFERENCE_FRAME_ECEF.
    class_name = next(name for name in sorted(CLASSES, key=len, reverse=True)
                      if enumeration.startswith("Ulvo" + name))
    field = "REFERENCE_FRAME" if enumeration.endswith("ReferenceFrame") else "ERROR_MODEL"
    prefix = f"{MESSAGE_TYPES[class_name].name}_{field}_"
    assert [(m.name, m.value) for m in getattr(ulvo, enumeration)] == [
        (prefix + member, value) for value, member in enumerate(members)]


# --- the covariance -----------------------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_covariance_takes_its_order_from_the_array(name):
    obj = build(name, covariance=COVARIANCE_3X3)
    assert obj.get_covariance().tolist() == COVARIANCE_3X3.tolist()
    obj.set_covariance(COVARIANCE_2X2)
    result = obj.get_covariance()
    assert result.shape == (2, 2) and result.dtype == np.float64
    assert result.tolist() == COVARIANCE_2X2.tolist()
    obj.set_covariance(square(6))
    assert obj.get_covariance().tolist() == square(6).tolist()
    # Any layout is read in its logical order.
    obj.set_covariance(square(3).T)
    assert obj.get_covariance().tolist() == square(3).T.tolist()

    # One dimension gives order 0: the values are not kept.
    obj.set_covariance(COVARIANCE_3X3.ravel())
    assert obj.get_covariance().shape == (0, 0)
    assert build(name, covariance=np.arange(9.0)).get_covariance().shape == (0, 0)
    assert build(name, covariance=[]).get_covariance().shape == (0, 0)
    assert build(name, covariance=np.zeros((0, 0))).get_covariance().shape == (0, 0)
    # The largest order a count of 8 bits holds.
    obj.set_covariance(square(255))
    assert obj.get_covariance().shape == (255, 255)
    assert obj.get_covariance()[254, 254] == 10 * 254 + 254


def test_returned_covariance_is_a_copy():
    obj = build("MeasurementPosition")
    result = obj.get_covariance()
    result[...] = 99.0
    assert obj.get_covariance().tolist() == COVARIANCE_3X3.tolist()
    argument = square(2)
    obj.set_covariance(argument)
    argument[...] = 55.0
    assert obj.get_covariance().tolist() == square(2).tolist()


def test_quaternion_reads_back_in_order():
    obj = build("MeasurementPositionVelocityAttitude", quaternion=[1, 0, 0, 0])
    result = obj.get_quaternion()
    assert result.shape == (4,) and result.dtype == np.float64
    assert result.tolist() == [1.0, 0.0, 0.0, 0.0]
    obj.set_quaternion((0, 1, 0, 0))
    assert obj.get_quaternion().tolist() == [0.0, 1.0, 0.0, 0.0]
    # p1 to v3 and the covariance are untouched by it
    assert [obj.get_p1(), obj.get_v3()] == [1.0, 6.0]
    assert obj.get_covariance().shape == (9, 9)


# --- arguments refused --------------------------------------------------------------------------

REFUSED = (
    [(name, "covariance", value, "covariance") for name in CLASSES for value in (
        np.zeros((2, 3)), np.zeros((3, 0)), np.zeros((256, 256)))]
    + [("MeasurementPositionVelocityAttitude", "quaternion", value, r"quaternion.*\{4\}") for value in (
        np.zeros(3), np.zeros(5), np.zeros((2, 2)), np.zeros((4, 1)), np.zeros(0), np.float64(1.0))]
    + [(name, "error_model_params", np.zeros(65536), "error_model_params") for name in CLASSES]
    + [(name, "integrity", integrity(*[0.5] * 256), "integrity") for name in CLASSES]
)


@pytest.mark.parametrize("name, field, value, pattern", REFUSED,
                         ids=[f"{n}.{f}-{np.shape(v)}" for n, f, v, _ in REFUSED])
def test_values_the_record_cannot_hold_are_value_errors(name, field, value, pattern):
    MESSAGES.check_refused(name, field, value, ValueError, f"{name}.*{pattern}")


@pytest.mark.parametrize("field", ["covariance", "quaternion", "error_model_params"])
@pytest.mark.parametrize("value", [None, "abc", ulvo.TypeTimestamp(1)], ids=["None", "str", "object"])
def test_unconvertible_arrays_are_type_errors(field, value):
    MESSAGES.check_refused("MeasurementPositionVelocityAttitude", field, value, TypeError)


# --- the message base ---------------------------------------------------------------------------


def test_each_message_answers_header_methods_from_its_own_record():
    messages = {name: build(name, make_header(MESSAGE_TYPES[name], index, 100 + index, 200 + index, index))
                for index, name in enumerate(CLASSES)}
    for index, (name, obj) in enumerate(messages.items()):
        assert isinstance(obj, ulvo.TypeHeader)
        assert type(obj).__bases__ == (ulvo.TypeHeader,)
        own = (MESSAGE_TYPES[name], index, 100 + index, 200 + index, index)
        assert header_values(obj) == own
        assert header_values(obj.get_header()) == own

    # Writing through the inherited setters changes that message's header only.
    changed = messages["MeasurementVelocity"]
    changed.set_message_type(MT.ULVO_EXTENDED_END)
    changed.set_vendor_id(2**32 - 1)
    changed.set_device_id(2**64 - 1)
    changed.set_context_id(0)
    changed.set_sequence_id(2**16 - 1)
    expected = (MT.ULVO_EXTENDED_END, 2**32 - 1, 2**64 - 1, 0, 2**16 - 1)
    assert header_values(changed) == header_values(changed.get_header()) == expected
    assert ulvo.TypeHeader.get_device_id(changed) == 2**64 - 1
    for index, (name, obj) in enumerate(messages.items()):
        if obj is not changed:
            assert header_values(obj) == (MESSAGE_TYPES[name], index, 100 + index, 200 + index, index)


@pytest.mark.parametrize("name", CLASSES)
def test_message_type_is_the_headers(name):
    obj = build(name, make_header(MT.ULVO_UNDEFINED))
    assert obj.get_message_type() is MT.ULVO_UNDEFINED
    obj.set_header(make_header(MT.ULVO_MEASUREMENT_SPEED))
    assert obj.get_message_type() is MT.ULVO_MEASUREMENT_SPEED

"""The eleven scalar-observation measurements."""

import math

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from message_fields import MT, RESERVED, MessageTable, integrity, make_header
from message_set import header_values

# class: (message type, qualifier field or None, kind of the qualifier, observation field)
SCALARS = {
    "MeasurementAccumulatedDistanceTraveled": (
        MT.ULVO_MEASUREMENT_ACCUMULATED_DISTANCE_TRAVELED, "delta_t", "f64", "obs"),
    "MeasurementAltitude": (
        MT.ULVO_MEASUREMENT_ALTITUDE, "reference", "UlvoMeasurementAltitudeReference", "altitude"),
    "MeasurementAngularVelocity1D": (
        MT.ULVO_MEASUREMENT_ANGULAR_VELOCITY_1D, "sensor_type",
        "UlvoMeasurementAngularVelocity1DSensorType", "obs"),
    "MeasurementBarometer": (MT.ULVO_MEASUREMENT_BAROMETER, None, None, "pressure"),
    "MeasurementDeltaRange": (MT.ULVO_MEASUREMENT_DELTA_RANGE, "delta_t", "f64", "obs"),
    "MeasurementDirectionOfMotion2D": (
        MT.ULVO_MEASUREMENT_DIRECTION_OF_MOTION_2D, "reference",
        "UlvoMeasurementDirectionOfMotion2DReference", "obs"),
    "MeasurementHeading": (
        MT.ULVO_MEASUREMENT_HEADING, "reference", "UlvoMeasurementHeadingReference", "obs"),
    "MeasurementMagneticFieldMagnitude": (
        MT.ULVO_MEASUREMENT_MAGNETIC_FIELD_MAGNITUDE, None, None, "field_strength"),
    "MeasurementSpecificForce1D": (
        MT.ULVO_MEASUREMENT_SPECIFIC_FORCE_1D, "sensor_type",
        "UlvoMeasurementSpecificForce1DSensorType", "obs"),
    "MeasurementSpeed": (MT.ULVO_MEASUREMENT_SPEED, "reference", "UlvoMeasurementSpeedReference", "speed"),
    "MeasurementTemperature": (MT.ULVO_MEASUREMENT_TEMPERATURE, None, None, "temperature"),
}

# The qualifier enumerations: member-name prefix and members, valued from 0.
QUALIFIER_MEMBERS = {
    "UlvoMeasurementAltitudeReference": ("ULVO_MEASUREMENT_ALTITUDE_REFERENCE_", ["AGL", "MSL", "HAE"]),
    "UlvoMeasurementAngularVelocity1DSensorType": (
        "ULVO_MEASUREMENT_ANGULAR_VELOCITY_1D_SENSOR_TYPE_", ["INTEGRATED", "SAMPLED"]),
    "UlvoMeasurementDirectionOfMotion2DReference": (
        "ULVO_MEASUREMENT_DIRECTION_OF_MOTION_2D_REFERENCE_", ["NE", "ND", "ED", "SENSOR"]),
    "UlvoMeasurementHeadingReference": (
        "ULVO_MEASUREMENT_HEADING_REFERENCE_", ["TRUE_HEADING", "MAGNETIC_HEADING"]),
    "UlvoMeasurementSpecificForce1DSensorType": (
        "ULVO_MEASUREMENT_SPECIFIC_FORCE_1D_SENSOR_TYPE_", ["INTEGRATED", "SAMPLED"]),
    "UlvoMeasurementSpeedReference": ("ULVO_MEASUREMENT_SPEED_REFERENCE_", ["TAS", "IAS", "WATER", "GROUND"]),
}

MESSAGE_TYPES = {name: message_type for name, (message_type, _, _, _) in SCALARS.items()}


def error_model(name):
    return getattr(ulvo, f"Ulvo{name}ErrorModel")


def fields(name):
    """The rows of a class: (field, kind, value the object is built with,
    value the setter is given) per field after header and time_of_validity."""
    _, qualifier, qualifier_kind, observation = SCALARS[name]
    rows = []
    if qualifier_kind == "f64":
        rows.append((qualifier, "f64", 0.125, math.nan))
    elif qualifier is not None:
        members = list(getattr(ulvo, qualifier_kind))
        rows.append((qualifier, "enum", members[-1], members[0]))
    models = list(error_model(name))
    rows += [
        (observation, "f64", -1.5e300, math.inf),
        ("variance", "f64", math.nan, 0.0),
        ("error_model", "enum", models[-1], models[0]),
        ("error_model_params", "counted", np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]), np.array([-0.5])),
        ("integrity", "list", integrity(0.5), integrity(1.0, math.nan)),
    ]
    return rows


FIELDS = {name: fields(name) for name in SCALARS}
MESSAGES = MessageTable(MESSAGE_TYPES, FIELDS)
build, state = MESSAGES.build, MESSAGES.state


@pytest.mark.parametrize("name", SCALARS)
def test_every_field_round_trips(name):
    MESSAGES.check_round_trip(name)


@pytest.mark.parametrize("name", [n for n, (_, q, kind, _) in SCALARS.items() if kind == "f64"])
def test_delta_t_is_a_float(name):
    obj = build(name, delta_t=3)  # an int converts to float
    assert obj.get_delta_t() == 3.0 and type(obj.get_delta_t()) is float
    with pytest.raises(TypeError):
        obj.set_delta_t(list(error_model(name))[0])


@pytest.mark.parametrize("enumeration, prefix, members",
                         [(e, p, m) for e, (p, m) in QUALIFIER_MEMBERS.items()])
def test_qualifier_enumerations(enumeration, prefix, members):
    assert [(m.name, m.value) for m in getattr(ulvo, enumeration)] == [
        (prefix + member, value) for value, member in enumerate(members)]


@pytest.mark.parametrize("name", SCALARS)
def test_error_model_enumerations(name):
    members = ["NONE", "FOGM"] if name == "MeasurementAltitude" else ["NONE"]
    # The members are named after the message type: ULVO_MEASUREMENT_SPEED_ERROR_MODEL_NONE.
    prefix = SCALARS[name][0].name + "_ERROR_MODEL_"
    assert [(m.name, m.value) for m in error_model(name)] == [
        (prefix + member, value) for value, member in enumerate(members)]


def test_set_header_replaces_the_message_type():
    obj = build("MeasurementHeading")
    assert obj.get_message_type() is MT.ULVO_MEASUREMENT_HEADING
    obj.set_header(make_header(MT.ULVO_MEASUREMENT_SPEED, 5, 6, 7, 8))
    assert obj.get_message_type() is MT.ULVO_MEASUREMENT_SPEED
    assert header_values(obj) == (MT.ULVO_MEASUREMENT_SPEED, 5, 6, 7, 8)
    assert header_values(obj.get_header()) == (MT.ULVO_MEASUREMENT_SPEED, 5, 6, 7, 8)


def fake_member(enumeration, value):
    fake = object.__new__(enumeration)
    fake._value_ = value
    return fake


@pytest.mark.parametrize("name", SCALARS)
def test_error_model_without_member_raises_value_error_on_get(name):
    fake = fake_member(error_model(name), 7)
    obj = build(name)
    obj.set_error_model(fake)  # stored unchecked
    with pytest.raises(ValueError, match="7"):
        obj.get_error_model()
    built = build(name, error_model=fake)
    with pytest.raises(ValueError):
        built.get_error_model()
    # the rest of the message reads normally
    assert math.isnan(built.get_variance())
    assert built.get_error_model_params().tolist() == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]


@pytest.mark.parametrize("name", ["MeasurementHeading", "MeasurementSpeed", "MeasurementAltitude"])
def test_qualifier_without_member_raises_value_error_on_get(name):
    _, qualifier, kind, _ = SCALARS[name]
    obj = build(name)
    getattr(obj, "set_" + qualifier)(fake_member(getattr(ulvo, kind), 7))
    with pytest.raises(ValueError):
        getattr(obj, "get_" + qualifier)()


@pytest.mark.parametrize("name", SCALARS)
def test_counts_are_bounded(name):
    obj = build(name)
    before = state(obj, name)
    with pytest.raises(ValueError, match="error_model_params"):
        obj.set_error_model_params(np.zeros(65536))
    with pytest.raises(ValueError, match="integrity"):
        obj.set_integrity([ulvo.TypeIntegrity(RESERVED, 0.0)] * 256)
    assert state(obj, name) == before
    obj.set_error_model_params(np.ones(65535))
    obj.set_integrity([ulvo.TypeIntegrity(RESERVED, 0.0)] * 255)
    assert obj.get_error_model_params().shape == (65535,)
    assert len(obj.get_integrity()) == 255

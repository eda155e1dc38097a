"""The eleven scalar-observation measurements."""

import math

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

MT = ulvo.UlvoMessageType
RESERVED = ulvo.UlvoTypeIntegrityIntegrityMethod["ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED "]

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

def error_model(name):
    return getattr(ulvo, f"Ulvo{name}ErrorModel")


def make_header(message_type, vendor=1, device=2, context=3, sequence=4):
    return ulvo.TypeHeader(message_type, vendor, device, context, sequence)


def header_values(header):
    return (header.get_message_type(), header.get_vendor_id(), header.get_device_id(),
            header.get_context_id(), header.get_sequence_id())


def fields(name):
    """(field, first value, second value, comparable form) per field in order."""
    message_type, qualifier, qualifier_kind, observation = SCALARS[name]
    rows = [
        ("header", make_header(message_type, 10, 20, 30, 40),
         make_header(MT.ULVO_UNDEFINED, 0, 2**64 - 1, 0, 0), header_values),
        ("time_of_validity", ulvo.TypeTimestamp(-(2**63)), ulvo.TypeTimestamp(2**63 - 1),
         lambda t: t.get_elapsed_nsec()),
    ]
    if qualifier_kind == "f64":
        rows.append((qualifier, 0.125, math.nan, repr))
    elif qualifier is not None:
        members = list(getattr(ulvo, qualifier_kind))
        rows.append((qualifier, members[-1], members[0], lambda m: m))
    models = list(error_model(name))
    rows += [
        (observation, -1.5e300, math.inf, repr),
        ("variance", math.nan, 0.0, repr),
        ("error_model", models[-1], models[0], lambda m: m),
        ("error_model_params", np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]), np.array([-0.5]),
         lambda a: (a.dtype, a.shape, repr(a.tolist()))),
        ("integrity", [ulvo.TypeIntegrity(RESERVED, 0.5)],
         [ulvo.TypeIntegrity(RESERVED, 1.0), ulvo.TypeIntegrity(RESERVED, math.nan)],
         lambda entries: repr([(e.get_integrity_method(), e.get_integrity_value()) for e in entries])),
    ]
    return rows


def state(obj, rows):
    return [form(getattr(obj, "get_" + field)()) for field, _, _, form in rows]


def expected(rows, values):
    forms = []
    for (field, _, _, form), value in zip(rows, values):
        if field == "error_model_params":
            value = np.asarray(value, dtype=np.float64).ravel()
        forms.append(form(value))
    return forms


@pytest.mark.parametrize("name", SCALARS)
def test_build_round_trip_and_rebuild(name):
    cls = getattr(ulvo, name)
    rows = fields(name)
    values = [first for _, first, _, _ in rows]
    obj = cls(*values)
    assert isinstance(obj, ulvo.TypeHeader)
    assert state(obj, rows) == expected(rows, values)
    assert header_values(obj) == (SCALARS[name][0], 10, 20, 30, 40)
    assert obj.get_error_model_params().shape == (6,)

    # Every setter replaces its own field and no other.
    for index, (field, _, second, _) in enumerate(rows):
        assert getattr(obj, "set_" + field)(second) is None
        values[index] = second
        assert state(obj, rows) == expected(rows, values), field
    assert header_values(obj) == (MT.ULVO_UNDEFINED, 0, 2**64 - 1, 0, 0)

    # A second object built from what the getters return equals the first.
    results = [getattr(obj, "get_" + field)() for field, _, _, _ in rows]
    rebuilt = cls(*results)
    assert state(rebuilt, rows) == state(obj, rows)
    # ...and is independent of it.
    obj.set_variance(7.0)
    obj.set_error_model_params(np.zeros(3))
    obj.set_integrity([])
    obj.set_vendor_id(9)
    assert state(rebuilt, rows) == expected(rows, values)


@pytest.mark.parametrize("name", [n for n, (_, q, kind, _) in SCALARS.items() if kind == "f64"])
def test_delta_t_is_a_float(name):
    rows = fields(name)
    args = [first for _, first, _, _ in rows]
    args[2] = 3  # an int converts to float
    obj = getattr(ulvo, name)(*args)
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


def test_accessors_in_field_order():
    for name, (_, qualifier, _, observation) in SCALARS.items():
        cls = getattr(ulvo, name)
        accessors = [a for a in vars(cls) if a.startswith(("get_", "set_"))]
        expected_fields = ["header", "time_of_validity"] + ([qualifier] if qualifier else []) + [
            observation, "variance", "error_model", "error_model_params", "integrity"]
        assert accessors == [f"{kind}_{field}" for field in expected_fields for kind in ("get", "set")], name


def test_set_header_replaces_the_message_type():
    rows = fields("MeasurementHeading")
    obj = ulvo.MeasurementHeading(*[first for _, first, _, _ in rows])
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
    rows = fields(name)
    values = [first for _, first, _, _ in rows]
    fake = fake_member(error_model(name), 7)
    obj = getattr(ulvo, name)(*values)
    obj.set_error_model(fake)  # stored unchecked
    with pytest.raises(ValueError, match="7"):
        obj.get_error_model()
    index = [field for field, _, _, _ in rows].index("error_model")
    built = getattr(ulvo, name)(*values[:index], fake, *values[index + 1:])
    with pytest.raises(ValueError):
        built.get_error_model()
    # the rest of the message reads normally
    assert math.isnan(built.get_variance())
    assert built.get_error_model_params().tolist() == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]


@pytest.mark.parametrize("name", ["MeasurementHeading", "MeasurementSpeed", "MeasurementAltitude"])
def test_qualifier_without_member_raises_value_error_on_get(name):
    _, qualifier, kind, _ = SCALARS[name]
    rows = fields(name)
    obj = getattr(ulvo, name)(*[first for _, first, _, _ in rows])
    getattr(obj, "set_" + qualifier)(fake_member(getattr(ulvo, kind), 7))
    with pytest.raises(ValueError):
        getattr(obj, "get_" + qualifier)()


@pytest.mark.parametrize("name", SCALARS)
def test_counts_are_bounded(name):
    rows = fields(name)
    obj = getattr(ulvo, name)(*[first for _, first, _, _ in rows])
    before = state(obj, rows)
    with pytest.raises(ValueError, match="error_model_params"):
        obj.set_error_model_params(np.zeros(65536))
    with pytest.raises(ValueError, match="integrity"):
        obj.set_integrity([ulvo.TypeIntegrity(RESERVED, 0.0)] * 256)
    assert state(obj, rows) == before
    obj.set_error_model_params(np.ones(65535))
    obj.set_integrity([ulvo.TypeIntegrity(RESERVED, 0.0)] * 255)
    assert obj.get_error_model_params().shape == (65535,)
    assert len(obj.get_integrity()) == 255

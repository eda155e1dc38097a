"""The measurements to remote points: MeasurementTdoa1Tx2Rx, MeasurementTdoa2Tx1Rx,
MeasurementDeltaRangeToPoint, MeasurementRangeRateToPoint and MeasurementRangeToPoint,
each with one or two embedded remote points, and MeasurementDirection2DToPoints and
MeasurementDirection3DToPoints, each with a list of directions."""

import math

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from message_fields import MT, MessageTable, actual_form, error_model_fields, integrity, make_header, record_form
from message_set import header_values

MESSAGE_TYPES = {
    "MeasurementTdoa1Tx2Rx": MT.ULVO_MEASUREMENT_TDOA_1TX_2RX,
    "MeasurementTdoa2Tx1Rx": MT.ULVO_MEASUREMENT_TDOA_2TX_1RX,
    "MeasurementDeltaRangeToPoint": MT.ULVO_MEASUREMENT_DELTA_RANGE_TO_POINT,
    "MeasurementDirection2DToPoints": MT.ULVO_MEASUREMENT_DIRECTION_2D_TO_POINTS,
    "MeasurementDirection3DToPoints": MT.ULVO_MEASUREMENT_DIRECTION_3D_TO_POINTS,
    "MeasurementRangeRateToPoint": MT.ULVO_MEASUREMENT_RANGE_RATE_TO_POINT,
    "MeasurementRangeToPoint": MT.ULVO_MEASUREMENT_RANGE_TO_POINT,
}
FRAMES = list(ulvo.UlvoTypeRemotePointPositionReferenceFrame)


def square(n, offset=0.0):
    """An n by n matrix whose element (i, j) is 10 i + j + offset."""
    return np.fromfunction(lambda i, j: 10 * i + j + offset, (n, n))


def point(seed, order=3):
    return ulvo.TypeRemotePoint(seed, 1000 + seed, FRAMES[seed % 2], 1.5 * seed, -2.0 * seed, 6.4e6 + seed,
                                square(order, seed))


def feature(descriptor):
    return ulvo.TypeImageFeature(0.5, 1.5, 2.5, 7, 8, np.asarray(descriptor, dtype=np.uint8))


def direction_2d(seed, flag):
    references = list(ulvo.UlvoTypeDirection2DToPointReference)
    return ulvo.TypeDirection2DToPoint(
        point(seed, seed % 4), references[seed % 4], 0.25 * seed, 0.01 * seed, flag, feature(range(seed, seed + 9)),
        ulvo.UlvoTypeDirection2DToPointErrorModel.ULVO_TYPE_DIRECTION_2D_TO_POINT_ERROR_MODEL_NONE,
        [seed, -seed], integrity(*[0.5 * seed] * (seed % 3)))


def direction_3d(seed, flag):
    frames = list(ulvo.UlvoTypeDirection3DToPointReferenceFrame)
    return ulvo.TypeDirection3DToPoint(
        point(seed, seed % 4), frames[seed % 4], [0.1 * seed, math.nan], square(2, seed), flag,
        feature(range(seed)), ulvo.UlvoTypeDirection3DToPointErrorModel.ULVO_TYPE_DIRECTION_3D_TO_POINT_ERROR_MODEL_NONE,
        np.arange(float(seed)), integrity(*[0.25] * (seed % 2)))


def remote_point_tail(name):
    return [*error_model_fields(name), ("integrity", "list", integrity(0.5), integrity(1.0, 2.0))]


# Per class, the fields after header and time_of_validity, in order:
# (field, kind, value the object is built with, value the setter is given).
def make_fields():
    """Fresh argument objects on every call."""
    return {
        "MeasurementTdoa1Tx2Rx": [
            ("tx_position_and_covariance", "record", point(1), point(2, 2)),
            ("rx1_position_and_covariance", "record", point(3, 1), point(4, 0)),
            ("obs", "f64", 1.5e-6, math.nan),
            ("variance", "f64", 1e-18, 0.0),
            *remote_point_tail("MeasurementTdoa1Tx2Rx"),
        ],
        "MeasurementTdoa2Tx1Rx": [
            ("tx1_position_and_covariance", "record", point(5, 2), point(6, 3)),
            ("tx2_position_and_covariance", "record", point(7, 0), point(8, 4)),
            ("obs", "f64", -2.5e-6, math.inf),
            ("variance", "f64", 2e-18, -0.0),
            *remote_point_tail("MeasurementTdoa2Tx1Rx"),
        ],
        "MeasurementDeltaRangeToPoint": [
            ("remote_point", "record", point(9), point(10, 1)),
            ("obs", "f64", 12.5, -1.0),
            ("delta_t", "f64", 0.1, 5e-324),
            ("variance", "f64", 0.04, math.nan),
            *remote_point_tail("MeasurementDeltaRangeToPoint"),
        ],
        "MeasurementDirection2DToPoints": [
            ("obs", "records", [direction_2d(1, True), direction_2d(2, False), direction_2d(3, True)],
             [direction_2d(4, True)]),
        ],
        "MeasurementDirection3DToPoints": [
            ("obs", "records", [direction_3d(5, False), direction_3d(6, True)],
             [direction_3d(7, True), direction_3d(8, False), direction_3d(9, True)]),
        ],
        "MeasurementRangeRateToPoint": [
            ("remote_point", "record", point(11, 2), point(12)),
            ("obs", "f64", -3.25, 1e300),
            ("variance", "f64", 0.5, 0.25),
            *remote_point_tail("MeasurementRangeRateToPoint"),
        ],
        "MeasurementRangeToPoint": [
            ("remote_point", "record", point(13), point(14, 0)),
            ("obs", "f64", 2.0e7, -math.inf),
            ("variance", "f64", 9.0, 1.0),
            *remote_point_tail("MeasurementRangeToPoint"),
        ],
    }


FIELDS = make_fields()
CLASSES = list(FIELDS)
REMOTE_POINT_CLASSES = [name for name in CLASSES if "Direction" not in name]
DIRECTION_CLASSES = {"MeasurementDirection2DToPoints": direction_2d, "MeasurementDirection3DToPoints": direction_3d}


MESSAGES = MessageTable(MESSAGE_TYPES, FIELDS, make_fields)
build, state = MESSAGES.build, MESSAGES.state


# --- every field ------------------------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_every_field_round_trips(name):
    MESSAGES.check_round_trip(name)


@pytest.mark.parametrize("name", REMOTE_POINT_CLASSES)
def test_error_model_enumerations(name):
    enumeration = getattr(ulvo, f"Ulvo{name}ErrorModel")
    assert [(m.name, m.value) for m in enumeration] == [(f"{MESSAGE_TYPES[name].name}_ERROR_MODEL_NONE", 0)]


@pytest.mark.parametrize("name", CLASSES)
def test_message_type_is_the_headers(name):
    obj = build(name, make_header(MT.ULVO_UNDEFINED))
    assert isinstance(obj, ulvo.TypeHeader)
    assert obj.get_message_type() is MT.ULVO_UNDEFINED
    obj.set_message_type(MESSAGE_TYPES[name])
    assert obj.get_header().get_message_type() is MESSAGE_TYPES[name]


# --- nested objects cross by copy ----------------------------------------------------------------


def change(obj):
    """Changes a remote point or a direction in place, every part it owns included."""
    if isinstance(obj, ulvo.TypeRemotePoint):
        obj.set_id(0)
        obj.set_position1(-1.0)
        obj.set_position_covariance(square(5, 0.5))
        return
    obj.set_remote_point(point(99, 1))
    obj.set_has_observation_characteristics(not obj.get_has_observation_characteristics())
    obj.set_observation_characteristics(feature([1]))
    obj.set_error_model_params([9.0])
    obj.set_integrity([])


@pytest.mark.parametrize("name", CLASSES)
def test_returned_and_given_objects_are_copies(name):
    fields = make_fields()[name]
    obj = build(name, **{field: first for field, _, first, _ in fields})
    before = state(obj, name)
    nested = [(field, kind) for field, kind, _, _ in fields if kind in ("record", "records")]

    # The arguments changed afterwards.
    for field, kind, first, _ in fields:
        for argument in (first if kind == "records" else [first] if kind == "record" else []):
            change(argument)
    assert state(obj, name) == before

    # What the getters returned, changed afterwards.
    for field, kind in nested:
        returned = getattr(obj, "get_" + field)()
        for entry in (returned if kind == "records" else [returned]):
            change(entry)
        assert state(obj, name) == before, field

    # The message changed afterwards does not reach what was returned before.
    returned = {field: getattr(obj, "get_" + field)() for field, _ in nested}
    forms = {field: actual_form(kind, returned[field]) for field, kind in nested}
    for field, _, _, second in fields:
        getattr(obj, "set_" + field)(second)
    assert {field: actual_form(kind, returned[field]) for field, kind in nested} == forms


@pytest.mark.parametrize("name", DIRECTION_CLASSES)
def test_direction_list_resized(name):
    make = DIRECTION_CLASSES[name]
    three = [make(1, True), make(2, False), make(3, True)]
    obj = build(name, obs=three)
    assert [record_form(d) for d in obj.get_obs()] == [record_form(d) for d in three]
    obj.set_obs([])
    assert obj.get_obs() == []
    two = [make(6, False), make(5, True)]
    obj.set_obs(two)
    result = obj.get_obs()
    assert [type(d) for d in result] == [getattr(ulvo, name.replace("Measurement", "Type")[:-1])] * 2
    assert [record_form(d) for d in result] == [record_form(d) for d in two]
    assert header_values(obj) == (MESSAGE_TYPES[name], 11, 22, 33, 44)


def test_direction_with_the_flag_clear_loses_its_feature_in_the_list():
    element = direction_2d(4, False)
    element.set_observation_characteristics(feature([3, 4]))  # stored, not shown
    obj = build("MeasurementDirection2DToPoints", obs=[element])
    held = obj.get_obs()[0]
    held.set_has_observation_characteristics(True)
    assert held.get_observation_characteristics().get_descriptor().tolist() == []
    element.set_has_observation_characteristics(True)
    assert element.get_observation_characteristics().get_descriptor().tolist() == [3, 4]


# --- arguments refused --------------------------------------------------------------------------



def light_direction():
    """A direction that owns nothing: 65536 of them are copied quickly."""
    return ulvo.TypeDirection2DToPoint(
        ulvo.TypeRemotePoint(0, 0, FRAMES[0], 0.0, 0.0, 0.0, []), list(ulvo.UlvoTypeDirection2DToPointReference)[0],
        0.0, 0.0, False, feature([]), list(ulvo.UlvoTypeDirection2DToPointErrorModel)[0], [], [])


REFUSED = (
    [(name, "error_model_params", np.zeros(65536)) for name in REMOTE_POINT_CLASSES]
    + [(name, "integrity", integrity(*[0.5] * 256)) for name in REMOTE_POINT_CLASSES]
    + [("MeasurementDirection2DToPoints", "obs", "65536 directions")]
)


@pytest.mark.parametrize("name, field, value", REFUSED, ids=[f"{n}.{f}" for n, f, _ in REFUSED])
def test_counts_are_never_truncated(name, field, value):
    if field == "obs":
        value = [light_direction()] * 65536
    MESSAGES.check_refused(name, field, value, ValueError, f"^{name}.{field} holds at most")


def test_the_longest_direction_list():
    obj = build("MeasurementDirection2DToPoints", obs=[light_direction()] * 65535)
    assert len(obj.get_obs()) == 65535


@pytest.mark.parametrize("name", DIRECTION_CLASSES)
def test_list_elements_holding_no_record_are_refused(name):
    element_class = getattr(ulvo, name.replace("Measurement", "Type")[:-1])
    empty = element_class.__new__(element_class)
    obj = build(name)
    before = state(obj, name)
    error = f"^{element_class.__name__} is holding a null pointer to ULVO-C data!$"
    with pytest.raises(RuntimeError, match=error):
        obj.set_obs([DIRECTION_CLASSES[name](1, True), empty])
    assert state(obj, name) == before
    with pytest.raises(RuntimeError, match=error):
        build(name, obs=[empty])


@pytest.mark.parametrize("name", REMOTE_POINT_CLASSES)
def test_remote_points_holding_no_record_or_none_are_refused(name):
    field = FIELDS[name][0][0]
    obj = build(name)
    before = state(obj, name)
    with pytest.raises(RuntimeError, match="^TypeRemotePoint is holding a null pointer"):
        getattr(obj, "set_" + field)(ulvo.TypeRemotePoint.__new__(ulvo.TypeRemotePoint))
    with pytest.raises(TypeError):
        getattr(obj, "set_" + field)(None)
    with pytest.raises(TypeError):
        build(name, **{field: None})
    assert state(obj, name) == before

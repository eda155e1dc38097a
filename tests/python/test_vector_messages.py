"""The vector, attitude and image measurements: MeasurementImu,
MeasurementAngularVelocity, MeasurementAttitude2D, MeasurementAttitude3D,
MeasurementDirectionOfMotion3D, MeasurementPositionAttitude and MeasurementImage."""

import math

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from isolation import assert_raises_in_child
from message_fields import (MT, RESERVED, MessageTable, actual_form, enum_field, error_model_fields, expected_form,
                            integrity, make_header, nan_safe)
from message_set import header_values

MESSAGE_TYPES = {
    "MeasurementImu": MT.ULVO_MEASUREMENT_IMU,
    "MeasurementAngularVelocity": MT.ULVO_MEASUREMENT_ANGULAR_VELOCITY,
    "MeasurementAttitude2D": MT.ULVO_MEASUREMENT_ATTITUDE_2D,
    "MeasurementAttitude3D": MT.ULVO_MEASUREMENT_ATTITUDE_3D,
    "MeasurementDirectionOfMotion3D": MT.ULVO_MEASUREMENT_DIRECTION_OF_MOTION_3D,
    "MeasurementPositionAttitude": MT.ULVO_MEASUREMENT_POSITION_ATTITUDE,
    "MeasurementImage": MT.ULVO_MEASUREMENT_IMAGE,
}


def fixed(shape, offset):
    size = int(np.prod(shape))
    return (np.arange(size, dtype=np.float64) + offset).reshape(shape)


# 6 by 6 covariance whose element (i, j) is 10 i + j.
COVARIANCE_6X6 = np.fromfunction(lambda i, j: 10 * i + j, (6, 6))


# Per class, the fields after header and time_of_validity, in order:
# (field, kind, value the object is built with, value the setter is given).
# Kinds: enum, f64, u32, bool, fixed (shape is the value's), counted (f64),
# bytes (counted u8), list (integrity entries).
FIELDS = {
    "MeasurementImu": [
        enum_field("MeasurementImu", "imu_type", "ImuType"),
        ("meas_accel", "fixed", np.array([1.0, 2.0, 3.0]), np.array([-1.0, np.inf, 0.5])),
        ("meas_gyro", "fixed", np.array([4.0, np.nan, 6.0]), np.array([7.0, 8.0, 9.0])),
        ("integrity", "list", integrity(0.25), integrity(1.0, 2.0, 3.0)),
    ],
    "MeasurementAngularVelocity": [
        enum_field("MeasurementAngularVelocity", "reference_frame", "ReferenceFrame"),
        enum_field("MeasurementAngularVelocity", "imu_type", "ImuType"),
        ("meas", "fixed", fixed((3,), 1), fixed((3,), 10)),
        ("covariance", "fixed", fixed((3, 3), 100), fixed((3, 3), 200)),
        *error_model_fields("MeasurementAngularVelocity"),
        ("integrity", "list", integrity(0.5), []),
    ],
    "MeasurementAttitude2D": [
        enum_field("MeasurementAttitude2D", "reference_frame", "ReferenceFrame"),
        ("attitude2d", "fixed", fixed((2,), 1), fixed((2,), 5)),
        ("covariance", "fixed", fixed((2, 2), 10), fixed((2, 2), 20)),
        *error_model_fields("MeasurementAttitude2D"),
        ("integrity", "list", [], integrity(9.0)),
    ],
    "MeasurementAttitude3D": [
        enum_field("MeasurementAttitude3D", "reference_frame", "ReferenceFrame"),
        ("quaternion", "fixed", np.array([1.0, 0.0, 0.0, np.nan]), fixed((4,), 3)),
        ("tilt_error_covariance", "fixed", fixed((3, 3), 30), fixed((3, 3), -30)),
        *error_model_fields("MeasurementAttitude3D"),
        ("integrity", "list", integrity(1.0, 2.0), integrity(3.0)),
    ],
    "MeasurementDirectionOfMotion3D": [
        enum_field("MeasurementDirectionOfMotion3D", "reference_frame", "ReferenceFrame"),
        ("obs", "fixed", fixed((3,), 1), fixed((3,), 2)),
        ("error_vector", "fixed", fixed((3,), 3), fixed((3,), 4)),
        ("covariance", "fixed", fixed((2, 2), 5), fixed((2, 2), 6)),
        *error_model_fields("MeasurementDirectionOfMotion3D"),
        ("integrity", "list", integrity(4.0), integrity(5.0, 6.0)),
    ],
    "MeasurementPositionAttitude": [
        enum_field("MeasurementPositionAttitude", "reference_frame", "ReferenceFrame"),
        ("p1", "f64", 0.1, math.nan),
        ("p2", "f64", math.nan, 5e-324),
        ("p3", "f64", -1e300, math.inf),
        ("quaternion", "fixed", fixed((4,), 1), fixed((4,), -1)),
        ("covariance", "fixed", COVARIANCE_6X6, -COVARIANCE_6X6),
        *error_model_fields("MeasurementPositionAttitude"),
        ("integrity", "list", integrity(7.0), integrity(8.0)),
    ],
    "MeasurementImage": [
        ("height", "u32", 4, 2**32 - 1),
        ("width", "u32", 5, 0),
        ("is_bigendian", "bool", True, False),
        enum_field("MeasurementImage", "image_type", "ImageType"),
        ("image_data", "bytes", (np.arange(20) * 13 % 256).astype(np.uint8).reshape(4, 5),
         np.arange(100, dtype=np.uint8)),
        enum_field("MeasurementImage", "camera_model", "CameraModel"),
        ("model_coefficients", "counted", np.array([0.1, 0.2, 0.3]), np.arange(255, dtype=np.float64)),
        ("integrity", "list", integrity(1.0), []),
    ],
}

CLASSES = list(FIELDS)
ERROR_MODEL_CLASSES = [name for name in CLASSES if any(f[0] == "error_model_params" for f in FIELDS[name])]


MESSAGES = MessageTable(MESSAGE_TYPES, FIELDS)
build, state = MESSAGES.build, MESSAGES.state


# --- construction and round trips --------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_constructor_getters_and_setters(name):
    MESSAGES.check_round_trip(name)


@pytest.mark.parametrize("name", CLASSES)
def test_objects_from_the_same_arguments_are_independent(name):
    header = make_header(MESSAGE_TYPES[name])
    stamp = ulvo.TypeTimestamp(1)
    arguments = [header, stamp]
    for _, kind, first, _ in FIELDS[name]:
        if kind == "list":
            first = integrity(*[entry.get_integrity_value() for entry in first])
        arguments.append(first.copy() if isinstance(first, np.ndarray) else first)
    changed, other = getattr(ulvo, name)(*arguments), getattr(ulvo, name)(*arguments)
    reference = state(other, name)

    changed.set_vendor_id(999)
    changed.set_time_of_validity(ulvo.TypeTimestamp(2))
    for field, _, _, new in FIELDS[name]:
        getattr(changed, "set_" + field)(new)
    assert state(other, name) == reference

    # Changing the arguments afterwards reaches neither object.
    header.set_device_id(0)
    stamp.set_elapsed_nsec(0)
    for arg in arguments:
        if isinstance(arg, np.ndarray) and arg.size:
            arg.ravel()[0] = 77
        elif isinstance(arg, list):
            for entry in arg:
                entry.set_integrity_value(-1.0)
    assert state(other, name) == reference
    assert state(changed, name)[0] == ("header", (MESSAGE_TYPES[name], 999, 22, 33, 44))


def test_position_attitude_covariance_in_place_and_exact_scalars():
    obj = build("MeasurementPositionAttitude")
    covariance = obj.get_covariance()
    assert covariance.shape == (6, 6)
    for i in range(6):
        for j in range(6):
            assert covariance[i, j] == 10 * i + j
    assert obj.get_p1() == 0.1
    assert math.isnan(obj.get_p2())
    assert obj.get_p3() == -1e300
    obj.set_p1(math.nan)
    obj.set_p2(-0.0)
    assert math.isnan(obj.get_p1())
    assert math.copysign(1.0, obj.get_p2()) == -1.0


@pytest.mark.parametrize(
    "name, getter, shape",
    [
        ("MeasurementImu", "get_meas_accel", (3,)),
        ("MeasurementImu", "get_meas_gyro", (3,)),
        ("MeasurementAngularVelocity", "get_meas", (3,)),
        ("MeasurementAngularVelocity", "get_covariance", (3, 3)),
        ("MeasurementAttitude2D", "get_attitude2d", (2,)),
        ("MeasurementAttitude2D", "get_covariance", (2, 2)),
        ("MeasurementAttitude3D", "get_quaternion", (4,)),
        ("MeasurementAttitude3D", "get_tilt_error_covariance", (3, 3)),
        ("MeasurementDirectionOfMotion3D", "get_obs", (3,)),
        ("MeasurementDirectionOfMotion3D", "get_error_vector", (3,)),
        ("MeasurementDirectionOfMotion3D", "get_covariance", (2, 2)),
        ("MeasurementPositionAttitude", "get_quaternion", (4,)),
        ("MeasurementPositionAttitude", "get_covariance", (6, 6)),
    ],
)
def test_fixed_array_shapes(name, getter, shape):
    result = getattr(build(name), getter)()
    assert result.shape == shape and result.dtype == np.float64


# --- counted arrays and the integrity list -----------------------------------------------------


@pytest.mark.parametrize("name", ERROR_MODEL_CLASSES)
def test_error_model_params_flatten_and_resize(name):
    matrix = np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]])
    obj = build(name, error_model_params=matrix)
    assert obj.get_error_model_params().tolist() == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]
    obj.set_error_model_params(np.array([1.0, 2.0]))
    assert obj.get_error_model_params().tolist() == [1.0, 2.0]
    obj.set_error_model_params(np.arange(5.0))
    assert obj.get_error_model_params().tolist() == [0.0, 1.0, 2.0, 3.0, 4.0]
    obj.set_error_model_params(np.zeros((0,)))
    assert obj.get_error_model_params().shape == (0,)
    obj.set_error_model_params(matrix.T)  # a view, read in its logical order
    assert obj.get_error_model_params().tolist() == [1.0, 4.0, 2.0, 5.0, 3.0, 6.0]
    empty = build(name, error_model_params=np.zeros((2, 0)))
    assert empty.get_error_model_params().shape == (0,)


def test_image_data_flattens_and_resizes():
    data = np.arange(20, dtype=np.uint8).reshape(4, 5)
    obj = build("MeasurementImage", image_data=data)
    result = obj.get_image_data()
    assert result.shape == (20,) and result.dtype == np.uint8
    assert result.tolist() == list(range(20))
    big = (np.arange(100) * 7 % 256).astype(np.uint8)
    obj.set_image_data(big)
    assert obj.get_image_data().tolist() == big.tolist()
    obj.set_image_data(np.arange(10, dtype=np.uint8))
    assert obj.get_image_data().tolist() == list(range(10))
    obj.set_image_data(np.zeros(0, dtype=np.uint8))
    assert obj.get_image_data().shape == (0,)
    # height and width are not related to the data
    assert (obj.get_height(), obj.get_width()) == (4, 5)
    assert build("MeasurementImage", image_data=np.zeros(0, np.uint8)).get_image_data().shape == (0,)


def test_model_coefficients_hold_at_most_255():
    obj = build("MeasurementImage")
    obj.set_model_coefficients(np.arange(5.0))
    assert obj.get_model_coefficients().tolist() == [0.0, 1.0, 2.0, 3.0, 4.0]
    obj.set_model_coefficients(np.arange(255.0))
    assert obj.get_model_coefficients().tolist() == list(range(255))
    before = state(obj, "MeasurementImage")
    with pytest.raises(ValueError, match="model_coefficients"):
        obj.set_model_coefficients(np.arange(256.0))
    assert state(obj, "MeasurementImage") == before
    # The count is the number of elements, whatever the shape.
    with pytest.raises(ValueError, match="model_coefficients"):
        build("MeasurementImage", model_coefficients=np.zeros((16, 16)))
    fitting = build("MeasurementImage", model_coefficients=np.zeros((15, 17)))
    assert fitting.get_model_coefficients().shape == (255,)


@pytest.mark.parametrize("name", CLASSES)
def test_integrity_resizes_with_independent_entries(name):
    obj = build(name, integrity=integrity(0.5))
    assert [e.get_integrity_value() for e in obj.get_integrity()] == [0.5]
    entries = integrity(1.0, 2.0, 3.0)
    obj.set_integrity(entries)
    entries[0].set_integrity_value(-1.0)  # the argument changed afterwards
    del entries
    read = obj.get_integrity()
    assert [(e.get_integrity_method(), e.get_integrity_value()) for e in read] == [
        (RESERVED, 1.0), (RESERVED, 2.0), (RESERVED, 3.0)]
    read[1].set_integrity_value(20.0)  # one returned entry changed
    assert [e.get_integrity_value() for e in read] == [1.0, 20.0, 3.0]
    assert [e.get_integrity_value() for e in obj.get_integrity()] == [1.0, 2.0, 3.0]
    obj.set_integrity([])
    assert obj.get_integrity() == []
    assert [e.get_integrity_value() for e in read] == [1.0, 20.0, 3.0]
    # Any sequence of entries is accepted.
    obj.set_integrity(tuple(integrity(4.0, 5.0)))
    assert [e.get_integrity_value() for e in obj.get_integrity()] == [4.0, 5.0]


# --- values cross by copy ----------------------------------------------------------------------

ARRAY_FIELDS = [(name, field) for name in CLASSES for field, kind, _, _ in FIELDS[name]
                if kind in ("fixed", "counted", "bytes")]


@pytest.mark.parametrize("name, field", ARRAY_FIELDS)
def test_array_getters_return_copies(name, field):
    obj = build(name)
    kind, first, second = next((k, f, s) for n, k, f, s in FIELDS[name] if n == field)
    getter, setter = getattr(obj, "get_" + field), getattr(obj, "set_" + field)
    result = getter()
    original = result.copy()
    result[...] = 99  # written into the returned array
    assert nan_safe(actual_form(kind, getter())) == nan_safe(expected_form(kind, first))
    assert not np.shares_memory(getter(), getter())
    setter(second)  # the object changed does not change an earlier result
    assert (result == 99).all()
    # The argument kept by the caller and later changed does not reach the object.
    argument = np.array(original)
    setter(argument)
    argument[...] = 55
    assert nan_safe(actual_form(kind, getter())) == nan_safe(expected_form(kind, original))


@pytest.mark.parametrize("name", CLASSES)
def test_header_and_time_getters_return_copies(name):
    obj = build(name)
    header, stamp = obj.get_header(), obj.get_time_of_validity()
    header.set_vendor_id(1000)
    stamp.set_elapsed_nsec(1000)
    entries = obj.get_integrity()
    for entry in entries:
        entry.set_integrity_value(1000.0)
    assert obj.get_vendor_id() == 11
    assert obj.get_header().get_vendor_id() == 11
    assert obj.get_time_of_validity().get_elapsed_nsec() == MESSAGES.ELAPSED
    assert 1000.0 not in [e.get_integrity_value() for e in obj.get_integrity()]
    earlier = obj.get_header()
    obj.set_vendor_id(5)
    assert earlier.get_vendor_id() == 11


# --- array arguments ---------------------------------------------------------------------------


def test_array_layouts_are_read_in_logical_order():
    matrix = np.arange(9.0).reshape(3, 3)
    obj = build("MeasurementAngularVelocity", covariance=np.asfortranarray(matrix),
                meas=np.array([1.0, 2.0, 3.0])[::-1], error_model_params=np.asfortranarray(matrix[:2]))
    assert obj.get_covariance().tolist() == matrix.tolist()
    assert obj.get_meas().tolist() == [3.0, 2.0, 1.0]
    assert obj.get_error_model_params().tolist() == matrix[:2].ravel().tolist()

    obj.set_covariance(matrix.T)
    assert obj.get_covariance().tolist() == matrix.T.tolist()
    obj.set_covariance(matrix[::-1, ::-1])
    assert obj.get_covariance().tolist() == matrix[::-1, ::-1].tolist()
    obj.set_meas(np.arange(6.0)[::2])
    assert obj.get_meas().tolist() == [0.0, 2.0, 4.0]
    obj.set_error_model_params(np.arange(8.0)[::-1])
    assert obj.get_error_model_params().tolist() == [7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0]

    data = np.asfortranarray(np.arange(6, dtype=np.uint8).reshape(2, 3))
    image = build("MeasurementImage", image_data=data)
    assert image.get_image_data().tolist() == [0, 1, 2, 3, 4, 5]


@pytest.mark.parametrize(
    "value",
    [
        [1.0, 2.5, -3.0],
        [1, 2, 3],
        (1.0, 2.0, 3.0),
        np.array([1, 2, 3], dtype=np.int64),
        np.array([1, 2, 3], dtype=np.int32),
        np.array([1.5, 2.5, 3.5], dtype=np.float32),
        np.array([True, False, True]),
    ],
    ids=["floats", "ints", "tuple", "int64", "int32", "float32", "bool"],
)
def test_array_likes_accepted_for_double_fields(value):
    expected = np.asarray(value, dtype=np.float64).tolist()
    obj = build("MeasurementImu", meas_accel=value)
    assert obj.get_meas_accel().tolist() == expected
    assert obj.get_meas_accel().dtype == np.float64
    obj.set_meas_gyro(value)
    assert obj.get_meas_gyro().tolist() == expected
    params = build("MeasurementAttitude3D", error_model_params=value)
    assert params.get_error_model_params().tolist() == expected


def test_lists_accepted_for_image_bytes():
    obj = build("MeasurementImage", image_data=[0, 1, 255])
    assert obj.get_image_data().tolist() == [0, 1, 255]
    obj.set_image_data([[1, 2], [3, 4]])
    assert obj.get_image_data().tolist() == [1, 2, 3, 4]


# --- the message base --------------------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_inherited_header_accessors_act_on_the_message(name):
    obj = build(name)
    assert isinstance(obj, ulvo.TypeHeader)
    assert header_values(obj) == (MESSAGE_TYPES[name], 11, 22, 33, 44)
    obj.set_message_type(MT.ULVO_EXTENDED_BEGIN)
    obj.set_vendor_id(2**32 - 1)
    obj.set_device_id(2**64 - 1)
    obj.set_context_id(7)
    obj.set_sequence_id(2**16 - 1)
    expected = (MT.ULVO_EXTENDED_BEGIN, 2**32 - 1, 2**64 - 1, 7, 2**16 - 1)
    assert header_values(obj) == expected
    assert header_values(obj.get_header()) == expected
    # TypeHeader's own methods reach the message's record too.
    assert ulvo.TypeHeader.get_device_id(obj) == 2**64 - 1
    ulvo.TypeHeader.set_sequence_id(obj, 3)
    assert obj.get_header().get_sequence_id() == 3
    # set_header replaces the whole header, message type included.
    obj.set_header(make_header(MT.ULVO_MEASUREMENT_SPEED, 1, 2, 3, 4))
    assert header_values(obj) == (MT.ULVO_MEASUREMENT_SPEED, 1, 2, 3, 4)


@pytest.mark.parametrize("name", CLASSES)
def test_message_type_is_the_headers(name):
    obj = build(name, make_header(MT.ULVO_UNDEFINED))
    assert obj.get_message_type() is MT.ULVO_UNDEFINED
    assert obj.get_header().get_message_type() is MT.ULVO_UNDEFINED


def test_message_passed_as_header_gives_its_header_values():
    source = build("MeasurementImu", make_header(MT.ULVO_MEASUREMENT_IMU, 5, 6, 7, 8))
    obj = build("MeasurementAttitude2D", source)
    assert header_values(obj) == (MT.ULVO_MEASUREMENT_IMU, 5, 6, 7, 8)
    source.set_vendor_id(0)
    assert obj.get_vendor_id() == 5


# --- arguments refused -------------------------------------------------------------------------

SHAPE_ERRORS = [
    ("MeasurementPositionAttitude", "covariance", np.zeros((3, 3)), "6, 6"),
    ("MeasurementPositionAttitude", "covariance", np.zeros(36), "6, 6"),
    ("MeasurementPositionAttitude", "quaternion", np.zeros((2, 2)), "4"),
    ("MeasurementImu", "meas_accel", np.zeros(4), "3"),
    ("MeasurementImu", "meas_gyro", np.zeros(2), "3"),
    ("MeasurementImu", "meas_accel", np.zeros((3, 1)), "3"),
    ("MeasurementImu", "meas_accel", np.float64(1.0), "3"),
    ("MeasurementImu", "meas_accel", np.zeros(0), "3"),
    ("MeasurementAngularVelocity", "covariance", np.zeros(9), "3, 3"),
    ("MeasurementAngularVelocity", "covariance", np.zeros((3, 3, 1)), "3, 3"),
    ("MeasurementAttitude2D", "covariance", np.zeros((1, 4)), "2, 2"),
    ("MeasurementAttitude2D", "attitude2d", np.zeros(3), "2"),
    ("MeasurementAttitude3D", "tilt_error_covariance", np.zeros((3, 4)), "3, 3"),
    ("MeasurementDirectionOfMotion3D", "covariance", np.zeros((3, 3)), "2, 2"),
    ("MeasurementDirectionOfMotion3D", "error_vector", [1.0, 2.0], "3"),
]


@pytest.mark.parametrize("name, field, value, shape", SHAPE_ERRORS)
def test_fixed_array_of_wrong_shape_is_refused(name, field, value, shape):
    MESSAGES.check_refused(name, field, value, ValueError, rf"{name}.*{field}.*[({{\[]{shape},?[)}}\]]")


TOO_LONG = [
    (name, "error_model_params", np.zeros(65536), np.zeros(65535)) for name in ERROR_MODEL_CLASSES
] + [
    (name, "integrity", integrity(*[0.5] * 256), integrity(*[0.5] * 255)) for name in CLASSES
]


@pytest.mark.parametrize("name, field, too_long, longest", TOO_LONG,
                         ids=[f"{n}.{f}" for n, f, _, _ in TOO_LONG])
def test_counted_argument_longer_than_its_count_is_refused(name, field, too_long, longest):
    obj = MESSAGES.check_refused(name, field, too_long, ValueError, field)
    # The longest that fits is kept whole.
    getattr(obj, "set_" + field)(longest)
    assert len(getattr(obj, "get_" + field)()) == len(np.ravel(longest) if field != "integrity" else longest)


def refused_arguments():
    cases = []
    for name in CLASSES:
        for field, kind, _, _ in FIELDS[name]:
            if kind in ("fixed", "counted", "bytes"):
                cases += [(name, field, None), (name, field, "abc"), (name, field, ulvo.TypeTimestamp(1))]
            elif kind == "list":
                cases += [
                    (name, field, None),
                    (name, field, [None]),
                    (name, field, integrity(1.0) + [None]),
                    (name, field, "abc"),
                    (name, field, [ulvo.TypeTimestamp(1)]),
                    (name, field, [RESERVED]),
                ]
            elif kind == "enum":
                cases += [(name, field, 0), (name, field, None)]
        cases += [(name, "header", None), (name, "time_of_validity", None),
                  (name, "header", ulvo.TypeTimestamp(1))]
    cases += [
        ("MeasurementImage", "height", -1),
        ("MeasurementImage", "width", 2**32),
        ("MeasurementImage", "height", 1.5),
        ("MeasurementPositionAttitude", "p1", None),
        ("MeasurementPositionAttitude", "p2", "1.0"),
    ]
    return cases


@pytest.mark.parametrize("name, field, value", refused_arguments(),
                         ids=lambda v: v if isinstance(v, str) else type(v).__name__)
def test_unconvertible_arguments_are_type_errors(name, field, value):
    MESSAGES.check_refused(name, field, value, TypeError, build=field not in ("header", "time_of_validity"))


@pytest.mark.parametrize("name", CLASSES)
def test_keyword_arguments_are_refused(name):
    header, stamp = make_header(), ulvo.TypeTimestamp(0)
    args = [header, stamp] + [first for _, _, first, _ in FIELDS[name]]
    cls = getattr(ulvo, name)
    for keyword in (FIELDS[name][-1][0], f"arg{len(args) - 1}"):
        with pytest.raises(TypeError):
            cls(*args[:-1], **{keyword: args[-1]})
    obj = cls(*args)
    before = state(obj, name)
    settable = [("header", header), ("time_of_validity", stamp)] + [(f[0], f[3]) for f in FIELDS[name]]
    for field, second in settable:
        for keyword in (field, "arg0"):
            with pytest.raises(TypeError):
                getattr(obj, "set_" + field)(**{keyword: second})
    with pytest.raises(TypeError):
        obj.set_vendor_id(vendor_id=1)
    with pytest.raises(TypeError):
        obj.get_meas_accel(arg0=1) if name == "MeasurementImu" else obj.get_header(arg0=1)
    assert state(obj, name) == before


# `TypeIntegrity.__new__(TypeIntegrity)` is a Python object of the class that
# holds no native object. As a list element or header it must raise, not crash;
# each case runs in its own interpreter.
UNINITIALISED = {
    "integrity element in setter": "obj.set_integrity([ulvo.TypeIntegrity.__new__(ulvo.TypeIntegrity)])",
    "integrity element in __init__": (
        "ulvo.MeasurementImu(header, stamp, imu_type, [1.0, 2.0, 3.0], [1.0, 2.0, 3.0], "
        "[ulvo.TypeIntegrity.__new__(ulvo.TypeIntegrity)])"
    ),
    "header in set_header": "obj.set_header(ulvo.TypeHeader.__new__(ulvo.TypeHeader))",
    "header in __init__": (
        "ulvo.MeasurementImu(ulvo.TypeHeader.__new__(ulvo.TypeHeader), stamp, imu_type, "
        "[1.0, 2.0, 3.0], [1.0, 2.0, 3.0], [])"
    ),
    "time of validity": "obj.set_time_of_validity(ulvo.TypeTimestamp.__new__(ulvo.TypeTimestamp))",
}


UNINITIALISED_SETUP = """
header = ulvo.TypeHeader(ulvo.UlvoMessageType.ULVO_MEASUREMENT_IMU, 1, 2, 3, 4)
stamp = ulvo.TypeTimestamp(5)
imu_type = ulvo.UlvoMeasurementImuImuType.ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED
obj = ulvo.MeasurementImu(header, stamp, imu_type, [1.0, 2.0, 3.0], [4.0, 5.0, 6.0], [])
"""


@pytest.mark.parametrize("statement", UNINITIALISED.values(), ids=UNINITIALISED.keys())
def test_uninitialised_instances_as_arguments_raise(statement, module_dir):
    assert_raises_in_child(
        module_dir,
        statement,
        setup=UNINITIALISED_SETUP,
        after="assert obj.get_integrity() == [] and obj.get_vendor_id() == 1",
    )

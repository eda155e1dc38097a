"""The time and frequency measurements: MeasurementFrequencyDifference,
MeasurementTime, MeasurementTimeDifference and MeasurementTimeFrequencyDifference,
and in MeasurementTime the count num_obs shared by clock_id, elapsed_nsec,
elapsed_attosec and the square covariance."""

import itertools
import math

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from message_fields import INT64_MAX, INT64_MIN, MT, MessageTable, integrity

INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1

MESSAGE_TYPES = {
    "MeasurementFrequencyDifference": MT.ULVO_MEASUREMENT_FREQUENCY_DIFFERENCE,
    "MeasurementTime": MT.ULVO_MEASUREMENT_TIME,
    "MeasurementTimeDifference": MT.ULVO_MEASUREMENT_TIME_DIFFERENCE,
    "MeasurementTimeFrequencyDifference": MT.ULVO_MEASUREMENT_TIME_FREQUENCY_DIFFERENCE,
}


def error_model(name):
    (member,) = getattr(ulvo, f"Ulvo{name}ErrorModel")
    return member


def tail(name):
    """The error-model block and the integrity list, as the last rows of a table."""
    return [
        ("error_model", "enum", error_model(name), error_model(name)),
        ("error_model_params", "counted", np.array([[1.5, -2.0], [np.nan, 4.0]]), np.array([7.0])),
        ("integrity", "list", integrity(0.5), integrity(1.0, math.inf)),
    ]


# Per class, the fields after header and time_of_validity, in order:
# (field, kind, value the object is built with, value the setter is given).
# MeasurementTime's shared arrays keep three observations here, so that every
# setter changes only its own field; changes of the count are tested below.
FIELDS = {
    "MeasurementFrequencyDifference": [
        ("time_of_validity_attosec", "int", INT32_MIN, INT32_MAX),
        ("clock_id1", "int", 0, 255),
        ("clock_id2", "int", 255, 1),
        ("freq_diff", "f64", -1.5e-12, math.nan),
        ("variance", "f64", math.inf, 0.25),
        *tail("MeasurementFrequencyDifference"),
    ],
    "MeasurementTime": [
        ("time_of_validity_attosec", "int", INT32_MAX, -1),
        ("clock_id", "bytes", np.array([1, 2, 255], dtype=np.uint8), [7, 8, 9]),
        ("elapsed_nsec", "counted_i64", np.array([INT64_MIN, 0, INT64_MAX]), [INT64_MAX, -1, INT64_MIN]),
        ("elapsed_attosec", "counted_i32", np.array([INT32_MIN, 5, INT32_MAX]), np.array([-7, 0, 7])),
        ("digits_of_precision", "int", 9, 0),
        ("covariance", "matrix", np.arange(9.0).reshape(3, 3), np.full((3, 3), np.nan)),
        *tail("MeasurementTime"),
    ],
    "MeasurementTimeDifference": [
        ("time_of_validity_attosec", "int", 0, INT32_MIN),
        ("clock_id1", "int", 3, 4),
        ("clock_id2", "int", 4, 3),
        ("time_diff_nsec", "int", INT64_MIN, INT64_MAX),
        ("time_diff_attosec", "int", INT32_MAX, INT32_MIN),
        ("digits_of_precision", "int", 255, 12),
        ("variance", "f64", 5e-324, -0.0),
        *tail("MeasurementTimeDifference"),
    ],
    "MeasurementTimeFrequencyDifference": [
        ("time_of_validity_attosec", "int", -1, 1),
        ("clock_id1", "int", 10, 11),
        ("clock_id2", "int", 12, 13),
        ("time_diff_nsec", "int", INT64_MAX, INT64_MIN),
        ("time_diff_attosec", "int", -500, 500),
        ("digits_of_precision", "int", 1, 2),
        ("freq_diff", "f64", 1e300, -math.inf),
        ("covariance", "fixed", np.array([[1.0, 2.0], [3.0, 4.0]]), np.array([[np.nan, -1.0], [0.0, 1e-300]])),
        *tail("MeasurementTimeFrequencyDifference"),
    ],
}

MESSAGES = MessageTable(MESSAGE_TYPES, FIELDS)
build = MESSAGES.build


@pytest.mark.parametrize("name", FIELDS)
def test_round_trip_of_every_field(name):
    MESSAGES.check_round_trip(name)


@pytest.mark.parametrize("name", FIELDS)
def test_error_model_enumerations(name):
    prefix = MESSAGE_TYPES[name].name
    assert [(m.name, m.value) for m in getattr(ulvo, f"Ulvo{name}ErrorModel")] == [(prefix + "_ERROR_MODEL_NONE", 0)]


def test_time_difference_parts_are_not_normalised():
    obj = build("MeasurementTimeDifference", time_diff_nsec=-5, time_diff_attosec=7)
    assert (obj.get_time_diff_nsec(), obj.get_time_diff_attosec()) == (-5, 7)
    obj.set_time_diff_attosec(2_000_000_000)  # two nanoseconds' worth: kept as it is
    assert (obj.get_time_diff_nsec(), obj.get_time_diff_attosec()) == (-5, 2_000_000_000)


@pytest.mark.parametrize("covariance", [np.arange(4.0), np.zeros((3, 3)), np.zeros((2, 2, 1)), np.zeros((4, 1))])
def test_time_frequency_difference_covariance_is_2_by_2(covariance):
    with pytest.raises(ValueError, match=r"covariance takes an array of shape \{2, 2\}"):
        build("MeasurementTimeFrequencyDifference", covariance=covariance)
    obj = build("MeasurementTimeFrequencyDifference")
    with pytest.raises(ValueError):
        obj.set_covariance(covariance)
    assert obj.get_covariance().tolist() == [[1.0, 2.0], [3.0, 4.0]]


# --- MeasurementTime: the shared count ----------------------------------------------------------

SHARED = ["clock_id", "elapsed_nsec", "elapsed_attosec", "covariance"]
DTYPES = {"clock_id": np.uint8, "elapsed_nsec": np.int64, "elapsed_attosec": np.int32, "covariance": np.float64}


def time_message(clock_id=(1, 2, 3), elapsed_nsec=(10, 20, 30), elapsed_attosec=(5, 6, 7),
                 covariance=np.arange(9.0).reshape(3, 3)):
    return build("MeasurementTime", clock_id=np.array(clock_id, dtype=np.uint8),
                 elapsed_nsec=np.array(elapsed_nsec, dtype=np.int64),
                 elapsed_attosec=np.array(elapsed_attosec, dtype=np.int32),
                 covariance=np.asarray(covariance, dtype=np.float64))


def arrays(obj):
    return {field: getattr(obj, "get_" + field)() for field in SHARED}


def shapes(obj):
    return {field: array.shape for field, array in arrays(obj).items()}


def new_value(field, length):
    """A value for `field` that sets the count to `length`."""
    if field == "covariance":
        return np.full((length, length), -1.0)
    return np.full(length, 9, dtype=DTYPES[field])


def test_clock_id_of_shape_2_by_2_counts_four():
    obj = time_message(clock_id=[[1, 2], [3, 4]], elapsed_nsec=[], elapsed_attosec=[4, 3, 2, 1],
                       covariance=np.zeros(16))
    assert obj.get_clock_id().tolist() == [1, 2, 3, 4]
    assert shapes(obj) == {"clock_id": (4,), "elapsed_nsec": (0,), "elapsed_attosec": (4,), "covariance": (4, 4)}


def test_empty_arrays_read_as_empty():
    obj = time_message([], [], [], [])
    expected_shapes = {"clock_id": (0,), "elapsed_nsec": (0,), "elapsed_attosec": (0,), "covariance": (0, 0)}
    assert shapes(obj) == expected_shapes
    assert {field: a.dtype for field, a in arrays(obj).items()} == {f: np.dtype(t) for f, t in DTYPES.items()}
    read = arrays(obj)
    rebuilt = build("MeasurementTime", **read)
    assert shapes(rebuilt) == expected_shapes


@pytest.mark.parametrize(
    "arguments, message",
    [
        ({"elapsed_nsec": [1, 2]}, "MeasurementTime.elapsed_nsec takes 3 elements (num_obs = 3) or none, not 2"),
        ({"elapsed_attosec": [1, 2, 3, 4]},
         "MeasurementTime.elapsed_attosec takes 3 elements (num_obs = 3) or none, not 4"),
        ({"covariance": np.zeros((2, 2))}, "MeasurementTime.covariance takes 3 by 3 elements (num_obs = 3) or none, not 4"),
        ({"clock_id": [], "covariance": np.zeros((1, 1))},
         "MeasurementTime.elapsed_nsec takes 0 elements (num_obs = 0) or none, not 3"),
        ({"clock_id": np.zeros(256)}, "MeasurementTime.clock_id holds at most 255 elements, not 256"),
    ],
)
def test_constructor_refuses_lengths_that_disagree_with_clock_id(arguments, message):
    with pytest.raises(ValueError) as error:
        time_message(**arguments)
    assert str(error.value) == message


def test_arrays_given_empty_stay_absent_beside_the_count():
    obj = time_message(elapsed_nsec=[], covariance=np.arange(9.0))  # 9 elements of any shape
    assert shapes(obj) == {"clock_id": (3,), "elapsed_nsec": (0,), "elapsed_attosec": (3,), "covariance": (3, 3)}
    assert obj.get_covariance().tolist() == [[0.0, 1.0, 2.0], [3.0, 4.0, 5.0], [6.0, 7.0, 8.0]]


@pytest.mark.parametrize("field", SHARED)
def test_setter_keeping_the_count_keeps_the_other_arrays(field):
    obj = time_message()
    before = {f: a.tolist() for f, a in arrays(obj).items()}
    getattr(obj, "set_" + field)(new_value(field, 3))
    after = {f: a.tolist() for f, a in arrays(obj).items()}
    assert after == {**before, field: new_value(field, 3).tolist()}


@pytest.mark.parametrize("field", SHARED)
@pytest.mark.parametrize("length", [0, 2, 4])
def test_setter_changing_the_count_releases_the_other_arrays(field, length):
    obj = time_message()
    getattr(obj, "set_" + field)(new_value(field, length))
    empty = {f: ((0, 0) if f == "covariance" else (0,)) for f in SHARED}
    assert shapes(obj) == {**empty, field: new_value(field, length).shape}
    assert getattr(obj, "get_" + field)().tolist() == new_value(field, length).tolist()


def test_one_dimensional_covariance_sets_the_count_to_zero():
    obj = time_message()
    obj.set_covariance(np.arange(9.0))
    assert shapes(obj) == {"clock_id": (0,), "elapsed_nsec": (0,), "elapsed_attosec": (0,), "covariance": (0, 0)}
    # The count is 0 now: a clock_id of three starts afresh.
    obj.set_clock_id([4, 5, 6])
    obj.set_elapsed_nsec([1, 2, 3])
    assert obj.get_elapsed_nsec().tolist() == [1, 2, 3]


def test_refused_arguments_change_nothing():
    obj = time_message()
    before = {f: a.tolist() for f, a in arrays(obj).items()}
    for call, argument in [
        ("set_clock_id", np.zeros(256)),
        ("set_elapsed_nsec", np.zeros((16, 16))),
        ("set_elapsed_attosec", np.zeros(1000)),
        ("set_covariance", np.zeros((256, 256))),
        ("set_covariance", np.zeros((3, 4))),
    ]:
        with pytest.raises(ValueError):
            getattr(obj, call)(argument)
        assert {f: a.tolist() for f, a in arrays(obj).items()} == before, call
    with pytest.raises(TypeError):
        obj.set_elapsed_nsec("123")


def test_every_setter_order_keeps_the_arrays_consistent():
    # The four arrays read either empty or with one common count, whatever the
    # order and lengths of the setters; the array just set reads what it was given.
    for order in itertools.permutations(SHARED):
        for lengths in itertools.product([0, 2, 3], repeat=4):
            obj = time_message()
            for field, length in zip(order, lengths):
                getattr(obj, "set_" + field)(new_value(field, length))
                assert getattr(obj, "get_" + field)().tolist() == new_value(field, length).tolist()
                counts = {shape[0] for shape in shapes(obj).values() if shape[0]}
                assert counts <= {length}, (order, lengths, field)
                assert obj.get_covariance().shape in ((0, 0), (length, length))


def test_int64_extremes_cross_exactly():
    extremes = [INT64_MIN, INT64_MIN + 1, -1, 0, 1, INT64_MAX - 1, INT64_MAX]
    obj = time_message(clock_id=range(7), elapsed_nsec=extremes, elapsed_attosec=[], covariance=[])
    result = obj.get_elapsed_nsec()
    assert result.dtype == np.int64 and result.tolist() == extremes
    obj.set_elapsed_nsec(extremes[::-1])  # a plain list of Python ints
    assert obj.get_elapsed_nsec().tolist() == extremes[::-1]

"""Time operators, representations and module functions of ulvo23_xtensor."""

import math
from fractions import Fraction

import numpy as np
import pytest

import ulvo23_xtensor as ulvo
from ulvo23_xtensor import TypeSatnavTime, TypeTimestamp, to_seconds, to_type_timestamp

REF = ulvo.UlvoTypeSatnavTimeTimeReference
GPS = REF.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS
GALILEO = REF.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GALILEO

INT64_MIN = -(2**63)
INT64_MAX = 2**63 - 1


def nsec(t):
    return t.get_elapsed_nsec()


def rollover_warning(week):
    return f"Week number is {week} after correcting for rollover. \n"


# --- to_type_timestamp / to_seconds ----------------------------------------------------------


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: to_type_timestamp(1.5), 1_500_000_000),
        (lambda: to_type_timestamp(), 0),
        (lambda: to_type_timestamp(t=0.25), 250_000_000),
        (lambda: to_type_timestamp(5), 5_000_000_000),  # one int: seconds
        (lambda: to_type_timestamp(2.5e-9), 3),
        (lambda: to_type_timestamp(-2.5e-9), -3),
        (lambda: to_type_timestamp(1, 2), 1_000_000_002),
        (lambda: to_type_timestamp(sec=1, nsec=-1), 999_999_999),
        (lambda: to_type_timestamp(nsec=2_500_000_000, sec=0), 2_500_000_000),
        (lambda: to_type_timestamp(9_223_372_036, 854_775_808), INT64_MIN),  # wraps
        (lambda: to_type_timestamp(np.int64(1), np.int32(2)), 1_000_000_002),
        (lambda: to_type_timestamp(float.fromhex("-0x1.12e0be826d695p+33")), INT64_MIN),
    ],
)
def test_to_type_timestamp(call, expected):
    t = call()
    assert type(t) is TypeTimestamp
    assert nsec(t) == expected


@pytest.mark.parametrize(
    "args, kwargs",
    [
        ((1.5, 2), {}),  # floats are refused for the integer overload
        ((1, 2.0), {}),
        ((), {"sec": 1}),
        ((), {"seconds": 1.0}),
        (("1.0",), {}),
        ((None,), {}),
        ((2**63, 0), {}),
        ((np.float32(1.5), 2), {}),  # nor truncated, whatever kind of number
        ((1, Fraction(1, 2)), {}),
        ((1, np.array(2.0)), {}),
    ],
)
def test_to_type_timestamp_refuses(args, kwargs):
    with pytest.raises(TypeError):
        to_type_timestamp(*args, **kwargs)


@pytest.mark.parametrize(
    "value, error",
    [
        (math.nan, ValueError),
        (math.inf, OverflowError),
        (-math.inf, OverflowError),
        (9.3e9, OverflowError),
        (float.fromhex("0x1.12e0be826d695p+33"), OverflowError),  # product is exactly 2**63
    ],
)
def test_to_type_timestamp_out_of_range(value, error):
    with pytest.raises(error):
        to_type_timestamp(value)
    with pytest.raises(error):
        to_type_timestamp(t=value)


def test_to_seconds():
    assert to_seconds(time=to_type_timestamp(0.3)) == 0.30000000000000004
    assert to_seconds(to_type_timestamp(-1.5)) == -1.5
    with pytest.raises(TypeError):
        to_seconds(1.5)


# --- TypeTimestamp operators ----------------------------------------------------------------


@pytest.mark.parametrize(
    "expression, expected",
    [
        (lambda: to_type_timestamp(1.5) + 1, 2_500_000_000),
        (lambda: 1 + to_type_timestamp(1.5), 2_500_000_000),
        (lambda: to_type_timestamp(1.5) + 1.0, 2_500_000_000),
        (lambda: 2.0 - to_type_timestamp(0.5), 1_500_000_000),
        (lambda: to_type_timestamp(0.5) - 2.0, -1_500_000_000),
        (lambda: 2 - to_type_timestamp(0.5), 1_500_000_000),
        (lambda: to_type_timestamp(1.5) + to_type_timestamp(0.25), 1_750_000_000),
        (lambda: to_type_timestamp(1.5) - to_type_timestamp(0.25), 1_250_000_000),
        (lambda: TypeTimestamp(INT64_MAX) + TypeTimestamp(1), INT64_MIN),
        (lambda: TypeTimestamp(1) + 1.4e-9, 2),
    ],
)
def test_timestamp_arithmetic(expression, expected):
    result = expression()
    assert type(result) is TypeTimestamp
    assert nsec(result) == expected


def test_timestamp_comparisons_with_numbers():
    assert to_type_timestamp(5) == 5
    assert to_type_timestamp(5) == 5.0
    assert 5 < to_type_timestamp(6)
    assert not (5 > to_type_timestamp(6))
    assert 6.0 <= to_type_timestamp(6)
    assert to_type_timestamp(6) >= 6
    assert TypeTimestamp(1) == 1e-9
    assert 1e-9 == TypeTimestamp(1)
    assert TypeTimestamp(1) == 1.4e-9  # equal after rounding to whole nanoseconds
    assert TypeTimestamp(1) != 2e-9
    assert TypeTimestamp(1) < 1.5e-9
    # An int beyond 32 bits goes through the float overload.
    assert to_type_timestamp(0) < 2**33
    assert to_type_timestamp(2**33) == 2**33


def test_timestamp_comparisons_between_timestamps():
    values = [INT64_MIN, -1, 0, 1, INT64_MAX]
    for a in values:
        for b in values:
            ta, tb = TypeTimestamp(a), TypeTimestamp(b)
            assert (ta == tb, ta != tb, ta < tb, ta > tb, ta <= tb, ta >= tb) == (
                a == b,
                a != b,
                a < b,
                a > b,
                a <= b,
                a >= b,
            )


@pytest.mark.parametrize(
    "operation, error",
    [
        (lambda t: t + math.nan, ValueError),
        (lambda t: math.nan - t, ValueError),
        (lambda t: math.nan == t, ValueError),
        (lambda t: t < math.inf, OverflowError),
        (lambda t: t + 2**70, OverflowError),
        (lambda t: 9.3e9 > t, OverflowError),
    ],
)
def test_timestamp_operators_check_doubles(operation, error):
    with pytest.raises(error):
        operation(to_type_timestamp(1.0))


def test_timestamp_with_unrelated_objects():
    t = to_type_timestamp(1.0)
    assert (t == "a") is False
    assert (t != "a") is True
    assert (t == None) is False  # noqa: E711
    assert (t == 10**400) is False  # no overload takes an int that large
    for operation in (
        lambda: t < "a",
        lambda: "a" >= t,
        lambda: t + "a",
        lambda: "a" - t,
        lambda: t + None,
    ):
        with pytest.raises(TypeError):
            operation()


@pytest.mark.parametrize(
    "count, text",
    [
        (0, "0.000000000s"),
        (1, "0.000000001s"),
        (-1, "-0.000000001s"),
        (-1_500_000_000, "-1.500000000s"),
        (-500_000_000, "-0.500000000s"),
        (INT64_MIN, "-9223372036.854775808s"),
    ],
)
def test_timestamp_repr(count, text):
    assert repr(TypeTimestamp(count)) == text
    assert str(TypeTimestamp(count)) == text


def test_timestamp_repr_of_converted_seconds():
    assert repr(to_type_timestamp(-1.5)) == "-1.500000000s"
    assert repr(to_type_timestamp(0)) == "0.000000000s"


# --- TypeSatnavTime operators ---------------------------------------------------------------


def test_satnav_arithmetic_result_types():
    t = TypeSatnavTime(2000, 604799.5, GPS)
    later = t + 1.0
    assert type(later) is TypeSatnavTime
    assert (later.get_week_number(), later.get_seconds_of_week()) == (2001, 0.5)
    assert later.get_time_reference() == GPS
    earlier = TypeSatnavTime(2000, 0.5, GPS) - 1  # an int counts as seconds
    assert (earlier.get_week_number(), earlier.get_seconds_of_week()) == (1999, 604799.5)
    difference = TypeSatnavTime(2000, 10.0, GPS) - TypeSatnavTime(1999, 604790.0, GPS)
    assert type(difference) is float
    assert difference == 20.0


def test_satnav_comparisons():
    a = TypeSatnavTime(2000, 604800.5, GPS)
    b = TypeSatnavTime(2001, 0.5, GPS)
    assert a == b and not (a != b)
    assert a >= b and a <= b and not (a > b) and not (a < b)
    assert TypeSatnavTime(2000, 604800.0, GPS) != TypeSatnavTime(2001, 0.0, GPS)
    assert TypeSatnavTime(2000, 302400.0, GPS) != TypeSatnavTime(2000, math.nextafter(302400.0, math.inf), GPS)
    n1, n2 = TypeSatnavTime(2000, math.nan, GPS), TypeSatnavTime(2000, 1.0, GPS)
    assert (n1 == n2, n1 != n2, n1 > n2, n1 >= n2, n1 < n2, n1 <= n2) == (False, True, False, False, True, True)


def test_satnav_with_unrelated_objects():
    t = TypeSatnavTime(2000, 1.0, GPS)
    assert (t == "a") is False
    assert (t == 1.0) is False  # no comparison with numbers
    for operation in (
        lambda: 1.0 + t,
        lambda: 1.0 - t,
        lambda: t + t,
        lambda: t < 1.0,
        lambda: t < "a",
        lambda: t - "a",
    ):
        with pytest.raises(TypeError):
            operation()


@pytest.mark.parametrize(
    "week, seconds, text",
    [
        (2000, 1.5, "[2000] 1.5"),
        (2000, 604800.5, "[2001] 0.5"),
        (2000, 123456.789, "[2000] 123457"),
        (2000, -0.0, "[2000] -0"),
    ],
)
def test_satnav_repr(week, seconds, text):
    t = TypeSatnavTime(week, seconds, GPS)
    assert repr(t) == text
    assert str(t) == text


def test_not_hashable():
    for value in (to_type_timestamp(1.0), TypeSatnavTime(2000, 1.0, GPS)):
        with pytest.raises(TypeError):
            hash(value)


# --- warnings on standard error -------------------------------------------------------------


@pytest.mark.parametrize(
    "operation, result, warning",
    [
        (lambda: repr(TypeSatnavTime(0, -1.0, GPS)), "[0] 604799", rollover_warning(-1)),
        (lambda: (TypeSatnavTime(0, 0.5, GPS) - 1.0).get_week_number(), 0, rollover_warning(-1)),
        (lambda: (TypeSatnavTime(65535, 604799.0, GPS) + 2.0).get_week_number(), 65535, rollover_warning(65536)),
        (lambda: (TypeSatnavTime(2000, 0.0, GPS) + math.inf).get_week_number(), 65535, rollover_warning("inf")),
        (
            lambda: TypeSatnavTime(2000, 10.0, GPS) - TypeSatnavTime(1999, 604790.0, GALILEO),
            20.0,
            "Cannot compare times. t1 has a time reference of 0, but t2 has a time reference of 1\n",
        ),
        (
            lambda: TypeSatnavTime(2001, 0.0, GALILEO) > TypeSatnavTime(2000, 0.0, GPS),
            True,
            "Cannot compare times. t1 has a time reference of 1, but t2 has a time reference of 0\n",
        ),
        (lambda: TypeSatnavTime(2000, 1.0, GALILEO) == TypeSatnavTime(2000, 1.0, GPS), False, ""),
    ],
)
def test_satnav_warnings(capfd, operation, result, warning):
    capfd.readouterr()
    assert operation() == result
    out, err = capfd.readouterr()
    assert err == warning
    assert out == ""

"""Hostile input from Python: __init__ and __class__ misused, numbers that are
not integers for integer fields, and the property-based run over every class
(hostile_property.py)."""

import os
import subprocess
import sys
from decimal import Decimal
from fractions import Fraction
from pathlib import Path

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from isolation import assert_raises_in_child

MT = ulvo.UlvoMessageType
HERE = Path(__file__).resolve().parent


class IndexOnly:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Truthless:
    def __bool__(self):
        raise ValueError("no truth value")


# --- __init__ and __class__ ------------------------------------------------------------------------

# Each case runs in its own interpreter: before the fix, the first ones ended
# the process. All raise TypeError and leave every object as it was.
MISUSE_SETUP = """
MT = ulvo.UlvoMessageType
SAMPLED = ulvo.UlvoMeasurementImuImuType.ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED
header = ulvo.TypeHeader(MT.ULVO_MEASUREMENT_IMU, 1, 2, 3, 4)
stamp = ulvo.TypeTimestamp(5)
imu = ulvo.MeasurementImu(header, stamp, SAMPLED, [1, 2, 3], [4, 5, 6], [])

class PyImu(ulvo.MeasurementImu):
    pass

sub = PyImu(header, stamp, SAMPLED, [7, 8, 9], [0, 0, 0], [])
unbuilt = ulvo.MeasurementImu.__new__(ulvo.MeasurementImu)

def state():
    return [(type(m), m.get_message_type(), m.get_vendor_id(), m.get_device_id(), m.get_sequence_id(),
             m.get_time_of_validity().get_elapsed_nsec(), m.get_meas_accel().tolist()) for m in (imu, sub)] + [
        (type(header), header.get_vendor_id(), type(stamp), stamp.get_elapsed_nsec())]

before = state()
"""
MISUSE_AFTER = """
assert state() == before, state()
# The object made by __new__ alone can still be built by its own class.
ulvo.MeasurementImu.__init__(unbuilt, header, stamp, SAMPLED, [1, 1, 1], [2, 2, 2], [])
assert unbuilt.get_meas_accel().tolist() == [1, 1, 1] and unbuilt.get_vendor_id() == 1
"""
MISUSES = {
    "base __init__ on a message": "ulvo.TypeHeader.__init__(imu, MT.ULVO_UNDEFINED, 9, 9, 9, 9)",
    "base __init__ on a subclass object": "ulvo.TypeHeader.__init__(sub, MT.ULVO_UNDEFINED, 9, 9, 9, 9)",
    "base __init__ through super()": (
        "class Twice(ulvo.MeasurementImu):\n"
        "    def __init__(self):\n"
        "        super().__init__(header, stamp, SAMPLED, [0, 0, 0], [0, 0, 0], [])\n"
        "        super(ulvo.MeasurementImu, self).__init__(MT.ULVO_UNDEFINED, 9, 9, 9, 9)\n"
        "Twice()"
    ),
    "base __init__ on a message made by __new__": "ulvo.TypeHeader.__init__(unbuilt, MT.ULVO_UNDEFINED, 9, 9, 9, 9)",
    "message __init__ on another message": "ulvo.MeasurementAltitude.__init__(imu)",
    "message __init__ on a header": "ulvo.MeasurementImu.__init__(header, header, stamp, SAMPLED, [0] * 3, [0] * 3, [])",
    "__init__ again": "imu.__init__(header, ulvo.TypeTimestamp(9), SAMPLED, [9, 9, 9], [9, 9, 9], [])",
    "__init__ again through a subclass": "sub.__init__(header, stamp, SAMPLED, [9, 9, 9], [9, 9, 9], [])",
    "__init__ again on a building block": "stamp.__init__(9)",
    "__init__ without self": "ulvo.TypeHeader.__init__()",
    "__init__ on no bound object": "ulvo.TypeTimestamp.__init__(5, 1)",
    "__class__ of a building block": "stamp.__class__ = ulvo.TypeHeader",
    "__class__ of a message": "imu.__class__ = ulvo.MeasurementAltitude",
    "__class__ of a subclass object": "sub.__class__ = type('Other', (ulvo.TypeTimestamp,), {})",
    "__class__ through object.__setattr__": "object.__setattr__(imu, '__class__', ulvo.MeasurementAltitude)",
    "__class__ deleted": "del imu.__class__",
}


@pytest.mark.parametrize("statement", MISUSES.values(), ids=MISUSES.keys())
def test_init_and_class_misuse_is_type_error(statement, module_dir):
    assert_raises_in_child(module_dir, statement, setup=MISUSE_SETUP, after=MISUSE_AFTER, error="TypeError")


def test_subclasses_build_as_before():
    class Stamp(ulvo.TypeTimestamp):
        def __init__(self, seconds):
            super().__init__(seconds * 1_000_000_000)

    stamp = Stamp(2)
    assert stamp.get_elapsed_nsec() == 2_000_000_000
    assert stamp.__class__ is Stamp and isinstance(stamp, ulvo.TypeTimestamp)
    assert not isinstance(stamp, ulvo.TypeHeader)
    unbuilt = ulvo.TypeTimestamp.__new__(ulvo.TypeTimestamp)
    ulvo.TypeTimestamp.__init__(unbuilt, 3)
    assert unbuilt.get_elapsed_nsec() == 3


# --- integer fields --------------------------------------------------------------------------------

# vendor_id is unsigned 32-bit; every integer field converts the same way.
INTEGERS_TAKEN = [
    (7, 7), (np.int64(7), 7), (np.uint8(7), 7), (np.uint64(2**32 - 1), 2**32 - 1), (np.array(7), 7),
    (IndexOnly(7), 7), (True, 1), (0, 0),
]
INTEGERS_REFUSED = [
    7.0, 7.9, np.float32(7.9), np.float64(7.0), np.array(7.9), np.array([7]), Fraction(7, 2), Fraction(7),
    Decimal("9.9"), Decimal(9), 7 + 0j, np.complex128(7), "7", b"7", None, IndexOnly(7.5),
    -1, 2**32, np.int64(-1), np.uint64(2**32), 2**100,
]


@pytest.mark.parametrize("value, stored", INTEGERS_TAKEN, ids=repr)
def test_integer_field_takes_integers(value, stored):
    header = ulvo.TypeHeader(MT.ULVO_UNDEFINED, value, 0, 0, 0)
    assert header.get_vendor_id() == stored and type(header.get_vendor_id()) is int
    header.set_vendor_id(0)
    header.set_vendor_id(value)
    assert header.get_vendor_id() == stored


@pytest.mark.parametrize("value", INTEGERS_REFUSED, ids=repr)
def test_integer_field_refuses_everything_else(value):
    with pytest.raises(TypeError):
        ulvo.TypeHeader(MT.ULVO_UNDEFINED, value, 0, 0, 0)
    header = ulvo.TypeHeader(MT.ULVO_UNDEFINED, 5, 0, 0, 0)
    with pytest.raises(TypeError):
        header.set_vendor_id(value)
    assert header.get_vendor_id() == 5


# --- bool fields ------------------------------------------------------------------------------------

def image(is_bigendian):
    header = ulvo.TypeHeader(MT.ULVO_MEASUREMENT_IMAGE, 0, 0, 0, 0)
    image_type = ulvo.UlvoMeasurementImageImageType.ULVO_MEASUREMENT_IMAGE_IMAGE_TYPE_PNG
    model = ulvo.UlvoMeasurementImageCameraModel.ULVO_MEASUREMENT_IMAGE_CAMERA_MODEL_ULVO_LINEAR_MODEL
    return ulvo.MeasurementImage(header, ulvo.TypeTimestamp(0), 1, 1, is_bigendian, image_type, [0], model, [], [])


@pytest.mark.parametrize(
    "value, stored",
    [(True, True), (None, False), (0.0, False), (float("nan"), True), (2, True), (np.bool_(True), True),
     (np.array([0]), False), ("", False), ("x", True), ([], False), ([0], True)],
    ids=repr,
)
def test_bool_field_takes_any_truth_value(value, stored):
    assert image(value).get_is_bigendian() is stored
    changed = image(not stored)
    changed.set_is_bigendian(value)
    assert changed.get_is_bigendian() is stored


@pytest.mark.parametrize("value", [Truthless(), np.array([1, 2])], ids=repr)
def test_bool_field_raises_for_objects_whose_truth_value_fails(value):
    with pytest.raises(ValueError):
        image(value)
    kept = image(True)
    with pytest.raises(ValueError):
        kept.set_is_bigendian(value)
    assert kept.get_is_bigendian() is True


# --- every class ------------------------------------------------------------------------------------


def test_every_class_against_hostile_arguments():
    """hostile_property.py in a child interpreter (a crash fails this test
    only); ULVO23_HYPOTHESIS_EXAMPLES sets its number of examples per class."""
    result = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", str(HERE / "hostile_property.py")],
        capture_output=True, text=True, cwd=HERE.parents[1], env=dict(os.environ), timeout=3600,
    )
    assert result.returncode == 0, (
        f"exit status {result.returncode}\n{result.stdout[-8000:]}\n{result.stderr[-4000:]}")

"""Naming rules of the generator's catalogue model (generator/ulvo_gen/catalogue.py)."""

import importlib.util
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def catalogue_module():
    path = ROOT / "generator" / "ulvo_gen" / "catalogue.py"
    spec = importlib.util.spec_from_file_location("ulvo_gen_catalogue_under_test", path)
    module = importlib.util.module_from_spec(spec)
    # dataclasses look their module up in sys.modules while the classes are made.
    sys.modules[spec.name] = module
    try:
        spec.loader.exec_module(module)
        yield module
    finally:
        del sys.modules[spec.name]


@pytest.fixture(scope="module")
def catalogue(catalogue_module):
    return catalogue_module.load(ROOT / "catalogue" / "messages.toml")


@pytest.mark.parametrize(
    "class_name, expected",
    [
        ("TypeHeader", "type_header"),
        ("TypeMetadataheader", "type_metadataheader"),
        ("TypeDirection2DToPoint", "type_direction_2d_to_point"),
        ("MeasurementTdoa1Tx2Rx", "measurement_tdoa_1tx_2rx"),
        ("MeasurementTdoa2Tx1Rx", "measurement_tdoa_2tx_1rx"),
        ("MeasurementAngularVelocity1D", "measurement_angular_velocity_1d"),
        ("MeasurementSatnavWithSvData", "measurement_satnav_with_sv_data"),
        ("MetadataGpsIonoUtcParameters", "metadata_gps_iono_utc_parameters"),
        ("MeasurementImu", "measurement_imu"),
    ],
)
def test_snake_form(catalogue_module, class_name, expected):
    assert catalogue_module.snake(class_name) == expected


MESSAGE_TYPE_MEMBERS = [
    ("ULVO_UNDEFINED", 0),
    ("ULVO_METADATA_BEIDOU_EPHEMERIS", 1),
    ("ULVO_METADATA_GLONASS_EPHEMERIS", 2),
    ("ULVO_METADATA_GPS_CNAV_EPHEMERIS", 3),
    ("ULVO_METADATA_GPS_LNAV_EPHEMERIS", 4),
    ("ULVO_METADATA_GPS_MNAV_EPHEMERIS", 5),
    ("ULVO_METADATA_GPS_IONO_UTC_PARAMETERS", 6),
    ("ULVO_METADATA_GALILEO_EPHEMERIS", 7),
    ("ULVO_METADATA_IMU", 8),
    ("ULVO_METADATA_GENERIC", 9),
    ("ULVO_METADATA_IMAGE_FEATURES", 10),
    ("ULVO_METADATA_MAGNETIC_FIELD", 11),
    ("ULVO_METADATA_SATNAV_OBS", 12),
    ("ULVO_MEASUREMENT_IMU", 13),
    ("ULVO_MEASUREMENT_TDOA_1TX_2RX", 14),
    ("ULVO_MEASUREMENT_TDOA_2TX_1RX", 15),
    ("ULVO_MEASUREMENT_ACCUMULATED_DISTANCE_TRAVELED", 16),
    ("ULVO_MEASUREMENT_ALTITUDE", 17),
    ("ULVO_MEASUREMENT_ANGULAR_VELOCITY", 18),
    ("ULVO_MEASUREMENT_ANGULAR_VELOCITY_1D", 19),
    ("ULVO_MEASUREMENT_ATTITUDE_2D", 20),
    ("ULVO_MEASUREMENT_ATTITUDE_3D", 21),
    ("ULVO_MEASUREMENT_BAROMETER", 22),
    ("ULVO_MEASUREMENT_DELTA_POSITION", 23),
    ("ULVO_MEASUREMENT_DELTA_RANGE", 24),
    ("ULVO_MEASUREMENT_DELTA_RANGE_TO_POINT", 25),
    ("ULVO_MEASUREMENT_DIRECTION_2D_TO_POINTS", 26),
    ("ULVO_MEASUREMENT_DIRECTION_3D_TO_POINTS", 27),
    ("ULVO_MEASUREMENT_DIRECTION_OF_MOTION_2D", 28),
    ("ULVO_MEASUREMENT_DIRECTION_OF_MOTION_3D", 29),
    ("ULVO_MEASUREMENT_FREQUENCY_DIFFERENCE", 30),
    ("ULVO_MEASUREMENT_HEADING", 31),
    ("ULVO_MEASUREMENT_IMAGE", 32),
    ("ULVO_MEASUREMENT_MAGNETIC_FIELD", 33),
    ("ULVO_MEASUREMENT_MAGNETIC_FIELD_MAGNITUDE", 34),
    ("ULVO_MEASUREMENT_POSITION", 35),
    ("ULVO_MEASUREMENT_POSITION_ATTITUDE", 36),
    ("ULVO_MEASUREMENT_POSITION_VELOCITY_ATTITUDE", 37),
    ("ULVO_MEASUREMENT_RANGE_RATE_TO_POINT", 38),
    ("ULVO_MEASUREMENT_RANGE_TO_POINT", 39),
    ("ULVO_MEASUREMENT_SATNAV", 40),
    ("ULVO_MEASUREMENT_SATNAV_SUBFRAME", 41),
    ("ULVO_MEASUREMENT_SATNAV_WITH_SV_DATA", 42),
    ("ULVO_MEASUREMENT_SPECIFIC_FORCE_1D", 43),
    ("ULVO_MEASUREMENT_SPEED", 44),
    ("ULVO_MEASUREMENT_TEMPERATURE", 45),
    ("ULVO_MEASUREMENT_TIME", 46),
    ("ULVO_MEASUREMENT_TIME_DIFFERENCE", 47),
    ("ULVO_MEASUREMENT_TIME_FREQUENCY_DIFFERENCE", 48),
    ("ULVO_MEASUREMENT_VELOCITY", 49),
    ("ULVO_EXTENDED_BEGIN", 8192),
    ("ULVO_EXTENDED_END", 65535),
]


def test_message_type_enumeration(catalogue):
    enum = catalogue.message_type
    assert enum.c_name == "Ulvo23MessageType"
    assert enum.python_name == "UlvoMessageType"
    assert [(m.name, m.value) for m in enum.members_by_value] == MESSAGE_TYPE_MEMBERS
    # The Python names are the enumerator names.
    assert [m.python_name for m in enum.members_by_value] == [name for name, _ in MESSAGE_TYPE_MEMBERS]


def test_records_carry_their_message_numbers(catalogue):
    numbers = {name: value for name, value in MESSAGE_TYPE_MEMBERS}
    for record in catalogue.records:
        if record.is_message:
            assert numbers["ULVO_" + record.snake.upper()] == record.message_number, record.name
        else:
            assert record.message_number is None, record.name


@pytest.mark.parametrize(
    "record, field, c_name, python_name, first_member, first_python_member",
    [
        (
            "MeasurementImu", "imu_type", "Ulvo23MeasurementImuImuType", "UlvoMeasurementImuImuType",
            "ULVO_MEASUREMENT_IMU_IMU_TYPE_INTEGRATED", "ULVO_MEASUREMENT_IMU_IMU_TYPE_INTEGRATED",
        ),
        (
            "MeasurementAngularVelocity1D", "sensor_type", "Ulvo23MeasurementAngularVelocity1DSensorType",
            "UlvoMeasurementAngularVelocity1DSensorType",
            "ULVO_MEASUREMENT_ANGULAR_VELOCITY_1D_SENSOR_TYPE_INTEGRATED",
            "ULVO_MEASUREMENT_ANGULAR_VELOCITY_1D_SENSOR_TYPE_INTEGRATED",
        ),
        (
            "TypeSatnavTime", "time_reference", "Ulvo23TypeSatnavTimeTimeReference",
            "UlvoTypeSatnavTimeTimeReference",
            "ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS", "ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS",
        ),
        (
            "MeasurementBarometer", "error_model", "Ulvo23MeasurementBarometerErrorModel",
            "UlvoMeasurementBarometerErrorModel",
            "ULVO_MEASUREMENT_BAROMETER_ERROR_MODEL_NONE", "ULVO_MEASUREMENT_BAROMETER_ERROR_MODEL_NONE",
        ),
        # The one member whose Python name differs: a trailing blank.
        (
            "TypeIntegrity", "integrity_method", "Ulvo23TypeIntegrityIntegrityMethod",
            "UlvoTypeIntegrityIntegrityMethod",
            "ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED", "ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED ",
        ),
    ],
)
def test_enumeration_names(catalogue, record, field, c_name, python_name, first_member, first_python_member):
    enum = catalogue.record(record).field(field).enum
    assert (enum.c_name, enum.python_name) == (c_name, python_name)
    first = enum.members_by_value[0]
    assert (first.name, first.python_name) == (first_member, first_python_member)


@pytest.mark.parametrize(
    "record, ending, expected",
    [
        ("TypeHeader", "new", "ulvo23_type_header_new"),
        ("TypeMetadataheader", "copy", "ulvo23_type_metadataheader_copy"),
        ("MeasurementAngularVelocity1D", "free_members",
         "ulvo23_measurement_angular_velocity_1d_free_members"),
        ("MeasurementDirectionOfMotion3D", "free", "ulvo23_measurement_direction_of_motion_3d_free"),
    ],
)
def test_function_names(catalogue, record, ending, expected):
    assert catalogue.record(record).function(ending) == expected

"""The satellite-navigation measurements: MeasurementSatnav, MeasurementSatnavSubframe
and MeasurementSatnavWithSvData, and in MeasurementSatnavWithSvData the count
num_signals_tracked that obs sets and sv_data keeps."""

import gc

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from message_fields import INT64_MIN, MT, MessageTable, integrity, value_form

INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
REFERENCE = ulvo.UlvoTypeSatnavTimeTimeReference
SYSTEM = ulvo.UlvoTypeSatnavSatelliteSystemSatelliteSystem

MESSAGE_TYPES = {
    "MeasurementSatnav": MT.ULVO_MEASUREMENT_SATNAV,
    "MeasurementSatnavSubframe": MT.ULVO_MEASUREMENT_SATNAV_SUBFRAME,
    "MeasurementSatnavWithSvData": MT.ULVO_MEASUREMENT_SATNAV_WITH_SV_DATA,
}


def satellite_system(suffix):
    return ulvo.TypeSatnavSatelliteSystem(SYSTEM["ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_" + suffix])


def observation(prn, num_integrity=0):
    """An observation whose integrity list holds num_integrity entries valued prn."""
    signal = ulvo.UlvoTypeSatnavSignalDescriptorSignalDescriptor
    return ulvo.TypeSatnavObs(
        satellite_system("SYS_GALILEO"),
        ulvo.TypeSatnavSignalDescriptor(signal.ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L5Q),
        prn, 1.17645e9, 2.3e7 + prn, 0.1,
        ulvo.UlvoTypeSatnavObsPseudorangeRateType.ULVO_TYPE_SATNAV_OBS_PSEUDORANGE_RATE_TYPE_PSR_RATE_DELTA_RANGE,
        -12.5, 0.25, 1.2e8, 0.01, 42.5, prn * 10,
        ulvo.UlvoTypeSatnavObsIonoCorrectionSource.ULVO_TYPE_SATNAV_OBS_IONO_CORRECTION_SOURCE_MEASURED,
        True, False, True, integrity(*[float(prn)] * num_integrity),
    )


def vehicle(prn):
    ephemeris = ulvo.UlvoTypeSatnavSvDataEphemerisType
    return ulvo.TypeSatnavSvData(
        prn, satellite_system("SYS_BEIDOU"), ephemeris.ULVO_TYPE_SATNAV_SV_DATA_EPHEMERIS_TYPE_GPS_MNAV,
        ulvo.TypeSatnavTime(2000 + prn, 0.5, REFERENCE.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_BEIDOU),
        ulvo.UlvoTypeSatnavSvDataCoordinateFrame.ULVO_TYPE_SATNAV_SV_DATA_COORDINATE_FRAME_PZ90,
        [2.6e7, -1.0, prn], [1.0, np.nan, -3.0], 1e-4, -1e-12,
        ulvo.UlvoTypeSatnavSvDataGroupDelayEnum.ULVO_TYPE_SATNAV_SV_DATA_GROUP_DELAY_ENUM_TGD_LNAV,
        [0.1, 0.2, 0.3, prn],
    )


def observations(count, first):
    """Observations with prn first, first + 1, ..., owning 1 to 3 integrity entries each."""
    return [observation(first + i, i % 3 + 1) for i in range(count)]


def vehicles(count, first):
    return [vehicle(first + i) for i in range(count)]


def make_fields():
    """Per class, the fields after header and time_of_validity, in order:
    (field, kind, value the object is built with, value the setter is given).
    Fresh objects on every call. In MeasurementSatnavWithSvData obs and
    sv_data keep two signals, so that every setter changes only its own field."""
    return {
        "MeasurementSatnav": [
            ("receiver_clock_time", "record",
             ulvo.TypeSatnavTime(10, 604900.0, REFERENCE.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GALILEO),
             ulvo.TypeSatnavTime(2**16 - 1, -0.5, REFERENCE.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS)),
            ("num_signal_types", "int", 2**16 - 1, 0),
            ("obs", "records", observations(2, 1), observations(3, 10)),
            ("integrity", "list", integrity(0.5), integrity(1.0, 2.0)),
        ],
        "MeasurementSatnavSubframe": [
            ("gnss_message_id", "int", 2**40 + 1, INT64_MIN),
            ("prn", "int", INT32_MIN, INT32_MAX),
            ("satellite_system", "record", satellite_system("SYS_IRNSS"), satellite_system("SYS_GPS")),
            ("freq_slot_id", "int", -7, INT32_MAX),
            ("data_vector", "counted_i8", np.array([[-128, 0, 127], [1, 2, 3]], dtype=np.int8), [5, -5]),
            ("integrity", "list", [], integrity(3.0)),
        ],
        "MeasurementSatnavWithSvData": [
            ("receiver_clock_time", "record",
             ulvo.TypeSatnavTime(0, 1e-9, REFERENCE.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GLONASS),
             ulvo.TypeSatnavTime(3, 1209600.0, REFERENCE.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_BEIDOU)),
            ("num_signal_types", "int", 3, 2**15),
            ("obs", "records", observations(2, 1), observations(2, 20)),
            ("sv_data", "records", vehicles(2, 100), vehicles(2, 200)),
            ("integrity", "list", integrity(0.25, 0.75), []),
        ],
    }


def change(value):
    """Changes an argument object (or every element of a list) in place."""
    if isinstance(value, list):
        for element in value:
            change(element)
    elif isinstance(value, np.ndarray):
        value.fill(9)
    elif isinstance(value, ulvo.TypeIntegrity):
        value.set_integrity_value(-1.0)
    elif isinstance(value, ulvo.TypeSatnavTime):
        value.set_week_number(1)
    elif isinstance(value, ulvo.TypeSatnavSatelliteSystem):
        value.set_satellite_system(SYSTEM.ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_SYS_SBAS)
    elif not isinstance(value, int):
        value.set_prn(-1)  # observations and space-vehicle data


CLASSES = list(MESSAGE_TYPES)
MESSAGES = MessageTable(MESSAGE_TYPES, make_fields(), make_fields, change)
build, state = MESSAGES.build, MESSAGES.state


# --- every field ------------------------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_every_field_round_trips(name):
    MESSAGES.check_round_trip(name)


# --- edge cases ---------------------------------------------------------------------------------


def test_num_signal_types_is_a_value_of_its_own():
    arguments = observations(3, 7)
    obj = build("MeasurementSatnav", num_signal_types=2, obs=arguments)
    assert obj.get_num_signal_types() == 2
    assert value_form(obj.get_obs()) == value_form(arguments)
    arguments[0].set_integrity([])
    obj.get_obs()[1].set_prn(0)
    assert [o.get_prn() for o in obj.get_obs()] == [7, 8, 9]
    assert len(obj.get_obs()[0].get_integrity()) == 1
    obj.set_num_signal_types(5)
    assert obj.get_num_signal_types() == 5
    assert [o.get_prn() for o in obj.get_obs()] == [7, 8, 9]


@pytest.mark.parametrize("name", ["MeasurementSatnav", "MeasurementSatnavWithSvData"])
def test_receiver_clock_time_reads_back_without_rollover_correction(name):
    time = ulvo.TypeSatnavTime(10, 604900.25, REFERENCE.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS)
    read = build(name, receiver_clock_time=time).get_receiver_clock_time()
    assert (read.get_week_number(), read.get_seconds_of_week()) == (10, 604900.25)
    assert repr(read) == "[11] 100.25"  # only the text form corrects


def test_data_vector_of_shape_2_by_3_gives_six_signed_bytes():
    obj = build("MeasurementSatnavSubframe", data_vector=np.array([[-128, -1, 0], [1, 2, 127]], dtype=np.int8))
    result = obj.get_data_vector()
    assert result.dtype == np.int8 and result.shape == (6,)
    assert result.tolist() == [-128, -1, 0, 1, 2, 127]
    obj.set_data_vector([])
    assert obj.get_data_vector().shape == (0,)


def signals(obj):
    """The prns of the observations and of the space-vehicle data."""
    return ([o.get_prn() for o in obj.get_obs()], [s.get_prn() for s in obj.get_sv_data()])


def test_obs_then_sv_data_with_four_each():
    obj = build("MeasurementSatnavWithSvData")
    obj.set_obs(observations(4, 30))
    assert signals(obj) == ([30, 31, 32, 33], [])
    obj.set_sv_data(vehicles(4, 40))
    assert signals(obj) == ([30, 31, 32, 33], [40, 41, 42, 43])


@pytest.mark.parametrize("length, sv_data", [(2, [100, 101]), (0, []), (1, []), (3, [])])
def test_set_obs_keeps_sv_data_only_while_the_count_stays(length, sv_data):
    obj = build("MeasurementSatnavWithSvData")  # two signals in both lists
    obj.set_obs(observations(length, 50))
    assert signals(obj) == (list(range(50, 50 + length)), sv_data)
    assert obj.get_num_signal_types() == 3


@pytest.mark.parametrize("length", [1, 3])
def test_set_sv_data_takes_exactly_the_count_or_nothing(length):
    obj = build("MeasurementSatnavWithSvData")
    with pytest.raises(ValueError) as error:
        obj.set_sv_data(vehicles(length, 300))
    assert str(error.value) == (f"MeasurementSatnavWithSvData.sv_data takes 2 entries (num_signals_tracked = 2) "
                                f"or none, not {length}")
    assert signals(obj) == ([1, 2], [100, 101])
    obj.set_sv_data([])
    assert signals(obj) == ([1, 2], [])
    obj.set_sv_data(vehicles(2, 7))
    assert signals(obj) == ([1, 2], [7, 8])
    obj.set_obs([])
    with pytest.raises(ValueError):
        obj.set_sv_data(vehicles(1, 7))


@pytest.mark.parametrize("obs, sv_data, message", [
    (2, 1, "MeasurementSatnavWithSvData.sv_data takes 2 entries (num_signals_tracked = 2) or none, not 1"),
    (0, 2, "MeasurementSatnavWithSvData.sv_data takes 0 entries (num_signals_tracked = 0) or none, not 2"),
])
def test_constructor_refuses_sv_data_of_another_length(obs, sv_data, message):
    with pytest.raises(ValueError) as error:
        build("MeasurementSatnavWithSvData", obs=observations(obs, 1), sv_data=vehicles(sv_data, 1))
    assert str(error.value) == message


def test_constructor_takes_sv_data_empty_beside_observations():
    obj = build("MeasurementSatnavWithSvData", obs=observations(3, 1), sv_data=[])
    assert signals(obj) == ([1, 2, 3], [])


def test_list_elements_are_held_until_the_call_is_done():
    """The elements of list arguments are read where they stand, and held for
    the call even when Python code run while a later argument converts drops
    every other reference to them."""
    given = observations(2, 1)

    def entries():
        given.clear()
        gc.collect()
        yield from integrity(0.5)

    obj = build("MeasurementSatnavWithSvData", obs=given, sv_data=(vehicle(100 + i) for i in range(2)),
                integrity=entries())
    assert signals(obj) == ([1, 2], [100, 101])
    assert [entry.get_integrity_value() for entry in obj.get_integrity()] == [0.5]


OVERLONG = [
    ("MeasurementSatnav", "obs", lambda: [observation(1)] * 65536),
    ("MeasurementSatnav", "integrity", lambda: integrity(*[0.0] * 256)),
    ("MeasurementSatnavSubframe", "data_vector", lambda: np.zeros(65536, dtype=np.int8)),
    ("MeasurementSatnavSubframe", "integrity", lambda: integrity(*[0.0] * 256)),
    ("MeasurementSatnavWithSvData", "obs", lambda: [observation(1)] * 65536),
    ("MeasurementSatnavWithSvData", "sv_data", lambda: [vehicle(1)] * 65536),
    ("MeasurementSatnavWithSvData", "integrity", lambda: integrity(*[0.0] * 256)),
]


@pytest.mark.parametrize("name, field, value", OVERLONG, ids=[f"{n}.{f}" for n, f, _ in OVERLONG])
def test_overlong_lists_and_arrays_change_nothing(name, field, value):
    with pytest.raises(ValueError, match=f"{name}.{field}"):
        build(name, **{field: value()})
    obj = build(name)
    before = state(obj, name)
    with pytest.raises(ValueError, match=f"{name}.{field}"):
        getattr(obj, "set_" + field)(value())
    assert state(obj, name) == before

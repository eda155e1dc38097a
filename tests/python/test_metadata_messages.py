"""The twelve metadata messages: every field of every class, the message base
(the header inside info), float32 fields, and the count num_meas that
MetadataMagneticField shares between the square k and the array b."""

import math

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

from message_fields import MT, MessageTable, enum_field, error_model_fields, make_header
from message_set import header_values

MESSAGE_TYPES = {
    "MetadataBeidouEphemeris": MT.ULVO_METADATA_BEIDOU_EPHEMERIS,
    "MetadataGlonassEphemeris": MT.ULVO_METADATA_GLONASS_EPHEMERIS,
    "MetadataGpsCnavEphemeris": MT.ULVO_METADATA_GPS_CNAV_EPHEMERIS,
    "MetadataGpsLnavEphemeris": MT.ULVO_METADATA_GPS_LNAV_EPHEMERIS,
    "MetadataGpsMnavEphemeris": MT.ULVO_METADATA_GPS_MNAV_EPHEMERIS,
    "MetadataGpsIonoUtcParameters": MT.ULVO_METADATA_GPS_IONO_UTC_PARAMETERS,
    "MetadataGalileoEphemeris": MT.ULVO_METADATA_GALILEO_EPHEMERIS,
    "MetadataImu": MT.ULVO_METADATA_IMU,
    "MetadataGeneric": MT.ULVO_METADATA_GENERIC,
    "MetadataImageFeatures": MT.ULVO_METADATA_IMAGE_FEATURES,
    "MetadataMagneticField": MT.ULVO_METADATA_MAGNETIC_FIELD,
    "MetadataSatnavObs": MT.ULVO_METADATA_SATNAV_OBS,
}
CLASSES = list(MESSAGE_TYPES)
INT16_MIN, INT32_MIN, INT32_MAX = -(2**15), -(2**31), 2**31 - 1


def make_info(message_type, vendor=11, description="sensor", device=22):
    return ulvo.TypeMetadataheader(make_header(message_type, vendor, device, 33, 44), description, 0.01, 3, 6)


def clock(seed):
    return ulvo.TypeSatnavClock(seed, seed + 0.5, -seed, math.nan)


def orbit(seed):
    return ulvo.TypeKeplerOrbit(*[seed + i for i in range(16)])


def mounting(seed):
    return ulvo.TypeMounting([seed, 0.0, 1.0], [0.1, 0.2, seed], [1.0, 0.0, 0.0, seed],
                             np.arange(9.0).reshape(3, 3) + seed)


def floats(names, base):
    """Rows of 64-bit float fields: built with base + i, set to -(base + i)."""
    return [(name, "f64", base + i, -(base + i)) for i, name in enumerate(names)]


def gps_start():
    return [
        ("week_number", "int", 65535, 0),
        ("prn", "int", INT32_MIN, INT32_MAX),
        ("clock", "record", clock(1.0), clock(2.0)),
        ("orbit", "record", orbit(10.0), orbit(-10.0)),
    ]


# Per class, the fields after info and time_of_validity, in order:
# (field, kind, value the object is built with, value the setter is given).
# Kinds of message_fields, and besides: int, f32 and record (a building block).
# The magnetic field's k and b keep three values here, so that each setter
# changes only its own field; num_meas is tested below.
FIELDS = {
    "MetadataBeidouEphemeris": [
        ("prn", "int", 7, -7),
        ("clock", "record", clock(1.0), clock(3.0)),
        ("orbit", "record", orbit(0.5), orbit(100.0)),
        ("t_gd1", "f64", 1e-9, math.nan),
        ("t_gd2", "f64", -0.0, math.inf),
        ("aodc", "int", INT16_MIN, -1),
        ("aode", "int", -2, 2**15 - 1),
    ],
    "MetadataGlonassEphemeris": [
        ("slot_number", "int", 24, INT32_MIN),
        ("freq_o", "int", -7, 6),
        ("n_t", "int", 1461, INT32_MAX),
        *floats(["t_k", "t_b", "gamma_n", "tau_n", "sv_pos_x", "sv_vel_x", "sv_accel_x", "sv_pos_y", "sv_vel_y",
                 "sv_accel_y", "sv_pos_z", "sv_vel_z", "sv_accel_z"], 1.25),
    ],
    "MetadataGpsCnavEphemeris": [
        *gps_start(),
        ("t_gd", "f64", 5e-324, -1e300),
        ("iodc", "int", 1023, 65535),
        ("iode", "int", 255, 0),
        *floats(["isc_l1_ca", "isc_l2_c", "isc_l5_i5", "isc_l5_q5", "delta_a_0", "a_dot"], 0.5),
    ],
    "MetadataGpsLnavEphemeris": [
        *gps_start(),
        ("t_gd", "f64", -4.6e-9, 4.6e-9),
        ("iodc", "int", 1023, 0),
        ("iode", "int", 255, 1),
    ],
    "MetadataGpsMnavEphemeris": [
        *gps_start(),
        *floats(["a_dot", "delta_af_0", "delta_af_1", "delta_gamma", "delta_i", "delta_omega", "delta_a",
                 "isc_l1_m_e", "isc_l2_m_e", "isc_l1_m_s", "isc_l2_m_s", "isa_l2_py", "isa_l1_m_e", "isa_l2_m_e",
                 "isa_l1_m_s", "isa_l2_m_s"], 2.5),
    ],
    "MetadataGpsIonoUtcParameters": [
        ("a_0", "f64", 1e-9, -1e-9),
        ("a_1", "f64", 2e-15, math.nan),
        ("delta_t_ls", "int", -128, 127),
        ("tot", "int", 2**32 - 1, 0),
        ("wn_t", "int", 255, 0),
        ("wn_lsf", "int", 0, 255),
        ("dn", "int", 7, 1),
        ("delta_t_lsf", "int", 18, -128),
        *floats(["alpha_0", "alpha_1", "alpha_2", "alpha_3", "beta_0", "beta_1", "beta_2", "beta_3"], 0.75),
    ],
    "MetadataGalileoEphemeris": [
        enum_field("MetadataGalileoEphemeris", "nav_msg_type", "NavMsgType"),
        ("prn", "int", 36, 1),
        ("clock", "record", clock(-1.0), clock(0.0)),
        ("orbit", "record", orbit(3.0), orbit(4.0)),
        ("bgd", "f64", 2.3e-9, -math.inf),
    ],
    "MetadataImu": [
        ("mounting", "record", mounting(0.5), mounting(-2.0)),
        *error_model_fields("MetadataImu"),
    ],
    "MetadataGeneric": [
        ("mounting", "record", mounting(1.0), mounting(math.nan)),
    ],
    "MetadataImageFeatures": [
        enum_field("MetadataImageFeatures", "keypoint_detector", "KeypointDetector"),
        ("orientation_calculated", "bool", True, False),
        enum_field("MetadataImageFeatures", "descriptor_extractor", "DescriptorExtractor"),
        ("is_bigendian", "bool", False, True),
        enum_field("MetadataImageFeatures", "descriptor_type", "DescriptorType"),
        ("descriptor_number_of_elements", "int", 65535, 0),
    ],
    "MetadataMagneticField": [
        ("mounting", "record", mounting(2.0), mounting(3.0)),
        ("k", "matrix", np.arange(9.0).reshape(3, 3), np.full((3, 3), np.nan)),
        ("b", "counted", np.array([1.0, -2.0, 3.5]), [[4.0], [5.0], [6.0]]),
    ],
    "MetadataSatnavObs": [
        ("deltarange_interval_start", "f32", 0.1, -1.5),
        ("deltarange_interval_stop", "f32", 1e-3, math.inf),
    ],
}


def record_form(obj):
    """The values of a building block, read through every getter in order."""
    values = []
    for name in vars(type(obj)):
        if name.startswith("get_"):
            value = getattr(obj, name)()
            values.append(repr(value.tolist() if isinstance(value, np.ndarray) else value))
    return (type(obj).__name__, values)


def info_form(info):
    return (header_values(info.get_header()), info.get_sensor_description(), info.get_delta_t_nom(),
            info.get_timestamp_clock_id(), info.get_digits_of_precision())


class MetadataTable(MessageTable):
    """Metadata messages lead with info, whose header the message base reads."""

    lead = "info"

    def make_lead(self, name):
        return make_info(self.message_types[name])

    built_lead = make_lead  # what an info holds is read from it

    def other_lead(self):
        info = make_info(MT.ULVO_UNDEFINED, 2**32 - 1, "", 2**64 - 1)
        return info, info

    def change_lead(self, obj):
        obj.set_info(make_info(MT.ULVO_METADATA_IMU, 1, "other"))

    def lead_forms(self, obj):
        return [("base", header_values(obj)), ("info", info_form(obj.get_info()))]

    def expected_lead_forms(self, info):
        return [("base", info_form(info)[0]), ("info", info_form(info))]

    # Kinds of their own: int, f32 and record (a building block).

    def actual(self, kind, result):
        if kind == "record":
            return record_form(result)
        if kind == "f32":
            assert type(result) is float
            return ("f32", repr(result))
        if kind == "int":
            assert type(result) is int
            return ("int", result)
        return super().actual(kind, result)

    def expected(self, kind, value):
        if kind == "record":
            return record_form(value)
        if kind == "f32":
            return ("f32", repr(float(np.float32(value))))
        if kind == "int":
            return ("int", value)
        return super().expected(kind, value)


MESSAGES = MetadataTable(MESSAGE_TYPES, FIELDS)
build = MESSAGES.build


# --- every field ------------------------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_every_field_round_trips(name):
    obj = build(name)
    assert isinstance(obj, ulvo.TypeHeader) and type(obj).__bases__ == (ulvo.TypeHeader,)
    MESSAGES.check_round_trip(name)


ENUMERATIONS = {
    "UlvoMetadataGalileoEphemerisNavMsgType": ("NAV_MSG_TYPE", ["INAV", "FNAV"]),
    "UlvoMetadataImuErrorModel": ("ERROR_MODEL", ["BASIC"]),
    "UlvoMetadataImageFeaturesKeypointDetector": ("KEYPOINT_DETECTOR", [
        "DET_AGAST", "DET_AKAZE", "DET_BRISK", "DET_FAST", "DET_GFTT", "DET_KAZE", "DET_MSER", "DET_ORB",
        "DET_SIFT", "DET_SURF", "DET_HARRIS", "DET_SHI", "DET_OTHER"]),
    "UlvoMetadataImageFeaturesDescriptorExtractor": ("DESCRIPTOR_EXTRACTOR", [
        "DESC_AKAZE", "DESC_BRISK", "DESC_KAZE", "DESC_ORB", "DESC_SIFT", "DESC_SURF", "DESC_OTHER"]),
    "UlvoMetadataImageFeaturesDescriptorType": ("DESCRIPTOR_TYPE", ["UINT8", "FLOAT32"]),
}


@pytest.mark.parametrize("enumeration, members", ENUMERATIONS.items())
def test_enumerations(enumeration, members):
    field, names = members
    class_name = next(name for name in CLASSES if enumeration.startswith("Ulvo" + name))
    prefix = f"{MESSAGE_TYPES[class_name].name}_{field}_"
    assert [(m.name, m.value) for m in getattr(ulvo, enumeration)] == [
        (prefix + member, value) for value, member in enumerate(names)]


# --- the message base ---------------------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_message_type_is_the_one_info_carries(name):
    obj = build(name, make_info(MT.ULVO_METADATA_GPS_MNAV_EPHEMERIS))
    assert obj.get_message_type() is MT.ULVO_METADATA_GPS_MNAV_EPHEMERIS
    assert ulvo.TypeHeader.get_message_type(obj) is MT.ULVO_METADATA_GPS_MNAV_EPHEMERIS
    obj.set_message_type(MT.ULVO_UNDEFINED)
    assert obj.get_info().get_header().get_message_type() is MT.ULVO_UNDEFINED


@pytest.mark.parametrize("name", CLASSES)
def test_set_info_is_seen_through_the_base(name):
    obj = build(name)
    header = ulvo.TypeHeader  # the base's methods, called on the message
    info = make_info(MT.ULVO_EXTENDED_END, 7, "abc", 2**64 - 1)
    obj.set_info(info)
    assert (header.get_message_type(obj), header.get_vendor_id(obj), header.get_device_id(obj)) == (
        MT.ULVO_EXTENDED_END, 7, 2**64 - 1)
    assert header_values(obj) == header_values(obj.get_info().get_header())

    # The message keeps its own copy: later changes to either side stay apart.
    info.set_sensor_description("changed")
    info.set_header(make_header(MT.ULVO_UNDEFINED, 1))
    del info
    assert obj.get_info().get_sensor_description() == "abc"
    assert header.get_vendor_id(obj) == 7
    header.set_context_id(obj, 99)
    assert obj.get_info().get_header().get_context_id() == 99


# --- float32 ------------------------------------------------------------------------------------


def test_satnav_obs_intervals_are_32_bit_floats():
    obj = build("MetadataSatnavObs", deltarange_interval_start=0.1, deltarange_interval_stop=0.1)
    nearest = float(np.float32(0.1))
    assert nearest != 0.1
    assert obj.get_deltarange_interval_start() == nearest == obj.get_deltarange_interval_stop()
    obj.set_deltarange_interval_stop(1 / 3)
    assert obj.get_deltarange_interval_stop() == float(np.float32(1 / 3))
    assert obj.get_deltarange_interval_start() == nearest


# --- MetadataMagneticField: num_meas, shared by k and b ---------------------------------------------


def magnetic(k, b):
    return build("MetadataMagneticField", k=np.asarray(k, dtype=np.float64), b=np.asarray(b, dtype=np.float64))


def held(obj):
    """k and b as read: (shape of k, elements of k, elements of b)."""
    k, b = obj.get_k(), obj.get_b()
    assert k.dtype == b.dtype == np.float64 and k.ndim == 2 and b.ndim == 1
    return (k.shape, k.ravel().tolist(), b.tolist())


K3 = np.arange(9.0).reshape(3, 3)
B3 = [10.0, 11.0, 12.0]


@pytest.mark.parametrize(
    "k, b, expected_held",
    [
        (K3, B3, ((3, 3), K3.ravel().tolist(), B3)),
        (K3, [], ((3, 3), K3.ravel().tolist(), [])),
        (K3.ravel(), [], ((0, 0), [], [])),  # one dimension: num_meas 0
        (np.zeros((0, 0)), [], ((0, 0), [], [])),
        (np.ones((1, 1)), [[2.0]], ((1, 1), [1.0], [2.0])),
        # A longer b gives its first num_meas elements, in row-major order.
        (K3, B3 + [13.0], ((3, 3), K3.ravel().tolist(), B3)),
        (K3, np.arange(12.0).reshape(3, 4).T, ((3, 3), K3.ravel().tolist(), [0.0, 4.0, 8.0])),
        # Beside a k of order 0, whatever b holds, neither array is stored.
        (K3.ravel(), B3, ((0, 0), [], [])),
        (np.zeros((0, 0)), np.zeros(256), ((0, 0), [], [])),
    ],
)
def test_constructor_takes_num_meas_from_k(k, b, expected_held):
    assert held(magnetic(k, b)) == expected_held


@pytest.mark.parametrize(
    "k, b, message",
    [
        (K3, [1.0, 2.0], r"^MetadataMagneticField\.b takes at least 3 elements \(num_meas = 3\) or none, not 2$"),
        (np.zeros((2, 3)), B3, r"^MetadataMagneticField\.k takes a square matrix, not one of shape \{2, 3\}$"),
        (np.zeros((256, 256)), [], r"^MetadataMagneticField\.k holds at most 255 by 255 elements$"),
    ],
)
def test_constructor_refuses_what_disagrees_with_k(k, b, message):
    with pytest.raises(ValueError, match=message):
        magnetic(k, b)


def test_order_255():
    k = np.arange(255 * 255, dtype=np.float64).reshape(255, 255)
    obj = magnetic(k, np.arange(255.0))
    assert held(obj) == ((255, 255), k.ravel().tolist(), np.arange(255.0).tolist())


@pytest.mark.parametrize(
    "setter, value, expected_held",
    [
        # Keeping num_meas: only the array set changes.
        ("set_k", np.full((3, 3), 5.0), ((3, 3), [5.0] * 9, B3)),
        ("set_b", [7.0, 8.0, 9.0], ((3, 3), K3.ravel().tolist(), [7.0, 8.0, 9.0])),
        # Changing it: the other array is released.
        ("set_b", [1.0, 2.0, 3.0, 4.0], ((0, 0), [], [1.0, 2.0, 3.0, 4.0])),
        ("set_b", [], ((0, 0), [], [])),
        ("set_k", np.ones((2, 2)), ((2, 2), [1.0] * 4, [])),
        ("set_k", K3.ravel(), ((0, 0), [], [])),  # one dimension empties both
        ("set_k", np.zeros((0, 0)), ((0, 0), [], [])),
    ],
)
def test_setters_keep_k_and_b_agreeing(setter, value, expected_held):
    obj = magnetic(K3, B3)
    getattr(obj, setter)(value)
    assert held(obj) == expected_held


def test_setters_in_turn():
    obj = magnetic(K3, B3)
    obj.set_b([1.0, 2.0, 3.0, 4.0])
    obj.set_k(np.eye(4))  # num_meas stays 4: b is kept
    assert held(obj) == ((4, 4), np.eye(4).ravel().tolist(), [1.0, 2.0, 3.0, 4.0])
    obj.set_k(np.eye(2))
    obj.set_b([5.0, 6.0])
    assert held(obj) == ((2, 2), np.eye(2).ravel().tolist(), [5.0, 6.0])


@pytest.mark.parametrize(
    "setter, value",
    [("set_k", np.zeros((2, 3))), ("set_k", np.zeros((256, 256))), ("set_b", np.zeros(256)),
     ("set_b", np.zeros((16, 16)))],
)
def test_refused_arrays_change_nothing(setter, value):
    obj = magnetic(K3, B3)
    with pytest.raises(ValueError, match="MetadataMagneticField"):
        getattr(obj, setter)(value)
    assert held(obj) == ((3, 3), K3.ravel().tolist(), B3)

"""The eleven building blocks: TypeRemotePoint, TypeMounting, TypeImageFeature,
TypeDirection2DToPoint, TypeDirection3DToPoint, TypeKeplerOrbit, TypeSatnavClock,
TypeSatnavSatelliteSystem, TypeSatnavSignalDescriptor, TypeSatnavObs and TypeSatnavSvData."""

import enum
import math

import numpy as np
import pytest

import ulvo23_xtensor as ulvo

RESERVED = ulvo.UlvoTypeIntegrityIntegrityMethod["ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED "]
NULL_TEXT = "{} is holding a null pointer to ULVO-C data!"


def ends(enumeration_name):
    """First and last member of an enumeration (the same for one-member ones)."""
    members = list(getattr(ulvo, enumeration_name))
    return members[0], members[-1]


def enum_field(enumeration_name, field):
    first, last = ends(enumeration_name)
    return (field, "enum", last, first)


def integrity(*values):
    return [ulvo.TypeIntegrity(RESERVED, value) for value in values]


def point(scale):
    frame = ulvo.UlvoTypeRemotePointPositionReferenceFrame.ULVO_TYPE_REMOTE_POINT_POSITION_REFERENCE_FRAME_GEODETIC
    return ulvo.TypeRemotePoint(3, 4 * scale, frame, 1.0 * scale, 2.0, 3.0, np.eye(2) * scale)


def feature(descriptor):
    return ulvo.TypeImageFeature(0.5, 1.5, 2.5, 7, 8, np.asarray(descriptor, dtype=np.uint8))


def satellite_system(suffix):
    e = ulvo.UlvoTypeSatnavSatelliteSystemSatelliteSystem
    return ulvo.TypeSatnavSatelliteSystem(e["ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_" + suffix])


def signal(suffix):
    e = ulvo.UlvoTypeSatnavSignalDescriptorSignalDescriptor
    return ulvo.TypeSatnavSignalDescriptor(e["ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_" + suffix])


def ramp(shape, offset):
    return (np.arange(int(np.prod(shape)), dtype=np.float64) + offset).reshape(shape)


def direction_tail(class_name):
    return [
        enum_field(f"Ulvo{class_name}ErrorModel", "error_model"),
        ("error_model_params", "counted", np.array([[1.0, 2.0], [3.0, np.nan]]), np.array([5.0])),
        ("integrity", "list", integrity(0.5), integrity(1.0, 2.0, 3.0)),
    ]


def make_fields():
    """Per class, its fields in order (count fields left out), each as
    (field, kind, value the object is built with, value the setter is then given).
    Fresh objects on every call."""
    time_reference = ulvo.UlvoTypeSatnavTimeTimeReference
    return {
        "TypeRemotePoint": [
            ("included_terms", "int", 255, 0),
            ("id", "int", 2**32 - 1, 0),
            enum_field("UlvoTypeRemotePointPositionReferenceFrame", "position_reference_frame"),
            ("position1", "f64", 1.5, math.nan),
            ("position2", "f64", -2.5, 5e-324),
            ("position3", "f64", 1e10, -math.inf),
            ("position_covariance", "matrix", ramp((3, 3), 1), ramp((2, 2), -4)),
        ],
        "TypeMounting": [
            ("lever_arm", "fixed", ramp((3,), 1), np.array([np.nan, 5.0, 6.0])),
            ("lever_arm_sigma", "fixed", ramp((3,), 10), ramp((3,), 20)),
            ("orientation_quaternion", "fixed", np.array([1.0, 0.0, 0.0, 0.0]), ramp((4,), 0.5)),
            ("orientation_tilt_error_covariance", "fixed", ramp((3, 3), 100), ramp((3, 3), -100)),
        ],
        "TypeImageFeature": [
            ("response", "f64", 0.75, math.inf),
            ("orientation", "f64", -3.0, 0.1),
            ("size", "f64", 12.0, math.nan),
            ("class_id", "int", 2**16 - 1, 0),
            ("octave", "int", 0, 2**16 - 1),
            ("descriptor", "bytes", (np.arange(32) * 7 % 256).astype(np.uint8).reshape(4, 8), [255, 0, 7]),
        ],
        "TypeDirection2DToPoint": [
            ("remote_point", "record", point(1), point(2)),
            enum_field("UlvoTypeDirection2DToPointReference", "reference"),
            ("obs", "f64", 0.25, -0.5),
            ("variance", "f64", 0.01, math.nan),
            ("has_observation_characteristics", "bool", True, False),
            ("observation_characteristics", "optional", feature(range(16)), feature([9, 8])),
            *direction_tail("TypeDirection2DToPoint"),
        ],
        "TypeDirection3DToPoint": [
            ("remote_point", "record", point(3), point(4)),
            enum_field("UlvoTypeDirection3DToPointReferenceFrame", "reference_frame"),
            ("obs", "fixed", np.array([0.1, 0.2]), np.array([np.nan, -0.2])),
            ("covariance", "fixed", ramp((2, 2), 1), ramp((2, 2), 5)),
            # Built with the flag clear: it then reveals a feature never stored.
            ("has_observation_characteristics", "bool", False, True),
            ("observation_characteristics", "optional", feature([1, 2, 3]), feature(range(200, 216))),
            *direction_tail("TypeDirection3DToPoint"),
        ],
        "TypeKeplerOrbit": [
            (name, "f64", 0.5 + index, [math.nan, -math.inf, 1e-300][index % 3] if index < 3 else -index / 7)
            for index, name in enumerate(["m_0", "delta_n", "e", "sqrt_a", "omega_0", "i_0", "i_dot", "omega",
                                          "omega_dot", "c_uc", "c_us", "c_rc", "c_rs", "c_ic", "c_is", "t_oe"])
        ],
        "TypeSatnavClock": [
            ("t_oc", "f64", 1.0, 604799.5),
            ("af_0", "f64", 2.0, -1e-4),
            ("af_1", "f64", 3.0, math.nan),
            ("af_2", "f64", 4.0, 1e-19),
        ],
        "TypeSatnavSatelliteSystem": [
            enum_field("UlvoTypeSatnavSatelliteSystemSatelliteSystem", "satellite_system"),
        ],
        "TypeSatnavSignalDescriptor": [
            enum_field("UlvoTypeSatnavSignalDescriptorSignalDescriptor", "signal_descriptor"),
        ],
        "TypeSatnavObs": [
            ("satellite_system", "record", satellite_system("SYS_QZSS"), satellite_system("SYS_GPS")),
            ("signal_descriptor", "record", signal("L2M"), signal("L1C")),
            ("prn", "int", -(2**15), 2**15 - 1),
            ("frequency", "f64", 1575.42e6, 0.1),
            ("pseudorange", "f64", 2.2e7, math.nan),
            ("pseudorange_variance", "f32", 0.1, 3.5),
            enum_field("UlvoTypeSatnavObsPseudorangeRateType", "pseudorange_rate_type"),
            ("pseudorange_rate", "f64", -0.1, 7.0),
            ("pseudorange_rate_variance", "f32", 1e-3, math.nan),
            ("carrier_phase", "f64", 1.0e8, -1.0),
            ("carrier_phase_variance", "f32", math.inf, 0.25),
            ("c_n0", "f32", 45.1, -1.0),
            ("lock_count", "int", -(2**31), 2**31 - 1),
            enum_field("UlvoTypeSatnavObsIonoCorrectionSource", "iono_correction_source"),
            ("iono_correction_applied", "bool", True, False),
            ("tropo_correction_applied", "bool", False, True),
            ("signal_bias_correction_applied", "bool", True, False),
            ("integrity", "list", integrity(1.0, 2.0), []),
        ],
        "TypeSatnavSvData": [
            ("prn", "int", 32, -1),
            ("satellite_system", "record", satellite_system("SYS_IRNSS"), satellite_system("SYS_BEIDOU")),
            enum_field("UlvoTypeSatnavSvDataEphemerisType", "ephemeris_type"),
            ("sv_data_time", "record",
             ulvo.TypeSatnavTime(2000, 0.5, time_reference.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GALILEO),
             ulvo.TypeSatnavTime(2**16 - 1, 604799.75, time_reference.ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS)),
            enum_field("UlvoTypeSatnavSvDataCoordinateFrame", "coordinate_frame"),
            ("sv_pos", "fixed", np.array([2.6e7, -1.0, 0.5]), ramp((3,), 7)),
            ("sv_vel", "fixed", ramp((3,), -1), np.array([np.inf, 0.0, -0.0])),
            ("sv_clock_bias", "f64", 1e-5, -2e-5),
            ("sv_clock_drift", "f64", 1e-12, 0.0),
            enum_field("UlvoTypeSatnavSvDataGroupDelayEnum", "group_delay_enum"),
            ("group_delay_vector", "fixed32", np.array([0.1, 0.2, 0.3, np.nan]), np.array([1.0, 2.0, 3.0, 4.0])),
        ],
    }


FIELDS = make_fields()
CLASSES = list(FIELDS)
# Field kinds of every class a building block holds, for reading nested objects.
KINDS = {name: [(field, kind) for field, kind, _, _ in fields] for name, fields in FIELDS.items()}
KINDS["TypeIntegrity"] = [("integrity_method", "enum"), ("integrity_value", "f64")]
KINDS["TypeSatnavTime"] = [("week_number", "int"), ("seconds_of_week", "f64"), ("time_reference", "enum")]

ARRAY_DTYPES = {"fixed": np.float64, "fixed32": np.float32, "counted": np.float64, "matrix": np.float64,
                "bytes": np.uint8}


def record_form(obj):
    """An object's class and the forms of all its fields; None when it holds no record."""
    try:
        return (type(obj).__name__, [actual(kind, getattr(obj, "get_" + field)()) for field, kind in
                                     KINDS[type(obj).__name__]])
    except RuntimeError as error:
        assert str(error) == NULL_TEXT.format(type(obj).__name__)
        return None


def array_form(array):
    return (array.dtype.type, array.shape, repr(array.ravel().tolist()))


def actual(kind, result):
    """A comparable form of what a getter returned, checking its Python type."""
    if kind in ARRAY_DTYPES:
        assert isinstance(result, np.ndarray) and result.dtype == ARRAY_DTYPES[kind]
        return array_form(result)
    if kind in ("record", "optional"):
        return record_form(result)
    if kind == "list":
        assert isinstance(result, list)
        return [record_form(entry) for entry in result]
    if kind == "enum":
        assert isinstance(result, enum.Enum)
        return result
    assert type(result) is {"f64": float, "f32": float, "int": int, "bool": bool}[kind]
    return repr(result)


def expected(kind, value):
    """The form a getter's result takes for the value the field was given."""
    if kind in ("fixed", "fixed32", "counted", "bytes"):
        array = np.asarray(value, dtype=ARRAY_DTYPES[kind])
        return array_form(array if kind.startswith("fixed") else array.ravel())
    if kind == "matrix":
        array = np.asarray(value, dtype=np.float64)
        return array_form(array if array.ndim == 2 else np.zeros((0, 0)))
    if kind in ("record", "optional"):
        return record_form(value)
    if kind == "list":
        return [record_form(entry) for entry in value]
    if kind == "f32":
        return repr(float(np.float32(value)))
    if kind == "f64":
        return repr(float(value))
    return value if kind == "enum" else repr(value)


def state(obj, name):
    return [actual(kind, getattr(obj, "get_" + field)()) for field, kind in KINDS[name]]


def stored_state(name, values):
    """Expected state for the values each field holds; an optional record reads
    as holding none while its flag is clear."""
    flags = {field: value for (field, _), value in zip(KINDS[name], values)}
    forms = []
    for (field, kind), value in zip(KINDS[name], values):
        if kind == "optional" and not flags["has_" + field]:
            forms.append(None)
        else:
            forms.append(expected(kind, value))
    return forms


def build(name, **overrides):
    fields = make_fields()[name]
    return getattr(ulvo, name)(*[overrides.get(field, first) for field, _, first, _ in fields])


ZERO_FEATURE = ulvo.TypeImageFeature(0.0, 0.0, 0.0, 0, 0, [])


# --- round trips -------------------------------------------------------------------------------


@pytest.mark.parametrize("name", CLASSES)
def test_constructor_getters_and_setters(name):
    fields = make_fields()[name]
    values = [first for _, _, first, _ in fields]
    obj = getattr(ulvo, name)(*values)
    # A direction built with the flag clear holds an all-zero feature, not the one passed.
    for index, (field, kind, _, _) in enumerate(fields):
        if kind == "optional" and not values[index - 1]:
            values[index] = ZERO_FEATURE
    assert state(obj, name) == stored_state(name, values)
    # Each setter replaces its own field and no other.
    for index, (field, _, _, second) in enumerate(fields):
        assert getattr(obj, "set_" + field)(second) is None
        values[index] = second
        assert state(obj, name) == stored_state(name, values), field


@pytest.mark.parametrize("name", CLASSES)
def test_values_cross_by_copy(name):
    fields = make_fields()[name]
    arguments = [first for _, _, first, _ in fields]
    obj = getattr(ulvo, name)(*arguments)
    reference = state(obj, name)

    # The arguments changed afterwards do not reach the object.
    for (_, kind, _, _), argument in zip(fields, arguments):
        mutate(kind, argument)
    assert state(obj, name) == reference

    # Every getter returns its own copy: changing it leaves the object alone.
    for field, kind, _, _ in fields:
        result = getattr(obj, "get_" + field)()
        mutate(kind, result)
        assert state(obj, name) == reference, field

    # The object changed afterwards does not change earlier results.
    results = [getattr(obj, "get_" + field)() for field, _, _, _ in fields]
    before = [actual(kind, result) for (_, kind, _, _), result in zip(fields, results)]
    for field, _, _, second in fields:
        getattr(obj, "set_" + field)(second)
    assert [actual(kind, result) for (_, kind, _, _), result in zip(fields, results)] == before


def mutate(kind, value):
    """Changes a value of the given kind in place, where it can be changed."""
    if isinstance(value, np.ndarray):
        if value.size:
            value.ravel()[...] = 77
    elif kind in ("record", "optional"):
        change_object(value)
    elif kind == "list":
        for entry in value:
            change_object(entry)


def change_object(obj):
    """Gives every field of a wrapper object the second value its class's table has."""
    name = type(obj).__name__
    table = make_fields().get(name)
    if table is None:
        seconds = {"TypeIntegrity": [RESERVED, -1.0], "TypeSatnavTime": [1, -1.0, ends(
            "UlvoTypeSatnavTimeTimeReference")[1]]}[name]
        table = [(field, kind, None, second) for (field, kind), second in zip(KINDS[name], seconds)]
    if record_form(obj) is None:
        return
    for field, _, _, second in table:
        getattr(obj, "set_" + field)(second)


# --- enumerations ------------------------------------------------------------------------------

SIGNAL_CODES = (
    "L1C L1S L1L L1X L1P L1W L1N L2C L2D L2S L2L L2X L2P L2W L2N L5I L5Q L5X L4A L4B L4X L6A L6B L6X L3I L3Q L3X "
    "L1B L7I L7Q L7X L8I L8Q L8X L6C L1Z L5D L5P L5Z L6S L6L L6E L6Z L2I L2Q L1D L7D L7P L7Z L8D L8P L6I L6Q L6D "
    "L6P L5A L5B L5C L9A L9B L9C L9X L1Y L1M L2Y L2M"
).split()

ENUMERATIONS = {
    "UlvoTypeDirection2DToPointReference":
        ("ULVO_TYPE_DIRECTION_2D_TO_POINT_REFERENCE_", ["NE_TO", "NE_FROM", "ELEVATION", "SENSOR"]),
    "UlvoTypeDirection2DToPointErrorModel": ("ULVO_TYPE_DIRECTION_2D_TO_POINT_ERROR_MODEL_", ["NONE"]),
    "UlvoTypeDirection3DToPointReferenceFrame":
        ("ULVO_TYPE_DIRECTION_3D_TO_POINT_REFERENCE_FRAME_", ["AZ_EL", "PIXEL", "NORMALIZED_IMAGE", "SINE_SPACE"]),
    "UlvoTypeDirection3DToPointErrorModel": ("ULVO_TYPE_DIRECTION_3D_TO_POINT_ERROR_MODEL_", ["NONE"]),
    "UlvoTypeRemotePointPositionReferenceFrame":
        ("ULVO_TYPE_REMOTE_POINT_POSITION_REFERENCE_FRAME_", ["NONE", "GEODETIC"]),
    "UlvoTypeSatnavObsPseudorangeRateType":
        ("ULVO_TYPE_SATNAV_OBS_PSEUDORANGE_RATE_TYPE_", ["PSR_RATE_DOPPLER", "PSR_RATE_DELTA_RANGE"]),
    "UlvoTypeSatnavObsIonoCorrectionSource":
        ("ULVO_TYPE_SATNAV_OBS_IONO_CORRECTION_SOURCE_", ["UNKNOWN", "MODELED", "MEASURED"]),
    "UlvoTypeSatnavSatelliteSystemSatelliteSystem": (
        "ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_",
        ["SYS_GPS", "SYS_GALILEO", "SYS_GLONASS", "SYS_BEIDOU", "SYS_SBAS", "SYS_QZSS", "SYS_IRNSS"],
    ),
    "UlvoTypeSatnavSignalDescriptorSignalDescriptor":
        ("ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_", SIGNAL_CODES),
    "UlvoTypeSatnavSvDataEphemerisType":
        ("ULVO_TYPE_SATNAV_SV_DATA_EPHEMERIS_TYPE_", ["SET_BY_SYSTEM", "GPS_LNAV", "GPS_CNAV", "GPS_MNAV"]),
    "UlvoTypeSatnavSvDataCoordinateFrame":
        ("ULVO_TYPE_SATNAV_SV_DATA_COORDINATE_FRAME_", ["ITRF", "ECEF", "GTRF", "PZ90"]),
    "UlvoTypeSatnavSvDataGroupDelayEnum": ("ULVO_TYPE_SATNAV_SV_DATA_GROUP_DELAY_ENUM_", ["TGD_LNAV"]),
}


@pytest.mark.parametrize("name", ENUMERATIONS)
def test_enumeration_members(name):
    prefix, suffixes = ENUMERATIONS[name]
    assert [(m.name, m.value) for m in getattr(ulvo, name)] == [
        (prefix + suffix, value) for value, suffix in enumerate(suffixes)]


def test_signal_descriptor_numbering():
    codes = ulvo.UlvoTypeSatnavSignalDescriptorSignalDescriptor
    assert len(codes) == 66
    assert codes(65).name == "ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L2M"
    assert [m.value for m in codes if m.name.endswith(tuple("_L1" + c for c in "CSLXPWNBZDYM"))] == [
        0, 1, 2, 3, 4, 5, 6, 27, 35, 45, 62, 63]
    descriptor = ulvo.TypeSatnavSignalDescriptor(codes(65))
    descriptor.set_signal_descriptor(codes(27))
    assert descriptor.get_signal_descriptor() is codes.ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L1B


# --- square matrix, descriptor and float32 ------------------------------------------------------


def test_remote_point_covariance_takes_its_order_from_the_shape():
    covariance = np.arange(9.0).reshape(3, 3)
    obj = build("TypeRemotePoint", position_covariance=covariance)
    assert obj.get_position_covariance().tolist() == covariance.tolist()
    # One-dimensional: order 0, read back as {0, 0}.
    flat = build("TypeRemotePoint", position_covariance=np.arange(9.0))
    assert flat.get_position_covariance().shape == (0, 0)
    # Resized from 3 to 2.
    obj.set_position_covariance([[1.0, 2.0], [3.0, 4.0]])
    assert obj.get_position_covariance().tolist() == [[1.0, 2.0], [3.0, 4.0]]
    obj.set_position_covariance(np.zeros((0, 0)))
    assert obj.get_position_covariance().shape == (0, 0)
    largest = np.ones((255, 255))
    obj.set_position_covariance(largest)
    assert obj.get_position_covariance().shape == (255, 255)


def test_descriptor_is_flattened_into_its_count():
    descriptor = (np.arange(32) * 5 % 256).astype(np.uint8).reshape(4, 8)
    obj = build("TypeImageFeature", descriptor=descriptor)
    result = obj.get_descriptor()
    assert result.shape == (32,) and result.dtype == np.uint8
    assert result.tolist() == descriptor.ravel().tolist()
    obj.set_descriptor(np.asfortranarray(descriptor))  # read in logical order
    assert obj.get_descriptor().tolist() == descriptor.ravel().tolist()
    obj.set_descriptor(np.zeros(65535, np.uint8))
    assert obj.get_descriptor().shape == (65535,)
    assert build("TypeImageFeature", descriptor=[]).get_descriptor().shape == (0,)


def test_float32_fields_round_to_float32():
    obj = build("TypeSatnavObs", pseudorange_variance=0.1, frequency=0.1)
    assert obj.get_pseudorange_variance() == float(np.float32(0.1)) != 0.1
    assert obj.get_frequency() == 0.1
    obj.set_c_n0(0.1)
    assert obj.get_c_n0() == float(np.float32(0.1))
    data = build("TypeSatnavSvData", group_delay_vector=[0.1, 0.2, 0.3, 0.4])
    delays = data.get_group_delay_vector()
    assert delays.dtype == np.float32 and delays.shape == (4,)
    assert delays.tolist() == np.array([0.1, 0.2, 0.3, 0.4], dtype=np.float32).tolist()


# --- the optional image feature -----------------------------------------------------------------


@pytest.mark.parametrize("name", ["TypeDirection2DToPoint", "TypeDirection3DToPoint"])
def test_optional_feature_life_cycle(name):
    given = feature(range(16))
    obj = build(name, has_observation_characteristics=True, observation_characteristics=given)
    given.set_descriptor([1])  # the argument changed afterwards
    held = obj.get_observation_characteristics()
    assert held.get_descriptor().tolist() == list(range(16))
    held.set_descriptor([2])  # the returned copy changed
    assert obj.get_observation_characteristics().get_descriptor().tolist() == list(range(16))

    # Cleared: the feature reads as holding no record, a setter leaves the flag clear.
    obj.set_has_observation_characteristics(False)
    empty = obj.get_observation_characteristics()
    assert type(empty) is ulvo.TypeImageFeature
    with pytest.raises(RuntimeError, match="^TypeImageFeature is holding a null pointer to ULVO-C data!$"):
        empty.get_response()
    obj.set_observation_characteristics(feature([5, 6, 7]))
    assert obj.get_has_observation_characteristics() is False
    assert record_form(obj.get_observation_characteristics()) is None
    # Set again: the feature stored last shows.
    obj.set_has_observation_characteristics(True)
    assert obj.get_observation_characteristics().get_descriptor().tolist() == [5, 6, 7]

    # A feature that holds no record is refused, flag set or not, and changes nothing.
    before = state(obj, name)
    with pytest.raises(RuntimeError, match="^TypeImageFeature is holding"):
        obj.set_observation_characteristics(empty)
    assert state(obj, name) == before
    for flag in (False, True):
        with pytest.raises(RuntimeError, match="^TypeImageFeature is holding"):
            build(name, has_observation_characteristics=flag, observation_characteristics=empty)


def test_direction_built_with_the_flag_clear_ignores_the_feature():
    obj = build("TypeDirection2DToPoint", has_observation_characteristics=False,
                observation_characteristics=feature(range(8)))
    assert record_form(obj.get_observation_characteristics()) is None
    obj.set_has_observation_characteristics(True)
    assert record_form(obj.get_observation_characteristics()) == record_form(ZERO_FEATURE)


# --- arguments refused ---------------------------------------------------------------------------

REFUSED = [
    ("TypeRemotePoint", "position_covariance", np.zeros((2, 3))),
    ("TypeRemotePoint", "position_covariance", np.zeros((256, 256))),
    ("TypeMounting", "lever_arm", np.zeros(4)),
    ("TypeMounting", "orientation_quaternion", np.zeros((2, 2))),
    ("TypeMounting", "orientation_tilt_error_covariance", np.zeros(9)),
    ("TypeImageFeature", "descriptor", np.zeros(65536, np.uint8)),
    ("TypeDirection2DToPoint", "error_model_params", np.zeros(65536)),
    ("TypeDirection2DToPoint", "integrity", integrity(*[0.5] * 256)),
    ("TypeDirection3DToPoint", "obs", np.zeros(3)),
    ("TypeDirection3DToPoint", "covariance", np.zeros((2, 3))),
    ("TypeDirection3DToPoint", "integrity", integrity(*[0.5] * 256)),
    ("TypeSatnavObs", "integrity", integrity(*[0.5] * 256)),
    ("TypeSatnavSvData", "sv_pos", np.zeros((3, 1))),
    ("TypeSatnavSvData", "group_delay_vector", np.zeros(5)),
]


@pytest.mark.parametrize("name, field, value", REFUSED, ids=[f"{n}.{f}" for n, f, _ in REFUSED])
def test_wrong_shapes_and_overlong_arguments_change_nothing(name, field, value):
    obj = build(name)
    before = state(obj, name)
    with pytest.raises(ValueError, match=field):
        getattr(obj, "set_" + field)(value)
    assert state(obj, name) == before
    with pytest.raises(ValueError, match=field):
        build(name, **{field: value})


@pytest.mark.parametrize("name, field", [
    ("TypeDirection2DToPoint", "remote_point"),
    ("TypeSatnavObs", "satellite_system"),
    ("TypeSatnavSvData", "sv_data_time"),
    ("TypeDirection3DToPoint", "integrity"),
])
def test_none_for_a_nested_argument_is_a_type_error(name, field):
    obj = build(name)
    before = state(obj, name)
    value = [None] if field == "integrity" else None
    with pytest.raises(TypeError):
        getattr(obj, "set_" + field)(value)
    assert state(obj, name) == before
    with pytest.raises(TypeError):
        build(name, **{field: value})

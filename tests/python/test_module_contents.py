"""What the module ulvo23_xtensor holds, and the order in which it was filled.

test_module_contents_in_order compares the whole module, in order, with the
complete lists; the other tests check what is present against them.
"""

import enum

import pytest

import ulvo23_xtensor as ulvo

from enumeration_members import ENUMERATION_MEMBERS
from message_set import MESSAGE_TYPE_MEMBERS

ENUMERATIONS = [
    "UlvoTypeDirection2DToPointReference",
    "UlvoTypeDirection2DToPointErrorModel",
    "UlvoTypeDirection3DToPointReferenceFrame",
    "UlvoTypeDirection3DToPointErrorModel",
    "UlvoTypeIntegrityIntegrityMethod",
    "UlvoTypeRemotePointPositionReferenceFrame",
    "UlvoTypeSatnavObsPseudorangeRateType",
    "UlvoTypeSatnavObsIonoCorrectionSource",
    "UlvoTypeSatnavSatelliteSystemSatelliteSystem",
    "UlvoTypeSatnavSignalDescriptorSignalDescriptor",
    "UlvoTypeSatnavSvDataEphemerisType",
    "UlvoTypeSatnavSvDataCoordinateFrame",
    "UlvoTypeSatnavSvDataGroupDelayEnum",
    "UlvoTypeSatnavTimeTimeReference",
    "UlvoMetadataGalileoEphemerisNavMsgType",
    "UlvoMetadataImuErrorModel",
    "UlvoMetadataImageFeaturesKeypointDetector",
    "UlvoMetadataImageFeaturesDescriptorExtractor",
    "UlvoMetadataImageFeaturesDescriptorType",
    "UlvoMeasurementImuImuType",
    "UlvoMeasurementTdoa1Tx2RxErrorModel",
    "UlvoMeasurementTdoa2Tx1RxErrorModel",
    "UlvoMeasurementAccumulatedDistanceTraveledErrorModel",
    "UlvoMeasurementAltitudeReference",
    "UlvoMeasurementAltitudeErrorModel",
    "UlvoMeasurementAngularVelocityReferenceFrame",
    "UlvoMeasurementAngularVelocityImuType",
    "UlvoMeasurementAngularVelocityErrorModel",
    "UlvoMeasurementAngularVelocity1DSensorType",
    "UlvoMeasurementAngularVelocity1DErrorModel",
    "UlvoMeasurementAttitude2DReferenceFrame",
    "UlvoMeasurementAttitude2DErrorModel",
    "UlvoMeasurementAttitude3DReferenceFrame",
    "UlvoMeasurementAttitude3DErrorModel",
    "UlvoMeasurementBarometerErrorModel",
    "UlvoMeasurementDeltaPositionReferenceFrame",
    "UlvoMeasurementDeltaPositionErrorModel",
    "UlvoMeasurementDeltaRangeErrorModel",
    "UlvoMeasurementDeltaRangeToPointErrorModel",
    "UlvoMeasurementDirectionOfMotion2DReference",
    "UlvoMeasurementDirectionOfMotion2DErrorModel",
    "UlvoMeasurementDirectionOfMotion3DReferenceFrame",
    "UlvoMeasurementDirectionOfMotion3DErrorModel",
    "UlvoMeasurementFrequencyDifferenceErrorModel",
    "UlvoMeasurementHeadingReference",
    "UlvoMeasurementHeadingErrorModel",
    "UlvoMeasurementImageImageType",
    "UlvoMeasurementImageCameraModel",
    "UlvoMeasurementMagneticFieldErrorModel",
    "UlvoMeasurementMagneticFieldMagnitudeErrorModel",
    "UlvoMeasurementPositionReferenceFrame",
    "UlvoMeasurementPositionErrorModel",
    "UlvoMeasurementPositionAttitudeReferenceFrame",
    "UlvoMeasurementPositionAttitudeErrorModel",
    "UlvoMeasurementPositionVelocityAttitudeReferenceFrame",
    "UlvoMeasurementPositionVelocityAttitudeErrorModel",
    "UlvoMeasurementRangeRateToPointErrorModel",
    "UlvoMeasurementRangeToPointErrorModel",
    "UlvoMeasurementSpecificForce1DSensorType",
    "UlvoMeasurementSpecificForce1DErrorModel",
    "UlvoMeasurementSpeedReference",
    "UlvoMeasurementSpeedErrorModel",
    "UlvoMeasurementTemperatureErrorModel",
    "UlvoMeasurementTimeErrorModel",
    "UlvoMeasurementTimeDifferenceErrorModel",
    "UlvoMeasurementTimeFrequencyDifferenceErrorModel",
    "UlvoMeasurementVelocityReferenceFrame",
    "UlvoMeasurementVelocityErrorModel",
    "UlvoMessageType",
]

CLASSES = [
    "TypeDirection2DToPoint",
    "TypeDirection3DToPoint",
    "TypeHeader",
    "TypeImageFeature",
    "TypeIntegrity",
    "TypeKeplerOrbit",
    "TypeMetadataheader",
    "TypeMounting",
    "TypeRemotePoint",
    "TypeSatnavClock",
    "TypeSatnavObs",
    "TypeSatnavSatelliteSystem",
    "TypeSatnavSignalDescriptor",
    "TypeSatnavSvData",
    "TypeSatnavTime",
    "TypeTimestamp",
    "MetadataBeidouEphemeris",
    "MetadataGlonassEphemeris",
    "MetadataGpsCnavEphemeris",
    "MetadataGpsLnavEphemeris",
    "MetadataGpsMnavEphemeris",
    "MetadataGpsIonoUtcParameters",
    "MetadataGalileoEphemeris",
    "MetadataImu",
    "MetadataGeneric",
    "MetadataImageFeatures",
    "MetadataMagneticField",
    "MetadataSatnavObs",
    "MeasurementImu",
    "MeasurementTdoa1Tx2Rx",
    "MeasurementTdoa2Tx1Rx",
    "MeasurementAccumulatedDistanceTraveled",
    "MeasurementAltitude",
    "MeasurementAngularVelocity",
    "MeasurementAngularVelocity1D",
    "MeasurementAttitude2D",
    "MeasurementAttitude3D",
    "MeasurementBarometer",
    "MeasurementDeltaPosition",
    "MeasurementDeltaRange",
    "MeasurementDeltaRangeToPoint",
    "MeasurementDirection2DToPoints",
    "MeasurementDirection3DToPoints",
    "MeasurementDirectionOfMotion2D",
    "MeasurementDirectionOfMotion3D",
    "MeasurementFrequencyDifference",
    "MeasurementHeading",
    "MeasurementImage",
    "MeasurementMagneticField",
    "MeasurementMagneticFieldMagnitude",
    "MeasurementPosition",
    "MeasurementPositionAttitude",
    "MeasurementPositionVelocityAttitude",
    "MeasurementRangeRateToPoint",
    "MeasurementRangeToPoint",
    "MeasurementSatnav",
    "MeasurementSatnavSubframe",
    "MeasurementSatnavWithSvData",
    "MeasurementSpecificForce1D",
    "MeasurementSpeed",
    "MeasurementTemperature",
    "MeasurementTime",
    "MeasurementTimeDifference",
    "MeasurementTimeFrequencyDifference",
    "MeasurementVelocity",
]

MODULE_FUNCTIONS = ["to_type_timestamp", "to_seconds"]


UNBOUND_MEMBERS = [
    "get_ulvo_c",
    "reset_ulvo_c",
    "nullptr_check",
    "get_num_integrity",
    "get_num_error_model_params",
    "get_num_meas",
    "get_num_obs",
    "get_image_data_length",
    "get_num_model_coefficients",
    "get_num_position_components",
    "get_descriptor_size",
    "get_num_obs",
    "get_num_signals_tracked",
    "get_num_bytes",
]


def owner_of(enumeration):
    """The class whose field an enumeration belongs to: the longest class name
    that prefixes it (MeasurementAngularVelocity1D before MeasurementAngularVelocity)."""
    owners = [name for name in CLASSES if enumeration.startswith("Ulvo" + name)]
    return max(owners, key=len)


def full_order():
    """All 134 names in registration order: each class right after the
    enumerations of its fields; UlvoMessageType just before MeasurementVelocity."""
    order = []
    for name in CLASSES:
        order += [e for e in ENUMERATIONS if e != "UlvoMessageType" and owner_of(e) == name]
        if name == "MeasurementVelocity":
            order.append("UlvoMessageType")
        order.append(name)
    return order


def present_enumerations():
    return [
        name
        for name, value in vars(ulvo).items()
        if isinstance(value, type) and issubclass(value, enum.Enum)
    ]


def present_classes():
    return [
        name
        for name, value in vars(ulvo).items()
        if isinstance(value, type) and not issubclass(value, enum.Enum)
    ]


def test_name_tables_are_complete():
    # A guard on the tables above: 69 + 65 distinct names, and the per-class
    # grouping gives back the enumeration order of the table.
    order = full_order()
    assert len(ENUMERATIONS) == len(set(ENUMERATIONS)) == 69
    assert len(CLASSES) == len(set(CLASSES)) == 65
    assert [name for name in order if name in ENUMERATIONS] == ENUMERATIONS
    assert len(order) == 134
    assert list(ENUMERATION_MEMBERS) == ENUMERATIONS


def test_docstring():
    assert ulvo.__doc__ == "ULVO C++ Xtensor"


def test_module_holds_only_known_names():
    public = [name for name in vars(ulvo) if not name.startswith("__")]
    unknown = [name for name in public if name not in ENUMERATIONS + CLASSES + MODULE_FUNCTIONS]
    assert unknown == []
    assert set(present_enumerations()) <= set(ENUMERATIONS)
    assert set(present_classes()) <= set(CLASSES)
    # The core classes and the message-type enumeration are always there.
    for name in ["TypeHeader", "TypeIntegrity", "TypeMetadataheader", "TypeSatnavTime", "TypeTimestamp",
                 "UlvoMessageType", "UlvoTypeIntegrityIntegrityMethod", "UlvoTypeSatnavTimeTimeReference"]:
        assert name in public


def test_enumeration_members_are_not_module_attributes():
    assert not hasattr(ulvo, "ULVO_MEASUREMENT_IMU")
    assert [name for name in vars(ulvo) if name.startswith("ULVO_")] == []


def contents(module):
    """What the module holds besides its dunder attributes, in the order the
    attributes were created: each enumeration with its members and values, each
    class and each function by its kind."""
    held = []
    for name, value in vars(module).items():
        if name.startswith("__"):
            continue
        if isinstance(value, type) and issubclass(value, enum.Enum):
            held.append((name, [(member.name, member.value) for member in value]))
        elif isinstance(value, type):
            held.append((name, "class"))
        else:
            held.append((name, "function" if callable(value) else repr(value)))
    return held


def test_module_contents_in_order():
    # The complete module: 69 enumerations, 65 classes and the two functions.
    expected = [
        (name, ENUMERATION_MEMBERS[name]) if name in ENUMERATIONS else (name, "class") for name in full_order()
    ]
    expected += [(name, "function") for name in MODULE_FUNCTIONS]
    assert contents(ulvo) == expected


def test_message_type_follows_everything_before_measurement_velocity():
    created = list(vars(ulvo))
    full = full_order()
    before = full[: full.index("UlvoMessageType")]
    position = created.index("UlvoMessageType")
    for name in before:
        if name in created:
            assert created.index(name) < position, name


def test_message_type_stands_directly_before_measurement_velocity():
    created = list(vars(ulvo))
    position = created.index("UlvoMessageType")
    assert created[position - 2 : position + 2] == [
        "UlvoMeasurementVelocityReferenceFrame",
        "UlvoMeasurementVelocityErrorModel",
        "UlvoMessageType",
        "MeasurementVelocity",
    ]


def test_module_functions_come_last():
    public = [name for name in vars(ulvo) if not name.startswith("__")]
    assert public[-len(MODULE_FUNCTIONS):] == MODULE_FUNCTIONS


@pytest.mark.parametrize("name", [e for e in ENUMERATIONS if hasattr(ulvo, e)])
def test_enumerations_are_enums_iterating_in_increasing_value(name):
    enumeration = getattr(ulvo, name)
    assert issubclass(enumeration, enum.Enum)
    assert enumeration.__module__ == "ulvo23_xtensor"
    values = [member.value for member in enumeration]
    assert values and values == sorted(set(values))


def test_message_type_members():
    message_type = ulvo.UlvoMessageType
    assert [(member.name, member.value) for member in message_type] == MESSAGE_TYPE_MEMBERS
    assert message_type.ULVO_MEASUREMENT_IMU.value == 13
    assert message_type(8192) is message_type.ULVO_EXTENDED_BEGIN
    assert message_type(8192).name == "ULVO_EXTENDED_BEGIN"
    with pytest.raises(ValueError):
        message_type(50)


def test_integrity_method_member_has_a_trailing_blank():
    method = ulvo.UlvoTypeIntegrityIntegrityMethod
    reserved = method["ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED "]
    assert reserved.value == 17
    assert list(method) == [reserved]
    assert method(17) is reserved
    with pytest.raises(KeyError):
        method["ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED"]


@pytest.mark.parametrize("name", [c for c in CLASSES if hasattr(ulvo, c)])
def test_classes(name):
    cls = getattr(ulvo, name)
    assert cls.__module__ == "ulvo23_xtensor"
    assert cls.__name__ == name
    for member in UNBOUND_MEMBERS:
        assert not hasattr(cls, member), member
    if name.startswith(("Metadata", "Measurement")):
        assert cls.__bases__ == (ulvo.TypeHeader,)
        # The header accessors are inherited, not bound again.
        assert "get_vendor_id" not in vars(cls) and "set_message_type" not in vars(cls)
    else:
        assert ulvo.TypeHeader not in cls.__mro__[1:]
        assert len(cls.__bases__) == 1 and not issubclass(cls.__bases__[0], ulvo.TypeHeader)


def test_message_classes_have_header_block_accessors():
    for name in present_classes():
        if name.startswith("Measurement"):
            accessors = ["get_header", "set_header", "get_time_of_validity", "set_time_of_validity"]
        elif name.startswith("Metadata"):
            accessors = ["get_info", "set_info", "get_time_of_validity", "set_time_of_validity"]
        else:
            continue
        for accessor in accessors:
            assert accessor in vars(getattr(ulvo, name)), (name, accessor)

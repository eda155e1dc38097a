"""Naming rules of the generator's catalogue model (generator/ulvo_gen/catalogue.py),
and what unity batches need of the sources it writes and of the hand-written ones."""

import importlib.util
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from message_set import MESSAGE_TYPE_MEMBERS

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


def test_message_type_enumeration_stands_between_velocity_enumerations_and_class(catalogue_module):
    fresh = catalogue_module.load(ROOT / "catalogue" / "messages.toml")
    order = fresh.registration_order()
    assert order[-3:] == [
        "enums:MeasurementVelocity",
        "enum:message_type",
        "record:MeasurementVelocity",
    ]
    assert order.count("enum:message_type") == 1
    assert order.index("record:TypeHeader") < order.index("record:TypeIntegrity")

    # Without the class, the enumeration still comes after every other item.
    fresh.records = [record for record in fresh.records if record.name != "MeasurementVelocity"]
    order = fresh.registration_order()
    assert order[-1] == "enum:message_type" and order.count("enum:message_type") == 1
    assert not any(item.endswith(":MeasurementVelocity") for item in order)


def test_shared_count_names_its_leader(catalogue):
    count = catalogue.record("MeasurementTime").field("num_obs")
    assert count.is_shared_count
    assert (count.leader, count.counts) == ("clock_id", ["clock_id", "elapsed_nsec", "elapsed_attosec", "covariance"])
    assert catalogue.record("MeasurementImage").field("image_data_length").leader == "image_data"


@pytest.mark.parametrize(
    "count, members, error",
    [
        ('count = "u8"', "", "a shared count names its leader"),
        ('count = "u8", leader = "other"', "", "leader other is not counted by it"),
        ('count = "u8", leader = "a"', ', keeps_count = true }, { name = "c", array = "f64", counted_by = "n"',
         None),
        ('count = "u8", leader = "b"', ', keeps_count = true }, { name = "c", array = "f64", counted_by = "n"',
         "b: keeps_count is for the followers of a shared count"),
    ],
)
def test_shared_count_rules_of_the_catalogue(catalogue_module, tmp_path, count, members, error):
    (tmp_path / "messages.toml").write_text((ROOT / "catalogue" / "messages.toml").read_text())
    shutil.copytree(ROOT / "catalogue" / "records", tmp_path / "records")
    (tmp_path / "records" / "sample.toml").write_text(
        '[[record]]\nname = "TypeSample"\nfields = [\n'
        f'  {{ name = "n", {count} }},\n'
        '  { name = "a", array = "f64", counted_by = "n" },\n'
        f'  {{ name = "b", matrix = "f64", counted_by = "n"{members} }},\n'
        '  { name = "other", type = "u8" },\n]\n'
    )
    if error is None:
        record = catalogue_module.load(tmp_path / "messages.toml").record("TypeSample")
        assert record.field("b").keeps_count and record.shared_count(record.field("c")).leader == "a"
    else:
        with pytest.raises(catalogue_module.CatalogueError, match=error):
            catalogue_module.load(tmp_path / "messages.toml")


def test_every_message_of_the_list_has_a_record(catalogue_module, tmp_path):
    (tmp_path / "messages.toml").write_text((ROOT / "catalogue" / "messages.toml").read_text())
    shutil.copytree(ROOT / "catalogue" / "records", tmp_path / "records")
    (tmp_path / "records" / "metadata_sensors.toml").unlink()
    with pytest.raises(catalogue_module.CatalogueError,
                       match="messages without a record: MetadataImu, MetadataGeneric, MetadataImageFeatures"):
        catalogue_module.load(tmp_path / "messages.toml")


# A name declared at the top of an anonymous namespace: a struct, class or
# alias, or the declarator of a function or variable.
_TYPE_NAME = re.compile(r"(?:struct|class|enum(?: class)?|union|using)\s+(\w+)")
_DECLARATOR = re.compile(r"[^(=\[{;]*?(\w+)\s*[(=\[{;]")


def _file_private_names(text: str) -> set[str]:
    names = {m.group(1) for m in re.finditer(r"^static\s+(?!_assert)[^(=\[{;]*?(\w+)\s*[(=\[{;]", text, re.M)}
    blocks = re.findall(r"^namespace \{\n(.*?)^\}  // namespace$", text, re.M | re.S)
    assert len(blocks) == text.count("namespace {"), "an anonymous namespace not closed by '}  // namespace'"
    for block in blocks:
        for line in block.splitlines():
            if not line or line[0] in " \t}{#/" or line.startswith("template"):
                continue
            match = _TYPE_NAME.match(line) or _DECLARATOR.match(line)
            assert match, f"unrecognised declaration: {line}"
            names.add(match.group(1))
    return names


@pytest.fixture(scope="module")
def generated_dir(tmp_path_factory):
    out = tmp_path_factory.mktemp("generated")
    subprocess.run([sys.executable, str(ROOT / "generator" / "generate.py"), "write",
                    str(ROOT / "catalogue" / "messages.toml"), str(out)], check=True)
    return out


@pytest.mark.parametrize("library, pattern", [("data", "*.c"), ("objects", "*.cpp"), ("bindings", "*.cpp")])
def test_sources_of_a_library_compile_together(generated_dir, library, pattern):
    # The sources of a library are compiled in unity batches, whose makeup
    # changes as records are added: a name private to one source must be
    # unique in the library, and no source may leave a macro or a
    # using-directive to the sources after it.
    sources = sorted((ROOT / library).glob(pattern)) + sorted((generated_dir / library).glob(pattern))
    sources = [path for path in sources if path.name != "xtensor_bindings_module.cpp"]  # a target of its own
    owners = {}
    for path in sources:
        text = path.read_text()
        for name in _file_private_names(text):
            owners.setdefault(name, []).append(path.name)
        defined = set(re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M))
        undefined = set(re.findall(r"^\s*#\s*undef\s+(\w+)", text, re.M))
        assert defined <= undefined, f"{path.name} leaves macros defined: {sorted(defined - undefined)}"
        assert not re.search(r"^using namespace", text, re.M), f"{path.name}: using-directive at file scope"
    assert len(sources) > 60
    assert {name: files for name, files in owners.items() if len(files) > 1} == {}

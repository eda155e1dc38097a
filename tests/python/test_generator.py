"""The generator's catalogue model (generator/ulvo_gen/catalogue.py): naming
rules, the one-line errors a broken catalogue gives, and what unity batches
need of the sources it writes and of the hand-written ones."""

import re
import subprocess
import sys

import pytest

from catalogue_model import CATALOGUE, GENERATOR, ROOT, catalogue_module, copy_catalogue, load_catalogue
from message_set import MESSAGE_TYPE_MEMBERS

# generate.py stands beside ulvo_gen, which catalogue_model puts on the path.
import generate


@pytest.fixture(scope="module")
def catalogue():
    return load_catalogue()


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
def test_snake_form(class_name, expected):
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


def test_message_type_enumeration_stands_between_velocity_enumerations_and_class():
    fresh = load_catalogue()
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
def test_shared_count_rules_of_the_catalogue(tmp_path, count, members, error):
    messages = copy_catalogue(tmp_path)
    (tmp_path / "records" / "sample.toml").write_text(
        '[[record]]\nname = "TypeSample"\nfields = [\n'
        f'  {{ name = "n", {count} }},\n'
        '  { name = "a", array = "f64", counted_by = "n" },\n'
        f'  {{ name = "b", matrix = "f64", counted_by = "n"{members} }},\n'
        '  { name = "other", type = "u8" },\n]\n'
    )
    if error is None:
        record = load_catalogue(messages).record("TypeSample")
        assert record.field("b").keeps_count and record.shared_count(record.field("c")).leader == "a"
    else:
        with pytest.raises(catalogue_module.CatalogueError, match=error):
            load_catalogue(messages)


@pytest.mark.parametrize(
    "fields, error",
    [
        ('{ name = "a", matrix = "f64", counted_by = "n" }, '
         '{ name = "b", array = "f64", counted_by = "n", takes_prefix = true, keeps_count = true }', None),
        ('{ name = "a", array = "f64", counted_by = "n", takes_prefix = true }, '
         '{ name = "b", array = "f64", counted_by = "n" }', "a: takes_prefix is for"),
        ('{ name = "a", array = "f64", counted_by = "n" }, '
         '{ name = "b", matrix = "f64", counted_by = "n", takes_prefix = true }',
         "b: key 'takes_prefix' does not belong to a square matrix"),
        ('{ name = "a", array = "f64", counted_by = "n" }, '
         '{ name = "b", list = "TypeIntegrity", counted_by = "n", takes_prefix = true }',
         "b: key 'takes_prefix' does not belong to a record list"),
        # A count of its own.
        ('{ name = "a", array = "f64", counted_by = "n", takes_prefix = true }', "a: takes_prefix is for"),
    ],
)
def test_takes_prefix_is_for_arrays_following_a_shared_count(tmp_path, fields, error):
    messages = copy_catalogue(tmp_path)
    (tmp_path / "records" / "sample.toml").write_text(
        f'[[record]]\nname = "TypeSample"\nfields = [\n  {{ name = "n", count = "u8", leader = "a" }},\n'
        f'  {fields},\n]\n'
    )
    if error is None:
        record = load_catalogue(messages).record("TypeSample")
        assert record.field("b").takes_prefix and not record.field("a").takes_prefix
    else:
        with pytest.raises(catalogue_module.CatalogueError, match=error):
            load_catalogue(messages)


def test_every_message_of_the_list_has_a_record(tmp_path):
    messages = copy_catalogue(tmp_path)
    (tmp_path / "records" / "metadata_sensors.toml").unlink()
    with pytest.raises(catalogue_module.CatalogueError,
                       match="messages without a record: MetadataImu, MetadataGeneric, MetadataImageFeatures"):
        load_catalogue(messages)


def sample(fields: str, name: str = "TypeSample") -> str:
    """A records file holding one record with the given field lines."""
    return f'[[record]]\nname = "{name}"\nfields = [\n{fields}\n]\n'


SAMPLE = "records/sample.toml"
SATNAV = "records/measurements_satnav.toml"
SV_DATA = "records/measurements_satnav.toml: MeasurementSatnavWithSvData.sv_data"
SUBFRAME_COUNT = '{ name = "num_bytes", count = "u16" }'

# (file of the catalogue, text replaced there or None to write the file, new
# text, the one line the generator gives).
BROKEN_CATALOGUES = {
    "misspelt field key": (
        SATNAV, "keeps_count = true", "keep_count = true", f"{SV_DATA}: unknown key 'keep_count'"),
    "field key left out": (
        SATNAV, ', counted_by = "num_signals_tracked", keeps_count', ", keeps_count",
        f"{SV_DATA}: missing key 'counted_by'"),
    "field value of the wrong type": (
        SATNAV, "keeps_count = true", 'keeps_count = "yes"',
        f"{SV_DATA}: key 'keeps_count' must be true or false, not a string"),
    "key of another field kind": (
        SATNAV, SUBFRAME_COUNT, '{ name = "num_bytes", count = "u16", keeps_count = true }',
        "records/measurements_satnav.toml: MeasurementSatnavSubframe.num_bytes: "
        "key 'keeps_count' does not belong to a count field"),
    "value outside its choices": (
        SATNAV, SUBFRAME_COUNT, '{ name = "num_bytes", count = "u32" }',
        "records/measurements_satnav.toml: MeasurementSatnavSubframe.num_bytes: "
        "key 'count' must be one of 'u8', 'u16' or 'u64', not 'u32'"),
    "string flag on a scalar": (
        "records/core.toml", '{ name = "vendor_id", type = "u32" }',
        '{ name = "vendor_id", type = "u32", python_cstring = true }',
        "records/core.toml: TypeHeader.vendor_id: key 'python_cstring' does not belong to a scalar field"),
    "field of no kind": (
        "records/core.toml", '{ name = "vendor_id", type = "u32" }', '{ name = "vendor_id" }',
        "records/core.toml: TypeHeader.vendor_id: a field has one of the keys 'type', 'enum', 'count', "
        "'record', 'fixed', 'array', 'matrix', 'list' or 'block'"),
    "field of two kinds": (
        "records/core.toml", '{ name = "vendor_id", type = "u32" }',
        '{ name = "vendor_id", type = "u32", record = "TypeTimestamp" }',
        "records/core.toml: TypeHeader.vendor_id: keys 'type' and 'record' give the field two kinds"),
    "unknown shared enumeration": (
        "records/core.toml", 'enum = "Ulvo23MessageType"', 'enum = "Ulvo23MsgType"',
        "records/core.toml: TypeHeader.message_type: key 'enum' names no shared enumeration 'Ulvo23MsgType'"),
    "enumeration member value of the wrong type": (
        "records/core.toml", "enum = { RESERVED = 17 }", 'enum = { RESERVED = "17" }',
        "records/core.toml: TypeIntegrity.integrity_method: key 'enum' must be the name of a shared "
        "enumeration, a list of member names or a table of member values, not a string for 'RESERVED'"),
    "Python name of no member": (
        "records/core.toml", "python_names = { RESERVED =", "python_names = { RESERVE =",
        "records/core.toml: TypeIntegrity.integrity_method: key 'python_names' names no member 'RESERVE'"),
    "fixed array shape": (
        "records/geometry.toml", 'name = "lever_arm", fixed = "f64", shape = [3]',
        'name = "lever_arm", fixed = "f64", shape = [3, 0]',
        "records/geometry.toml: TypeMounting.lever_arm: key 'shape' must be a list of one or two "
        "positive integers, not 0 for item 2"),
    "unknown block": (
        SATNAV, '{ block = "integrity" }', '{ block = "integrty" }',
        "records/measurements_satnav.toml: MeasurementSatnav.fields[5]: key 'block' must be one of "
        "'message_header', 'metadata_header', 'error_model' or 'integrity', not 'integrty'"),
    "misspelt block key": (
        "records/measurements_scalar.toml", 'members = ["NONE", "FOGM"]', 'member = ["NONE", "FOGM"]',
        "records/measurements_scalar.toml: MeasurementAltitude.error_model block: unknown key 'member'"),
    "key of another block": (
        "records/measurements_scalar.toml", '{ block = "integrity" }', '{ block = "integrity", members = ["NONE"] }',
        "records/measurements_scalar.toml: MeasurementAccumulatedDistanceTraveled.integrity block: "
        "key 'members' does not belong to the integrity block"),
    "misspelt record key": (
        "records/core.toml", "handwritten_class = true", "handwritten = true",
        "records/core.toml: TypeHeader: unknown key 'handwritten'"),
    "record value of the wrong type": (
        "records/core.toml", 'extra_bindings = "bind_satnav_time_operators"', "extra_bindings = 3",
        "records/core.toml: TypeSatnavTime: key 'extra_bindings' must be a C++ function name, not an integer"),
    "record without a name": (
        SAMPLE, None, '[[record]]\nfields = [{ name = "a", type = "u8" }]\n',
        "records/sample.toml: record[0]: missing key 'name'"),
    "record name of no group": (
        SAMPLE, None, sample('{ name = "a", type = "u8" }', name="SampleThing"),
        "records/sample.toml: SampleThing: key 'name' must be a class name beginning with Type, "
        "Metadata or Measurement, not 'SampleThing'"),
    "field without a name": (
        SAMPLE, None, sample('{ type = "u8" }'), "records/sample.toml: TypeSample.fields[0]: missing key 'name'"),
    "misspelt table of a records file": (
        SAMPLE, None, sample('{ name = "a", type = "u8" }').replace("[[record]]", "[[records]]"),
        "records/sample.toml: unknown key 'records'"),
    "misspelt message-type key": (
        "messages.toml", "python_name =", "pyname =", "messages.toml: message_type: unknown key 'pyname'"),
    "message-type key left out": (
        "messages.toml", 'register_before = "MeasurementVelocity"', "",
        "messages.toml: message_type: missing key 'register_before'"),
    "building block in the message list": (
        "messages.toml", '"MetadataBeidouEphemeris",', '"TypeHeader",',
        "messages.toml: message_type: key 'messages' must be a list of message class names, "
        "not 'TypeHeader' for item 1"),
    "message listed twice": (
        "messages.toml", '"MetadataGlonassEphemeris",', '"MetadataBeidouEphemeris",',
        "messages.toml: message_type: key 'messages' lists 'MetadataBeidouEphemeris' twice"),
    "extended bound of the wrong type": (
        "messages.toml", "ULVO_EXTENDED_END = 65535", "ULVO_EXTENDED_END = 65535.0",
        "messages.toml: message_type: key 'extended' must be a table of 32-bit integers, "
        "not a float for 'ULVO_EXTENDED_END'"),
    "count of no field": (
        SAMPLE, None, sample('{ name = "n", count = "u8" },\n{ name = "a", array = "f64", counted_by = "m" }'),
        "records/sample.toml: TypeSample.a: key 'counted_by' names no field 'm'"),
    "flag that is no bool": (
        SAMPLE, None, sample('{ name = "has_t", type = "u8" },\n'
                             '{ name = "t", record = "TypeTimestamp", flag = "has_t" }'),
        "records/sample.toml: TypeSample.t: key 'flag': has_t is not a bool"),
    "list of no record": (
        SAMPLE, None, sample('{ name = "n", count = "u8" },\n{ name = "l", list = "TypeNothing", counted_by = "n" }'),
        "records/sample.toml: TypeSample.l: key 'list' names no record 'TypeNothing'"),
    "records nesting in a cycle": (
        SAMPLE, None, sample('{ name = "a", record = "TypeSampleInner" }')
        + sample('{ name = "b", record = "TypeSample" }', name="TypeSampleInner"),
        "records/sample.toml: TypeSample: records nest in a cycle: TypeSample -> TypeSampleInner -> TypeSample"),
    "optional record the objects cannot build": (
        SAMPLE, None, sample('{ name = "has_d", type = "bool" },\n'
                             '{ name = "d", record = "TypeDirection2DToPoint", flag = "has_d" }'),
        "records/sample.toml: TypeSample.d: key 'flag': an optional record cannot hold an optional record "
        "that owns storage, and TypeDirection2DToPoint does"),
}


def broken_catalogue(directory, file, old, new):
    messages = copy_catalogue(directory)
    path = directory / file
    if old is None:
        path.write_text(new)
    else:
        text = path.read_text()
        assert old in text, f"{file} no longer holds {old!r}"
        path.write_text(text.replace(old, new, 1))
    return messages


@pytest.mark.parametrize("file, old, new, message", BROKEN_CATALOGUES.values(), ids=BROKEN_CATALOGUES.keys())
def test_broken_catalogue_stops_the_generator_with_one_line(tmp_path, capsys, file, old, new, message):
    messages = broken_catalogue(tmp_path, file, old, new)
    assert generate.main(["list", str(messages)]) == 1
    assert capsys.readouterr() == ("", message + "\n")


@pytest.mark.parametrize("file", ["messages.toml", "records/core.toml"])
@pytest.mark.parametrize("tail", [b"\n[[record]\n", b"\n# \xff\xfe\n"], ids=["no TOML", "no UTF-8"])
def test_catalogue_file_that_is_no_toml_is_named(tmp_path, capsys, file, tail):
    messages = copy_catalogue(tmp_path)
    with open(tmp_path / file, "ab") as stream:
        stream.write(tail)
    assert generate.main(["list", str(messages)]) == 1
    out, err = capsys.readouterr()
    assert out == "" and err.startswith(f"{file}: ") and err.count("\n") == 1


def test_generator_process_gives_the_line_without_a_traceback(tmp_path):
    file, old, new, message = BROKEN_CATALOGUES["misspelt field key"]
    messages = broken_catalogue(tmp_path, file, old, new)
    result = subprocess.run([sys.executable, str(GENERATOR / "generate.py"), "list", str(messages)],
                            capture_output=True, text=True, check=False)
    assert (result.returncode, result.stdout, result.stderr) == (1, "", message + "\n")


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
    subprocess.run([sys.executable, str(GENERATOR / "generate.py"), "write", str(CATALOGUE), str(out)], check=True)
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

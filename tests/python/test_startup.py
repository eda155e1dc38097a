"""Start-up of ulvo23_xtensor: import, the NumPy C-API import and its failures,
and running under NumPy 1.x."""

import ctypes
import os
import platform
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import ulvo23_xtensor

NUMPY_FAILED = "ImportError: numpy.core.multiarray failed to import"


def run_python(code, path, *, python=sys.executable, flags=(), timeout=120):
    """Runs `code` in a new interpreter with `path` (a list of directories)
    as PYTHONPATH; returns the completed process."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(str(p) for p in path)
    env.pop("PYTHONHOME", None)
    return subprocess.run(
        [str(python), *flags, "-c", textwrap.dedent(code)],
        env=env,
        capture_output=True,
        text=True,
        timeout=timeout,
    )


def test_import_gives_the_module_with_its_docstring(module_file):
    assert ulvo23_xtensor.__name__ == "ulvo23_xtensor"
    assert ulvo23_xtensor.__doc__ == "ULVO C++ Xtensor"
    # The module is a single extension file exporting the module entry.
    assert module_file.suffix == ".so"
    assert hasattr(ctypes.CDLL(str(module_file)), "PyInit_ulvo23_xtensor")


# ---- NumPy's C interface cannot be had ---------------------------------------------------------

# A stand-in `numpy` package, written to a directory that comes first on
# sys.path: {relative path: content}. FAKE_API builds an "_ARRAY_API" capsule
# over a table whose ABI-version (slot 0), byte-order (slot 210) and
# C-API-version (slot 211) functions return the given values.
FAKE_API = """
import ctypes

_uint = ctypes.CFUNCTYPE(ctypes.c_uint)
_int = ctypes.CFUNCTYPE(ctypes.c_int)
_functions = (_uint(lambda: {abi}), _int(lambda: {endian}), _uint(lambda: {feature}))
_table = (ctypes.c_void_p * 256)()
_table[0] = ctypes.cast(_functions[0], ctypes.c_void_p).value
_table[210] = ctypes.cast(_functions[1], ctypes.c_void_p).value
_table[211] = ctypes.cast(_functions[2], ctypes.c_void_p).value
_new_capsule = ctypes.pythonapi.PyCapsule_New
_new_capsule.restype = ctypes.py_object
_new_capsule.argtypes = (ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p)
_ARRAY_API = _new_capsule(ctypes.addressof(_table), None, None)
"""


def fake_api(abi=0x2000000, feature=0x10, endian=1):
    return FAKE_API.format(abi=abi, feature=feature, endian=endian)


STAND_INS = {
    "no_core_module": (
        {"numpy/__init__.py": ""},
        ["ModuleNotFoundError: No module named 'numpy.core'"],
        ["numpy._core'"],
    ),
    "attribute_missing": (
        {"numpy/__init__.py": "", "numpy/_core/__init__.py": "", "numpy/_core/_multiarray_umath.py": ""},
        ["AttributeError: module 'numpy._core._multiarray_umath' has no attribute '_ARRAY_API'"],
        [],
    ),
    "not_a_capsule": (
        {
            "numpy/__init__.py": "",
            "numpy/_core/__init__.py": "",
            "numpy/_core/_multiarray_umath.py": "_ARRAY_API = 42\n",
        },
        ["RuntimeError: _ARRAY_API is not PyCapsule object"],
        [],
    ),
    "abi_too_new": (
        {
            "numpy/__init__.py": "",
            "numpy/_core/__init__.py": "",
            "numpy/_core/_multiarray_umath.py": fake_api(abi=0x2000001),
        },
        ["RuntimeError: module compiled against ABI version 0x2000000 but this version of numpy is 0x2000001"],
        [],
    ),
    "c_api_too_old": (
        {
            "numpy/__init__.py": "",
            "numpy/_core/__init__.py": "",
            "numpy/_core/_multiarray_umath.py": fake_api(feature=0xF),
        },
        [
            "RuntimeError: module was compiled against NumPy C-API version 0x10 (NumPy 1.23) "
            "but the running NumPy has C-API version 0xf. Check the section C-API incompatibility "
            "at the Troubleshooting ImportError section at ",
            " for indications on how to solve this problem.",
        ],
        [],
    ),
    "unknown_byte_order": (
        {
            "numpy/__init__.py": "",
            "numpy/_core/__init__.py": "",
            "numpy/_core/_multiarray_umath.py": fake_api(endian=0),
        },
        ["RuntimeError: FATAL: module compiled as unknown endian"],
        [],
    ),
    "big_endian": (
        {
            "numpy/__init__.py": "",
            "numpy/_core/__init__.py": "",
            "numpy/_core/_multiarray_umath.py": fake_api(endian=2),
        },
        ["RuntimeError: FATAL: module compiled as little endian, but detected different endianness at runtime"],
        [],
    ),
    # NumPy 1.x layout: only numpy.core exists, so the fallback import is the one reached.
    "fallback_to_numpy_core": (
        {
            "numpy/__init__.py": "",
            "numpy/core/__init__.py": "",
            "numpy/core/_multiarray_umath.py": fake_api(abi=0x3000000),
        },
        ["RuntimeError: module compiled against ABI version 0x2000000 but this version of numpy is 0x3000000"],
        ["numpy._core'"],
    ),
    # Only a missing numpy._core leads to the fallback; another failure is final.
    "core_fails_otherwise": (
        {
            "numpy/__init__.py": "",
            "numpy/_core/__init__.py": "",
            "numpy/_core/_multiarray_umath.py": "raise ImportError('broken NumPy core')\n",
            "numpy/core/__init__.py": "",
            "numpy/core/_multiarray_umath.py": fake_api(abi=0x3000000),
        },
        ["ImportError: broken NumPy core"],
        ["0x3000000"],
    ),
}

# Imports the module once with the stand-in, then again with the real NumPy:
# the second import succeeds only if the failed one registered nothing.
RETRY = """
import sys
try:
    import ulvo23_xtensor
except ImportError as error:
    print("first:", type(error).__name__, error, "|", repr(error.__cause__))
else:
    print("first: imported")
sys.path.remove({stand_in!r})
for name in [n for n in sys.modules if n == "numpy" or n.startswith("numpy.")]:
    del sys.modules[name]
import numpy
import ulvo23_xtensor
print("second:", ulvo23_xtensor.__doc__)
"""


@pytest.mark.parametrize("case", sorted(STAND_INS))
def test_numpy_failure_is_printed_and_import_fails(case, tmp_path, module_dir):
    files, printed, not_printed = STAND_INS[case]
    stand_in = tmp_path / "stand_in"
    for relative, content in files.items():
        (stand_in / relative).parent.mkdir(parents=True, exist_ok=True)
        (stand_in / relative).write_text(content)

    result = run_python(RETRY.format(stand_in=str(stand_in)), [stand_in, module_dir])

    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0] == "first: ImportError numpy.core.multiarray failed to import | None"
    assert lines[1] == "second: ULVO C++ Xtensor"
    for text in printed:
        assert text in result.stderr
    for text in not_printed:
        assert text not in result.stderr


def test_numpy_missing_altogether(module_dir):
    # Without site-packages there is no NumPy at all.
    code = """
    import ulvo23_xtensor
    """
    result = run_python(code, [module_dir], flags=("-S",))

    assert result.returncode == 1
    assert "ModuleNotFoundError: No module named 'numpy'" in result.stderr
    assert result.stderr.rstrip().endswith(NUMPY_FAILED)


# ---- NumPy 1.x ---------------------------------------------------------------------------------

VENV_CACHE = Path(
    os.environ.get("ULVO23_VENV_CACHE")
    or Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache")) / "ulvo23_xtensor" / "venvs"
)


# Environments are folders of the scripts' kind (tools/folders.sh): marked
# when made, and replaced only when they carry the mark.
PROJECT = Path(__file__).resolve().parents[2]
MAKE_ANEW = 'source tools/folders.sh && claim_folder "$1" ULVO23_VENV_CACHE "$2" && clear_folder "$1" "$2"'


def replace_marked(directory):
    """Empties `directory` (made when missing) for a new environment, when it
    is empty or these tests made it; fails the test for any other folder."""
    result = subprocess.run(["bash", "-c", MAKE_ANEW, "test_startup.py", str(directory), "NumPy test environment"],
                            cwd=PROJECT, capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        pytest.fail(result.stderr)


def numpy_venv(version):
    """A plain virtual environment (no system site-packages) holding only
    numpy==version, kept in VENV_CACHE between runs."""
    directory = VENV_CACHE / f"py{sys.version_info.major}{sys.version_info.minor}-numpy-{version}"
    python = directory / "bin" / "python"
    check = run_python("import numpy; print(numpy.__version__)", [], python=python) if python.exists() else None
    if check is None or check.returncode != 0 or check.stdout.strip() != version:
        replace_marked(directory)
        subprocess.run([sys.executable, "-m", "venv", str(directory)], check=True, timeout=300)
        subprocess.run(
            [str(python), "-m", "pip", "install", "--quiet", "--disable-pip-version-check", f"numpy=={version}"],
            check=True,
            timeout=600,
        )
    return python


ROUND_TRIP = """
import numpy as np
import ulvo23_xtensor as u

assert np.__version__ == {version!r}, np.__version__
assert u.__doc__ == "ULVO C++ Xtensor"

header = u.TypeHeader(u.UlvoMessageType.ULVO_MEASUREMENT_IMU, 1, 2, 3, 4)
imu = u.MeasurementImu(
    header,
    u.TypeTimestamp(5),
    u.UlvoMeasurementImuImuType.ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED,
    np.array([1.0, 2.0, 3.0]),
    [4, 5, 6],
    [],
)
accel = imu.get_meas_accel()
assert type(accel) is np.ndarray and accel.dtype == np.float64 and accel.shape == (3,)
assert accel.tolist() == [1.0, 2.0, 3.0]
assert imu.get_meas_gyro().tolist() == [4.0, 5.0, 6.0]

imu.set_meas_gyro(np.arange(6, dtype=np.int64)[::-2])
assert imu.get_meas_gyro().tolist() == [5.0, 3.0, 1.0]
try:
    imu.set_meas_gyro("abc")
except TypeError:
    pass
else:
    raise AssertionError("a string was taken as an array")
print("round trip ok")
"""


# PyPI has NumPy wheels for no 32-bit ARM platform, so these environments
# cannot be made there; on armhf the whole suite runs under Debian's NumPy 1.24.
NO_NUMPY_WHEELS = platform.machine().startswith("arm") and sys.maxsize < 2**32


@pytest.mark.skipif(NO_NUMPY_WHEELS, reason="no NumPy wheels on PyPI for 32-bit ARM")
@pytest.mark.parametrize("version", ["1.23.5", "1.26.4"])
def test_runs_under_numpy_1(version, module_dir):
    python = numpy_venv(version)
    result = run_python(ROUND_TRIP.format(version=version), [module_dir], python=python)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "round trip ok"

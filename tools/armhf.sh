#!/usr/bin/env bash
# The target platform, 32-bit ARM Linux with hard-float calling (armhf), under
# qemu user emulation: makes (once) an armhf root with the target's CPython
# 3.11, NumPy, pytest, Hypothesis and GoogleTest, cross-builds the libraries, the module
# and the native tests for it (cmake/armhf-toolchain.cmake), then runs the
# native tests with CTest and the Python tests with the target's interpreter,
# both under qemu-arm-static. Its stages (armhf root, armhf build, armhf
# tests) start with a heading; a summary of their wall times ends the output.
#
# What runs under emulation sees the root's interpreter and packages only:
# the caller's PYTHONPATH, PYTHONHOME, PYTHONSTARTUP and PYTHONUSERBASE are
# dropped for the whole script, and the tests run without the active virtual
# environment, with the user's site directory off and a PATH of /usr/bin and
# /bin (an interpreter embedded in a test program looks for python3 there).
#
# Needs the Debian packages g++-arm-linux-gnueabihf, qemu-user-static and
# mmdebstrap (tools/install.sh installs them) and network access to Debian's
# archive the first time (mmdebstrap's default: the suite with its updates and
# security parts).
#   ULVO23_ARMHF_ROOT   the armhf root (default: ~/.cache/ulvo23_xtensor/armhf-root-<recipe>;
#                       made when missing, empty, or made by this script from another
#                       package list; a folder that is not empty and that this script did
#                       not make is refused)
#   ULVO23_BUILD_DIR    build directory (default: build/armhf; emptied when configured
#                       with another root; refused like the root when not this script's)
#   ULVO23_BUILD_TYPE   CMake build type (default: Release, as pip builds the module;
#                       tools/test.sh's own build is the Debug one)
#   ULVO23_JOBS         parallel jobs (default: all cores)
#   ULVO23_HYPOTHESIS_EXAMPLES  examples per class of the property-based tests (default here: 2)
#   PYTHON              the build machine's interpreter, for the generator, pybind11 and
#                       NumPy's headers (default as in tools/test.sh: tools/python.sh)
# Further arguments go to pytest (e.g. -k time, or -x).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/stages.sh
source tools/python.sh
unset PYTHONPATH PYTHONHOME PYTHONSTARTUP PYTHONUSERBASE

ROOT_KIND="armhf root"
BUILD_KIND="armhf build directory"
BUILD_DIR=${ULVO23_BUILD_DIR:-build/armhf}
# Roots and build directories made before this script marked its folders:
# a root holds the recipe it was made from, a build directory the root it was
# configured with.
adopt_unmarked() {
    local folder=$1 file=$2 kind=$3
    if [ -n "$folder" ] && [ -f "$folder/$file" ] && [ ! -e "$folder/$ULVO23_MARK" ]; then
        mark_folder "$folder" "$kind"
    fi
}
adopt_unmarked "${ULVO23_ARMHF_ROOT:-}" .ulvo23-recipe "$ROOT_KIND"
adopt_unmarked "$BUILD_DIR" armhf-root "$BUILD_KIND"
if [ -n "${ULVO23_ARMHF_ROOT:-}" ]; then
    check_folder "$ULVO23_ARMHF_ROOT" ULVO23_ARMHF_ROOT "$ROOT_KIND"
fi
claim_folder "$BUILD_DIR" ULVO23_BUILD_DIR "$BUILD_KIND"

stage "armhf root"
use_python
BUILD_TYPE=${ULVO23_BUILD_TYPE:-Release}
JOBS=${ULVO23_JOBS:-$(nproc)}

SUITE=bookworm
PACKAGES=python3.11-minimal,libpython3.11-stdlib,libpython3.11-dev,python3-numpy,python3-pytest,python3-sortedcontainers,libstdc++6,libgtest-dev,libxtensor-dev
# Hypothesis from PyPI (Debian's is older than the tests need): a pure-Python
# build of this release, one of those tools/requirements-dev.txt allows.
HYPOTHESIS=hypothesis==6.155.2
# xtensor's headers must be the build machine's own (the root is the
# compiler's system root, so they are taken from there): the same Debian
# packages, checked below.
host_xtensor=$(dpkg-query -W -f '${Version} ' libxtensor-dev xtl-dev)
# Changes whenever the root would be made differently.
RECIPE="armhf root 7: $SUITE $PACKAGES; xtensor $host_xtensor; $HYPOTHESIS"
# A root per recipe, so that work trees with different recipes can share the
# cache; older roots there may be removed.
CACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/ulvo23_xtensor
ROOT=${ULVO23_ARMHF_ROOT:-$CACHE_DIR/armhf-root-$(printf '%s' "$RECIPE" | sha256sum | cut -c1-12)}

for tool in arm-linux-gnueabihf-g++ qemu-arm-static mmdebstrap; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "tools/armhf.sh: $tool is missing (bash tools/install.sh installs it)" >&2
        exit 1
    fi
done

# ---- the armhf root ----------------------------------------------------------------------------

# The wheel of $HYPOTHESIS for the root, into the folder $1: one that pip
# would install on armhf (pure Python, or built for armhf), and checked to hold
# no program or library built for another architecture.
fetch_hypothesis() {
    local folder=$1 log=$1/pip.log
    mkdir -p "$folder"
    if ! "$PYTHON" -m pip --disable-pip-version-check download --quiet --no-deps --dest "$folder" \
        --only-binary=:all: --platform linux_armv7l --implementation cp --python-version 3.11 \
        --abi cp311 "$HYPOTHESIS" >"$log" 2>&1; then
        if grep -q "No matching distribution" "$log"; then
            echo "tools/armhf.sh: PyPI has no pure-Python or armhf build of $HYPOTHESIS, only builds for other architectures" >&2
        else
            cat "$log" >&2
        fi
        return 1
    fi
    "$PYTHON" - "$folder"/*.whl <<'EOF'
import os
import sys
import zipfile

# Each ELF file in the wheel must be 32-bit, little-endian and for ARM (machine 40).
path = sys.argv[1]
with zipfile.ZipFile(path) as wheel:
    for name in wheel.namelist():
        with wheel.open(name) as member:
            head = member.read(20)
        if head[:4] == b"\x7fELF" and head[4:6] + head[18:20] != b"\x01\x01\x28\x00":
            sys.exit(f"tools/armhf.sh: {os.path.basename(path)} holds {name}, compiled for another architecture "
                     "than armhf: the armhf root needs a pure-Python or armhf build")
EOF
}

# The extract variant unpacks the packages and their dependencies without
# running any package script, so what those scripts would do is done here:
# the links that the BLAS and LAPACK alternatives would make, and an
# interpreter command that runs the target's Python under qemu. Programs
# started from Python (sys.executable) go through that command too, since
# there is no binfmt registration for ARM binaries.
# The root is made in its folder, which holds nothing but its mark.
make_root() {
    local target=$1 wheel=$2
    mmdebstrap --variant=extract --architectures=armhf --include="$PACKAGES" --skip=check/empty \
        "$SUITE" "$target"
    local libdir="$target/usr/lib/arm-linux-gnueabihf"
    ln -sfn blas/libblas.so.3 "$libdir/libblas.so.3"
    ln -sfn lapack/liblapack.so.3 "$libdir/liblapack.so.3"
    # What python3-minimal would add: the python3 that an embedded interpreter
    # looks for on the PATH, so that it finds the root's.
    ln -sfn python3.11 "$target/usr/bin/python3"
    local pip=("$PYTHON" -m pip --disable-pip-version-check install --quiet --no-deps)
    if [ "$(id -u)" -eq 0 ]; then
        pip+=(--root-user-action=ignore)
    fi
    "${pip[@]}" --target "$target/usr/local/lib/python3.11/dist-packages" "$wheel"
    # The packages' scripts would also compile their Python files. The build
    # machine's Python does it in a second where it writes the same bytecode
    # (the same magic number); otherwise the emulated interpreter compiles
    # them as it imports them.
    local magic='import importlib.util; print(importlib.util.MAGIC_NUMBER.hex())'
    if [ "$("$PYTHON" -c "$magic")" = "$(qemu-arm-static -L "$target" "$target/usr/bin/python3.11" -c "$magic")" ]; then
        "$PYTHON" -m compileall -q -j0 "$target/usr/lib/python3.11" "$target/usr/lib/python3/dist-packages" \
            "$target/usr/local/lib/python3.11/dist-packages" >/dev/null
    fi
}

write_interpreter_command() {
    # qemu's -0 sets argv[0], so that sys.executable is this command and the
    # interpreter finds its prefix (the root's /usr) next to it.
    cat >"$ROOT/usr/bin/python3.11-qemu" <<EOF
#!/bin/sh
exec qemu-arm-static -L "$ROOT" -0 "\$0" "$ROOT/usr/bin/python3.11" "\$@"
EOF
    chmod +x "$ROOT/usr/bin/python3.11-qemu"
}

# The recipe, written last, says that the root is complete. Its folder is
# locked while it is made, so that work trees sharing it wait for it.
root_recipe() {
    cat "$ROOT/.ulvo23-recipe" 2>/dev/null || true
}
if [ "$(root_recipe)" != "$RECIPE" ]; then
    wheel_dir=$BUILD_DIR/hypothesis-wheel
    rm -rf "$wheel_dir"
    fetch_hypothesis "$wheel_dir"
    mkdir -p "$ROOT"
    exec 9<"$ROOT"
    flock 9
    if [ "$(root_recipe)" != "$RECIPE" ]; then
        claim_folder "$ROOT" ULVO23_ARMHF_ROOT "$ROOT_KIND"
        echo "tools/armhf.sh: making the armhf root in $ROOT"
        clear_folder "$ROOT" "$ROOT_KIND"
        make_root "$ROOT" "$(ls "$wheel_dir"/*.whl)"
        write_interpreter_command
        echo "$RECIPE" >"$ROOT/.ulvo23-recipe"
    fi
    exec 9<&-
    rm -rf "$wheel_dir"
fi
TARGET_PYTHON="$ROOT/usr/bin/python3.11-qemu"
for headers in xtensor xtl; do
    if ! diff -rq "/usr/include/$headers" "$ROOT/usr/include/$headers" >/dev/null; then
        echo "tools/armhf.sh: /usr/include/$headers differs from the armhf root's ($ROOT)" >&2
        exit 1
    fi
done

# A build directory configured with another root starts afresh.
if [ -f "$BUILD_DIR/CMakeCache.txt" ] && [ "$(cat "$BUILD_DIR/armhf-root" 2>/dev/null)" != "$ROOT" ]; then
    clear_folder "$BUILD_DIR" "$BUILD_KIND"
fi

stage "armhf build"

# ---- NumPy headers -----------------------------------------------------------------------------

# The module is compiled against NumPy 2's headers for the NumPy 1.23 C-API,
# on every platform. Those headers are the same everywhere except for the type
# sizes in numpy/_numpyconfig.h, which NumPy's build measured on the build
# machine. The cross build takes the build machine's NumPy 2 headers with
# those sizes replaced by the target's, as its Python measured them
# (pyconfig.h), and checks them against the target's own NumPy.
numpy_headers="$(realpath -m "$BUILD_DIR")/numpy-headers"
host_numpy_include=$("$PYTHON" -c 'import numpy; print(numpy.get_include())')
target_numpy_config=$(ls "$ROOT"/usr/lib/python3/dist-packages/numpy/*core/include/numpy/_numpyconfig.h)
rm -rf "$numpy_headers.new"
mkdir -p "$numpy_headers.new"
cp -R "$host_numpy_include/numpy" "$numpy_headers.new/numpy"
"$PYTHON" - "$host_numpy_include/numpy/_numpyconfig.h" \
    "$ROOT/usr/include/arm-linux-gnueabihf/python3.11/pyconfig.h" "$target_numpy_config" \
    "$numpy_headers.new/numpy/_numpyconfig.h" <<'EOF'
import re
import sys

host_config, pyconfig, target_numpy_config, output = sys.argv[1:]


def defines(path):
    return dict(re.findall(r"^#define (\w+) (\S+)", open(path).read(), re.M))


python = {name: int(value) for name, value in defines(pyconfig).items() if name.startswith("SIZEOF_")
          and value.isdigit()}
sizes = {
    "SHORT": python["SIZEOF_SHORT"],
    "INT": python["SIZEOF_INT"],
    "LONG": python["SIZEOF_LONG"],
    "FLOAT": python["SIZEOF_FLOAT"],
    "COMPLEX_FLOAT": 2 * python["SIZEOF_FLOAT"],
    "DOUBLE": python["SIZEOF_DOUBLE"],
    "COMPLEX_DOUBLE": 2 * python["SIZEOF_DOUBLE"],
    "LONGDOUBLE": python["SIZEOF_LONG_DOUBLE"],
    "COMPLEX_LONGDOUBLE": 2 * python["SIZEOF_LONG_DOUBLE"],
    "PY_INTPTR_T": python["SIZEOF_UINTPTR_T"],
    "INTP": python["SIZEOF_SIZE_T"],
    "UINTP": python["SIZEOF_SIZE_T"],
    "WCHAR_T": python["SIZEOF_WCHAR_T"],
    "OFF_T": python["SIZEOF_OFF_T"],
    "PY_LONG_LONG": python["SIZEOF_LONG_LONG"],
    "LONGLONG": python["SIZEOF_LONG_LONG"],
}

# The target's NumPy was built with these sizes: every one it states must agree.
for name, value in defines(target_numpy_config).items():
    if name.startswith("NPY_SIZEOF_"):
        stated = python[value] if value in python else int(value)
        if sizes[name[len("NPY_SIZEOF_"):]] != stated:
            sys.exit(f"{name}: {sizes[name[len('NPY_SIZEOF_'):]]} from pyconfig.h, {stated} in the target's NumPy")


def target_size(match):
    name = match.group(1)
    if name not in sizes:
        sys.exit(f"NPY_SIZEOF_{name}: no target size known for it")
    return f"#define NPY_SIZEOF_{name} {sizes[name]}"


text = re.sub(r"^#define NPY_SIZEOF_(\w+) \S+", target_size, open(host_config).read(), flags=re.M)
open(output, "w").write(text)
EOF
# Replaced only when they change, so that a rebuild recompiles nothing for them.
if diff -rq "$numpy_headers.new" "$numpy_headers" >/dev/null 2>&1; then
    rm -rf "$numpy_headers.new"
else
    rm -rf "$numpy_headers"
    mv "$numpy_headers.new" "$numpy_headers"
fi

# ---- build -------------------------------------------------------------------------------------

cmake -S . -B "$BUILD_DIR" -G Ninja \
    --toolchain "$PWD/cmake/armhf-toolchain.cmake" \
    -DULVO23_ARMHF_ROOT="$ROOT" \
    -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DULVO23_BUILD_TESTS=ON \
    -DULVO23_WARNINGS_AS_ERRORS=ON \
    -DULVO23_UNITY_BUILD=ON \
    -DPython3_EXECUTABLE="$python_executable" \
    -DPython_NumPy_INCLUDE_DIR="$numpy_headers" \
    -Dpybind11_DIR="$("$PYTHON" -m pybind11 --cmakedir)"
echo "$ROOT" >"$BUILD_DIR/armhf-root"
cmake --build "$BUILD_DIR" --parallel "$JOBS"

# ---- tests under emulation ---------------------------------------------------------------------

stage "armhf tests"

# Property-based tests take a few examples per class here: emulated, each
# costs about a hundred times what it does natively.
export ULVO23_HYPOTHESIS_EXAMPLES=${ULVO23_HYPOTHESIS_EXAMPLES:-2}
# The emulator command (cmake/armhf-toolchain.cmake) keeps the native tests
# from the caller's Python environment; the target's pytest runs without it.
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS"
env -u VIRTUAL_ENV PYTHONNOUSERSITE=1 PATH=/usr/bin:/bin \
    ULVO23_XTENSOR_BUILD_DIR="$BUILD_DIR" "$TARGET_PYTHON" -m pytest tests/python "$@"
stages_end

#!/usr/bin/env bash
# Builds the module and the native tests, runs the native tests with CTest,
# then the Python tests against the module just built; then all of it again
# cross-built for armhf and run under emulation (tools/armhf.sh). Each stage
# starts with a heading; a summary of the stages and their wall times ends
# the output, also when a stage fails (the script then exits with its status).
#   ULVO23_BUILD_DIR    build directory (default: build/test)
#   ULVO23_BUILD_TYPE   CMake build type (default: Debug)
#   ULVO23_JOBS         parallel jobs (default: all cores)
#   ULVO23_SKIP_ARMHF   1: leave out the armhf stages (for a quick local run; CI runs them all)
#   PYTHON              the interpreter (default: the active virtual environment's,
#                       else the project's .venv, else python3; see tools/python.sh)
# Further arguments go to the CMake configure step (e.g. -DULVO23_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/stages.sh
source tools/python.sh

use_python
BUILD_DIR=${ULVO23_BUILD_DIR:-build/test}
BUILD_TYPE=${ULVO23_BUILD_TYPE:-Debug}
JOBS=${ULVO23_JOBS:-$(nproc)}

stage "configure and build"
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DULVO23_BUILD_TESTS=ON \
    -DULVO23_WARNINGS_AS_ERRORS=ON \
    -DULVO23_UNITY_BUILD=ON \
    -DPython_EXECUTABLE="$python_executable" \
    "$@"
cmake --build "$BUILD_DIR" --parallel "$JOBS"

stage "native tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS"

stage "Python tests"
ULVO23_XTENSOR_BUILD_DIR="$BUILD_DIR" "$PYTHON" -m pytest tests/python

# The same suites on the target platform, 32-bit ARM (armhf), under emulation.
if [ "${ULVO23_SKIP_ARMHF:-}" = 1 ]; then
    stage_skipped "armhf" "ULVO23_SKIP_ARMHF=1"
else
    stage_done
    env -u ULVO23_BUILD_DIR -u ULVO23_BUILD_TYPE bash tools/armhf.sh
fi
stages_end

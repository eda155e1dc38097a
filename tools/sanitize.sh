#!/usr/bin/env bash
# Sanitizer run: builds everything with AddressSanitizer and UBSan
# (-DULVO23_SANITIZE=ON), runs the native tests with leak checking on (the
# test executables carry default suppressions for what the embedded
# interpreter and NumPy keep until exit, so leaks of project code are still
# reported), then the Python tests with the ASan runtime (and libstdc++, whose
# exception functions ASan must see at start-up) preloaded into the
# interpreter and leak checking off (CPython does not free everything at exit).
#   ULVO23_BUILD_DIR   build directory (default: build/sanitize)
#   ULVO23_JOBS        parallel jobs (default: all cores)
#   PYTHON             the interpreter (default as in tools/test.sh: tools/python.sh)
# Further arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/python.sh

use_python
BUILD_DIR=${ULVO23_BUILD_DIR:-build/sanitize}
JOBS=${ULVO23_JOBS:-$(nproc)}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DULVO23_BUILD_TESTS=ON \
    -DULVO23_SANITIZE=ON \
    -DULVO23_UNITY_BUILD=ON \
    -DPython_EXECUTABLE="$python_executable" \
    "$@"
cmake --build "$BUILD_DIR" --parallel "$JOBS"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS"

LD_PRELOAD="$(c++ -print-file-name=libasan.so) $(c++ -print-file-name=libstdc++.so)" \
    ASAN_OPTIONS=detect_leaks=0 \
    ULVO23_XTENSOR_BUILD_DIR="$BUILD_DIR" "$PYTHON" -m pytest tests/python

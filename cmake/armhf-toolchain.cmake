# Cross build for 32-bit ARM Linux with hard-float calling (armhf): Debian's
# cross compiler (g++-arm-linux-gnueabihf) with an armhf root as its system
# root, holding the target's C library, CPython 3.11, NumPy, GoogleTest and
# xtensor (tools/armhf.sh makes one). Programs built for the target run under
# qemu user emulation, which CTest uses as the cross-compiling emulator. The
# configure step runs none of them: FindPython takes the target's Python
# version from its headers, the module's file name suffix is given below.
#
#   ULVO23_ARMHF_ROOT   the armhf root (or the environment variable of that name)
#
# From the build machine come pybind11 (pass pybind11_DIR), NumPy 2's headers
# with the target's type sizes (pass Python_NumPy_INCLUDE_DIR) and the Python
# that runs the generator (Python3_EXECUTABLE, found on the PATH otherwise).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

if(NOT ULVO23_ARMHF_ROOT)
  set(ULVO23_ARMHF_ROOT "$ENV{ULVO23_ARMHF_ROOT}")
endif()
if(NOT IS_DIRECTORY "${ULVO23_ARMHF_ROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}")
  message(FATAL_ERROR "ULVO23_ARMHF_ROOT (\"${ULVO23_ARMHF_ROOT}\") is not an armhf root: make one with tools/armhf.sh")
endif()
# Checks that compile test projects read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ULVO23_ARMHF_ROOT)

# The root is the compiler's and linker's system root: the target's headers
# and libraries (its C library, Python, GoogleTest) and CMake packages come
# from there only; programs (the generator's Python) from the build machine.
set(CMAKE_SYSROOT "${ULVO23_ARMHF_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler notes that GCC 7.1 changed how some arguments are passed on
# ARM; nothing here links code built by an older compiler.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# xtensor's package configuration checks whether the compiler takes
# -march=native, which a cross compiler does not: the answer is given here.
set(arch_native_supported OFF CACHE INTERNAL "")

# Target programs run under qemu with the root as their file system prefix.
# An interpreter embedded in a test program takes the root's Python as its
# home (qemu's path prefix alone does not serve Python's directory scans) and
# nothing of the build machine's Python environment: it would otherwise find
# an active virtual environment's python3 on the PATH and take its packages,
# or take them from PYTHONPATH or the user's site directory.
set(CMAKE_CROSSCOMPILING_EMULATOR
  qemu-arm-static -L "${ULVO23_ARMHF_ROOT}"
  -E "PYTHONHOME=${ULVO23_ARMHF_ROOT}/usr" -E PATH=/usr/bin:/bin -E PYTHONNOUSERSITE=1
  -U PYTHONPATH -U PYTHONSTARTUP -U PYTHONUSERBASE -U VIRTUAL_ENV)

# The file name suffix of extension modules of the root's CPython 3.11
# (its EXT_SUFFIX), for pybind11, which would otherwise run the interpreter.
set(PYBIND11_USE_CROSSCOMPILING ON CACHE BOOL "")
set(PYTHON_MODULE_EXT_SUFFIX ".cpython-311-arm-linux-gnueabihf.so" CACHE STRING "The target's extension module suffix")

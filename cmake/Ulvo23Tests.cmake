# Native tests: one GoogleTest executable per tests/native/*.cpp, each linked
# with the object library, the registration library and an embeddable Python
# (pybind11::embed), registered with CTest test by test (program by program
# when the tests run under an emulator).

find_package(GTest REQUIRED)
include(GoogleTest)

# An interpreter embedded in a program looks for python3 on the PATH to find
# its environment: the build's Python (a virtual environment's, say) comes
# first there, so that the tests import that environment's NumPy. (Under
# emulation the toolchain's emulator gives the target's environment.)
set(_ulvo23_test_environment)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(_python_bin "${Python_EXECUTABLE}" DIRECTORY)
  set(_ulvo23_test_environment ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${_python_bin}")
endif()

file(GLOB ULVO23_NATIVE_TESTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/native/*.cpp")

if(ULVO23_SANITIZE)
  # Sanitizer defaults of the test executables: allocation failure returns
  # null, and leak suppressions for what the embedded interpreter and NumPy
  # keep until exit (leaks in project code are still reported).
  add_library(ulvo23_test_sanitizer OBJECT "${CMAKE_CURRENT_SOURCE_DIR}/tests/native/support/sanitizer_defaults.cpp")
endif()

foreach(_source IN LISTS ULVO23_NATIVE_TESTS)
  get_filename_component(_name "${_source}" NAME_WE)
  add_executable(${_name} "${_source}")
  target_include_directories(${_name} PRIVATE "${ULVO23_GEN_DIR}/tests")
  target_link_libraries(${_name} PRIVATE ulvo23_bindings ulvo23_objects pybind11::embed GTest::gtest_main)
  set_target_properties(${_name} PROPERTIES CXX_EXTENSIONS OFF)
  if(ULVO23_SANITIZE)
    target_link_libraries(${_name} PRIVATE ulvo23_test_sanitizer)
  endif()
  ulvo23_project_warnings(${_name})
  ulvo23_unity_build(${_name})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under emulation, starting a test program and the interpreter in it
    # costs far more than its tests: each program runs all of its tests at once.
    add_test(NAME ${_name} COMMAND ${_name})
    set_tests_properties(${_name} PROPERTIES TIMEOUT 900)
  else()
    gtest_discover_tests(${_name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 300 ${_ulvo23_test_environment})
  endif()
endforeach()

# The complete C and C++ programs of README.md, built like a user's programs
# (the C one against the data library alone) and run, so that they stay true.
set(_readme "${CMAKE_CURRENT_SOURCE_DIR}/README.md")
set(_readme_script "${CMAKE_CURRENT_SOURCE_DIR}/tests/native/support/readme_examples.py")
set(_readme_dir "${CMAKE_CURRENT_BINARY_DIR}/readme_examples")
add_custom_command(
  OUTPUT "${_readme_dir}/readme_example.c" "${_readme_dir}/readme_example.cpp"
  COMMAND "${ULVO23_GENERATOR_PYTHON}" "${_readme_script}" "${_readme}" "${_readme_dir}"
  DEPENDS "${_readme}" "${_readme_script}"
  COMMENT "Extracting the programs of README.md"
  VERBATIM)

add_executable(readme_example_c "${_readme_dir}/readme_example.c")
target_link_libraries(readme_example_c PRIVATE ulvo23_data)
set_target_properties(readme_example_c PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)

add_executable(readme_example_cpp "${_readme_dir}/readme_example.cpp")
target_link_libraries(readme_example_cpp PRIVATE ulvo23_objects pybind11::embed)
set_target_properties(readme_example_cpp PROPERTIES CXX_EXTENSIONS OFF)
if(ULVO23_SANITIZE)
  target_link_libraries(readme_example_cpp PRIVATE ulvo23_test_sanitizer)
endif()

# Each must exit with 0 having written what the README's comments say.
set(_readme_example_c_output "ULVO23_MEASUREMENT_IMU at 1500000000 ns\n")
set(_readme_example_cpp_output "9.81\n2.500000000s\n")
foreach(_example IN ITEMS readme_example_c readme_example_cpp)
  ulvo23_project_warnings(${_example})
  add_test(NAME ${_example}
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${_example}>" "-DEXPECTED=${_${_example}_output}"
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/tests/native/support/expect_output.cmake")
  if(_ulvo23_test_environment)
    set_tests_properties(${_example} PROPERTIES ${_ulvo23_test_environment})
  endif()
endforeach()

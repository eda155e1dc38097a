# Runs the generator: `generate.py list` at configure time gives the lists of
# generated files, `generate.py write` at build time writes them.
#
# Sets ULVO23_GEN_DIR and the absolute-path lists ULVO23_GEN_DATA_SOURCES,
# ULVO23_GEN_DATA_HEADERS, ULVO23_GEN_OBJECT_SOURCES, ULVO23_GEN_OBJECT_HEADERS
# and ULVO23_GEN_BINDING_SOURCES, and the target ulvo23_generate.

set(ULVO23_GEN_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")

# The generator runs on the build machine. A cross build has found the
# target's Python (run under the emulator), so it takes the build machine's
# interpreter for the generator here.
if(CMAKE_CROSSCOMPILING)
  find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)
  set(ULVO23_GENERATOR_PYTHON "${Python3_EXECUTABLE}")
else()
  set(ULVO23_GENERATOR_PYTHON "${Python_EXECUTABLE}")
endif()
set(ULVO23_GENERATOR "${CMAKE_CURRENT_SOURCE_DIR}/generator/generate.py")
set(ULVO23_CATALOGUE "${CMAKE_CURRENT_SOURCE_DIR}/catalogue/messages.toml")

file(GLOB_RECURSE ULVO23_CATALOGUE_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/catalogue/*.toml")
file(GLOB_RECURSE ULVO23_GENERATOR_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/generator/*.py")
# The lists depend on the content of these files, not only on their names.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${ULVO23_CATALOGUE_FILES} ${ULVO23_GENERATOR_FILES})

execute_process(
  COMMAND "${ULVO23_GENERATOR_PYTHON}" "${ULVO23_GENERATOR}" list "${ULVO23_CATALOGUE}"
  WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
  OUTPUT_VARIABLE _ulvo23_gen_lists
  ERROR_VARIABLE _ulvo23_gen_errors
  RESULT_VARIABLE _ulvo23_gen_result)
if(NOT _ulvo23_gen_result EQUAL 0)
  message(FATAL_ERROR "generate.py list failed (${_ulvo23_gen_result}):\n${_ulvo23_gen_errors}")
endif()

set(_ulvo23_gen_lists_file "${CMAKE_CURRENT_BINARY_DIR}/ulvo23_generated_files.cmake")
file(CONFIGURE OUTPUT "${_ulvo23_gen_lists_file}" CONTENT "${_ulvo23_gen_lists}" @ONLY)
foreach(_list IN ITEMS DATA_SOURCES DATA_HEADERS OBJECT_SOURCES OBJECT_HEADERS BINDING_SOURCES TEST_HEADERS)
  unset(ULVO23_GEN_${_list})
endforeach()
include("${_ulvo23_gen_lists_file}")

set(ULVO23_GEN_FILES)
foreach(_list IN ITEMS DATA_SOURCES DATA_HEADERS OBJECT_SOURCES OBJECT_HEADERS BINDING_SOURCES TEST_HEADERS)
  list(TRANSFORM ULVO23_GEN_${_list} PREPEND "${ULVO23_GEN_DIR}/")
  list(APPEND ULVO23_GEN_FILES ${ULVO23_GEN_${_list}})
endforeach()

# The generator rewrites only files whose content changed; the stamp records
# that a run happened, so an unchanged catalogue does not rerun it.
set(_ulvo23_gen_stamp "${CMAKE_CURRENT_BINARY_DIR}/ulvo23_generated.stamp")
add_custom_command(
  OUTPUT "${_ulvo23_gen_stamp}" ${ULVO23_GEN_FILES}
  COMMAND "${ULVO23_GENERATOR_PYTHON}" "${ULVO23_GENERATOR}" write "${ULVO23_CATALOGUE}" "${ULVO23_GEN_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_ulvo23_gen_stamp}"
  DEPENDS ${ULVO23_CATALOGUE_FILES} ${ULVO23_GENERATOR_FILES}
  WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
  COMMENT "Generating records, classes and registration from the catalogue"
  VERBATIM)
add_custom_target(ulvo23_generate DEPENDS "${_ulvo23_gen_stamp}" ${ULVO23_GEN_FILES})

# The generated include directories must exist when targets are configured.
file(MAKE_DIRECTORY "${ULVO23_GEN_DIR}/include" "${ULVO23_GEN_DIR}/bindings")
